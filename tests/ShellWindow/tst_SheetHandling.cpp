// Every dialog of the application goes through the window's sheet handling: window-modal over the
// window it belongs to, which it dims, with the card's edge and shadow. Opened here through the screens
// that open them, in a real main window, while a watcher notes every dialog that shows.

#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Notes/NotesView.h"
#include "Quorlith/Settings/SettingsView.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/OwnerPrompt.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Views/EditSpiritSheet.h"
#include "Quorlith/Views/SpiritPane.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/MainWindowWorld.h"
#include "tests/support/RouteSamples.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every dialog that shows while it watches.
class ShownDialogs final : public QObject {
public:
    // Guarded pointers, because a dialog may be deleted while its entry is still here. The entry
    // then turns null instead of dangling, and stays in the list until `shownOver` drops it.
    QList<QPointer<QDialog>> dialogs;

protected:
    // Installed on the application object, so it sees events on their way to any widget. It
    // returns false to let each one go on to its receiver, which makes watching change nothing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // `isWindow()` leaves out a dialog embedded in another widget. `contains` keeps one entry
        // for a dialog that is hidden and shown again, so two shows of one dialog still count as
        // one.
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow() && !dialogs.contains(dialog)) dialogs.append(dialog);
        return false;
    }
};

}

// QObject has to be the first base for moc. The second base is inherited privately and supplies
// the main window with the `make`, `open` and `close` calls that `init` and `cleanup` wrap around
// every test and data row.
class TestSheetHandling : public QObject, MainWindowWorld {
    Q_OBJECT
    TestPreferences preferences;
    ShownDialogs shown;

    // The one dialog shown since the watch began came through the sheet handling, over `over`'s
    // window, which it dims.
    QDialog* shownOver(QWidget* over) {
        // Entries of dialogs already deleted would otherwise count towards the size checked next.
        shown.dialogs.removeAll(nullptr);
        // Exactly one is required: with none there is nothing to judge, and with two it is unclear
        // which one the test meant. Both cases give null, which the callers' checks turn into a
        // failure.
        if (shown.dialogs.size() != 1) {
            qWarning() << "dialogs shown:" << shown.dialogs.size();
            return nullptr;
        }
        QDialog* dialog = shown.dialogs.first();
        // The parent is tested for null before its window is asked for. Windows are compared
        // rather than widgets, so a dialog parented to some inner widget of `over`'s window passes
        // too.
        const bool ok = QLSheetCard::presented(*dialog) && dialog->windowModality() == Qt::WindowModal && dialog->parentWidget() &&
                        dialog->parentWidget()->window() == over->window() &&
                        over->window()->findChild<QWidget*>(QStringLiteral("sheet.shade"));
        if (!ok) qWarning() << dialog->objectName() << "was shown on its own";
        return ok ? dialog : nullptr;
    }

private Q_SLOTS:
    void init() {
        // `make()` goes first because `world` is used right after it, and the replies are
        // registered before `open()` so that requests made while the window opens already find
        // them.
        make();
        world->service().on("GET", "/api/world/state",
                            FakeService::Response::json(R"({"enabled":true,"agents":[{"id":"agent-ledger","name":"Ledger"}]})"));
        world->service().on("GET", "/api/world/spirit",
                            FakeService::Response::json(R"({"agentId":"ledger","text":"Warm and brief.","updatedAt":"2026-03-01T10:00:00Z","max":500})"));
        world->service().on("GET", "/api/world/memory", FakeService::Response::json(R"({"on":true,"facts":[]})"));
        QVERIFY(open());
        view->activateWindow();
        // Emptied and installed last, so that a dialog shown during opening is not counted against
        // the test.
        shown.dialogs.clear();
        qApp->installEventFilter(&shown);
    }
    void cleanup() {
        // Removed before `close()`, so nothing shown during the teardown is noted. The watcher is
        // a member and lives on from test to test.
        qApp->removeEventFilter(&shown);
        close();
    }

    // Every sheet a route opens.
    void everySheetRoute_data() {
        QTest::addColumn<Route>("route");
        for (const Route& route : everySampleRoute())
            if (route.kind != Route::Kind::place) QTest::newRow(qPrintable(Route::kindName(route.kind))) << route;
    }
    void everySheetRoute() {
        QFETCH(Route, route);
        QPointer<QDialog> sheet = window->present(route, view.get());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        // Also proves that the route opened no second dialog beside its sheet, since `shownOver`
        // gives null for two.
        QCOMPARE(shownOver(view.get()), sheet.data());
        sheet->done(QDialog::Rejected);
        // Polled, as the shade may outlast the call that ends the sheet.
        QTRY_VERIFY(!view->findChild<QWidget*>(QStringLiteral("sheet.shade")));
    }

