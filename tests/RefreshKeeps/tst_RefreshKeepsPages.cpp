#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/WindowController.h"
#include "tests/RefreshKeeps/RefreshKeepsCase.h"
#include "tests/support/Await.h"
#include "tests/support/RouteSamples.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialog>
#include <QTest>

using namespace RefreshKeeps;

// What a person holds on the pages a screen pushes on its own stack, kept through every refresh.
class TestRefreshKeepsPages : public RefreshKeepsCase {
    Q_OBJECT
private Q_SLOTS:
    // Each of a bot's rows opens its page, a to-do's row its to-do's page; the page holds what a person
    // holds as a route's screen does.
    void pushedPagesHold_data() {
        QTest::addColumn<QString>("row");
        // (A learned item's row opens its note, a page of the notes, not of the bot's page.)
        for (const char* row : {"botpage.schedules", "botpage.tools", "botpage.learned.all", "botpage.work.0"})
            QTest::newRow(row) << QString::fromLatin1(row);
        QTest::newRow("a to-do's page") << QString();
    }

    void pushedPagesHold() {
        QFETCH(QString, row);
        QStringList problems;
        if (row.isEmpty()) {
            window->open(Route::to(MacPlace::inbox));
            settle(view.get(), 1000);
            const QList<QWidget*> lists = shownOf(view.get(), "InboxTaskList");
            QVERIFY2(!lists.isEmpty(), "the Inbox shows no to-dos");
            auto* list = static_cast<QAbstractItemView*>(lists.first());
            QVERIFY(list->model() && list->model()->rowCount() >= 1);
            list->setCurrentIndex(list->model()->index(0, 0));
            list->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
            QVERIFY2(waitUntil([&] { return !shownOf(view.get(), "TaskDetailView").isEmpty(); }), "Ctrl+Return on a to-do's row pushed no page");
            problems = report(problemsOf(view.get(), shownOf(view.get(), "TaskDetailView").first()));
        } else {
            QPointer<QDialog> sheet = window->present(withStandinRecords(demoRoute(Route::Kind::botPage)), view.get());
            QVERIFY2(sheet, "the bot's page shows no sheet");
            settle(QPointer<QWidget>(sheet.data()), 1000);
            QAbstractButton* button = sheet ? sheet->findChild<QAbstractButton*>(row) : nullptr;
            QVERIFY2(button && shown(button, sheet), "the bot's page shows no such row over the demo workspace");
            const QList<QWidget*> before = sheet->findChildren<QWidget*>();
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
            settle(QPointer<QWidget>(sheet.data()));
            // The page is what the row's click made.
            QWidget* page = nullptr;
            for (QWidget* widget : sheet->findChildren<QWidget*>())
                if (!page && !before.contains(widget) && shown(widget, sheet) && widget->parentWidget() && before.contains(widget->parentWidget()))
                    page = widget;
            QVERIFY2(page, "the row opened no page");
            problems = report(problemsOf(sheet, page));
            if (sheet) sheet->done(QDialog::Rejected);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }
};

QL_TEST(TestRefreshKeepsPages)
#include "tst_RefreshKeepsPages.moc"