    // The dialogs the screens open themselves.
    void theSignOutQuestion() {
        window->open(Route::to(MacPlace::settings));
        SettingsView* settings = nullptr;
        // The assignment sits inside the condition so that each retry searches again and the last
        // result is kept.
        QTRY_VERIFY((settings = view->findChild<SettingsView*>()));
        qobject_cast<QAbstractButton*>(settings->row(QStringLiteral("signOut")))->click();
        // `click()` runs its handlers before returning and nothing waits here, so the question has
        // to be on screen already. A dialog run with `exec()` would hold the test at the click.
        QDialog* question = shownOver(view.get());
        QVERIFY(question);
        QVERIFY(qobject_cast<QLConfirmSheet*>(question));
        question->reject();
    }
    void writeANoteAndBringInNotes() {
        auto* notes = new NotesView(*world->account(), world->kit(), view.get());
        notes->writeNote();
        QDialog* write = shownOver(view.get());
        QVERIFY(write);
        QCOMPARE(write->objectName(), QStringLiteral("notes.writeSheet"));
        write->reject();
        QTRY_VERIFY(!view->findChild<QWidget*>(QStringLiteral("sheet.shade")));
        // Without this the first sheet, if not yet deleted, would still be listed: two entries,
        // and `shownOver` would give null for the second sheet.
        shown.dialogs.clear();
        notes->bringIn();
        QDialog* bring = shownOver(view.get());
        QVERIFY(bring);
        QCOMPARE(bring->objectName(), QStringLiteral("notes.bringInSheet"));
        bring->reject();
    }
    // Edit Spirit: titled, its buttons on the title's line, over the window.
    void editSpirit() {
        auto* pane = new SpiritPane(world->account()->api(), QStringLiteral("ledger"), QStringLiteral("Ledger"), world->context().preferences(),
                                    view.get());
        QSignalSpy loaded(pane, &SpiritPane::loaded);
        pane->show();
        // `wait()` needs a signal that arrives after it is called, so loading has to finish from
        // the event loop, not inside `show()`. Editing starts only once the text is there.
        QVERIFY(loaded.wait(QLTest::waitMs));
        EditSpiritSheet* sheet = pane->edit();
        QVERIFY(sheet);
        // The cast gives both sides the one type that `QCOMPARE` needs.
        QCOMPARE(shownOver(view.get()), static_cast<QDialog*>(sheet));
        QLText* title = nullptr;
        for (QLText* text : sheet->findChildren<QLText*>())
            if (text->text() == QStringLiteral("Edit Spirit")) title = text;
        QVERIFY(title);
        auto* save = sheet->findChild<QAbstractButton*>(QStringLiteral("spirit.editor.save"));
        auto* cancel = sheet->findChild<QAbstractButton*>(QStringLiteral("spirit.editor.cancel"));
        QVERIFY(save && cancel);
        // A shared parent stands for "on the title's line" here; no positions are measured.
        QCOMPARE(save->parentWidget(), title->parentWidget());
        QCOMPARE(cancel->parentWidget(), title->parentWidget());
        sheet->reject();
    }
    // The owner's password prompt: the kit's confirmation with its password field, over the active
    // window; asked again after a wrong password in the same dialog.
    void theOwnersPasswordPrompt() {
        // `makeOwnerPrompt` is given no parent, only the text, so the main window must be active
        // before the prompt is made.
        QTRY_COMPARE(QApplication::activeWindow(), view->window());
        const OwnerPrompt prompt = makeOwnerPrompt(QStringLiteral("Approve paying $1,240 to Northwind"));
        QVERIFY(prompt.dialog && prompt.password && prompt.show && prompt.showProblem);
        QCOMPARE(prompt.password->echoMode(), QLineEdit::Password);
        prompt.show();
        QCOMPARE(shownOver(view.get()), prompt.dialog);
        // Attached before the keys are sent. `keyClick` delivers its events directly, so the count
        // can be read at once, and it must be one: Return may not finish the dialog twice.
        QSignalSpy finished(prompt.dialog, &QDialog::finished);
        QTest::keyClicks(prompt.password, QStringLiteral("secret"));
        QTest::keyClick(prompt.password, Qt::Key_Return);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QTRY_VERIFY(!view->findChild<QWidget*>(QStringLiteral("sheet.shade")));
        QVERIFY(prompt.dialog);  // kept for the next try
        prompt.showProblem(QStringLiteral("That password is not right."));
        prompt.show();
        QTRY_VERIFY(prompt.dialog->isVisible());
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("sheet.shade")));
        // Asks whether the line is hidden within the dialog, whatever the state of the dialog
        // itself.
        QVERIFY(prompt.dialog->findChild<QLText*>(QStringLiteral("ownerCheck.problem"))->isVisibleTo(prompt.dialog));
        prompt.dialog->reject();
        // Finishing the dialog does not free it, as the second try relies on, so the test deletes
        // it.
        delete prompt.dialog;
    }
};

QL_TEST(TestSheetHandling)
#include "tst_SheetHandling.moc"
