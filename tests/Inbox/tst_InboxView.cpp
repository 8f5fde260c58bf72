/*
 * Drives the inbox screen, its new-task sheet and its task rows against a fake service and checks
 * what the user would see. A test that needs the service makes an InboxScreenWorld of its own,
 * hands it the JSON it is to answer with, and then builds the view or sheet from that world's
 * account. Answers arrive through the event loop, so a check that depends on one waits with a
 * QTRY_ macro before plain comparisons read the rest of the state. An answer has to be in place
 * before the step that asks for it, and a later answer for the same path takes over from the
 * earlier one. The remaining tests call static text helpers directly, without a world.
 */
#include "Quorlith/BotFace/BotStage.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Inbox/InboxAddButton.h"
#include "Quorlith/Design/UnsavedTextGuard.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Inbox/InboxApprovalRow.h"
#include "Quorlith/Inbox/InboxDoneView.h"
#include "Quorlith/Inbox/InboxListView.h"
#include "Quorlith/Inbox/InboxSectionSlot.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Inbox/NewTaskSheet.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Inbox/TaskDetailView.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Wire/ServerText.h"
#include "Quorlith/Views/OpsTaskRow.h"
#include "Quorlith/Views/TaskRow.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Looks through every descendant with this name, not just the first, because a hidden widget may
// carry the same name as the one on screen. isVisibleTo asks whether the child would show if root
// were shown, so this also works on a view that was never shown. Null means that there is no such
// widget or that it is hidden, and a caller that uses the result directly relies on an earlier
// wait having found it.
template <class T>
T* shown(QWidget* root, const QString& name) {
    for (T* child : root->findChildren<T*>(name))
        if (child->isVisibleTo(root)) return child;
    return nullptr;
}

// The keys of the place rows, in the order the view keeps them, so a comparison checks both which
// places are offered and their order.
QStringList placeTitles(InboxView* view) { return view->placeRows()->keys(); }

}

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name. No fields are kept here, so nothing passes from one test to the
// next through this object.
class TestInboxView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sectionsFollowTheLists() {
        InboxScreenWorld w;
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // One task for each rule of sorting. "n" waits for the owner and "i" has neither state nor
        // date, so both belong in the inbox. "w" is being worked on and "o" was due yesterday, so
        // both belong to today. "u" is due tomorrow, "a" is a bot's task without a date, and "d"
        // is finished, so none of these may turn up in the two lists. The due dates are counted
        // from the current day, which keeps the expected sections the same whenever the test runs.
        w.serve({taskJson("n", {{"state", "needs_you"}, {"assigneeId", "finance"}}), taskJson("i"), taskJson("w", {{"state", "working"}}),
                 taskJson("o", {{"due", QDate::currentDate().addDays(-1).toString(Qt::ISODate)}}),
                 taskJson("u", {{"due", QDate::currentDate().addDays(1).toString(Qt::ISODate)}}),
                 taskJson("a", {{"assigneeId", "finance"}}), taskJson("bad", {{"due", ""}}), taskJson("d", {{"state", "done"}})},
                {approvalJson("p1")});
        InboxView view(w.needs());
        QTRY_VERIFY(w.account->inbox().inboxLoaded());
        // The approval comes with a read of its own, so the inbox being loaded does not by itself
        // mean that its card exists.
        QTRY_VERIFY(view.findChild<InboxApprovalRow*>());
        QCOMPARE(view.inboxTasks()->ids(), (QStringList{"n", "i"}));
        // The ids alone would match even if the list sat under the wrong heading; the ancestor
        // check ties it to its section.
        QVERIFY(view.findChild<QWidget*>("inbox.section.inbox")->isAncestorOf(view.inboxTasks()));
        QCOMPARE(view.todayTasks()->ids(), (QStringList{"w", "o"}));
        QVERIFY(view.findChild<QWidget*>("inbox.section.today")->isAncestorOf(view.todayTasks()));
        QCOMPARE(placeTitles(&view), (QStringList{"Upcoming", "Anytime", "Logbook", "Done", "Library"}));
        QVERIFY(view.findChild<QWidget*>("inbox.section.bots"));
        // The overdue to-do's meta line is red; the one that needs the owner says so; a to-do a bot holds
        // cannot be ticked from its row.
        QVERIFY(view.todayTasks()->indexOf("o").data(InboxTaskModel::OverdueRole).toBool());
        QVERIFY(!view.todayTasks()->indexOf("w").data(InboxTaskModel::OverdueRole).toBool());
        QCOMPARE(view.inboxTasks()->indexOf("n").data(InboxTaskModel::MetaRole).toString(), QStringLiteral("Needs you"));
        QVERIFY(!(view.inboxTasks()->indexOf("n").flags() & Qt::ItemIsUserCheckable));
        QVERIFY(view.inboxTasks()->indexOf("i").flags() & Qt::ItemIsUserCheckable);
        // One task in the state needs_you and one pending approval: 1 + 1 = 2.
        QCOMPARE(w.account->model().needsYouCount(), 2);

        // Searching narrows the sections but not the Logbook.
        view.setQuery("zzz");
        // No title holds "zzz", so Upcoming and Anytime lose their rows while Logbook, Done and
        // Library stay.
        QCOMPARE(placeTitles(&view), (QStringList{"Logbook", "Done", "Library"}));
        QVERIFY(view.inboxTasks()->ids().isEmpty());
        QVERIFY(!view.inboxTasks()->isVisibleTo(&view));
        // A search without hits must not pass for an empty inbox: the stage stays on the list, and
        // the count of what needs the owner is still 2 because it is taken before any search.
        QCOMPARE(view.stage(), InboxView::Stage::list);
        QCOMPARE(w.account->model().needsYouCount(), 2);
    }

    void stagesForNothingAndForFailure() {
        InboxScreenWorld w;
        w.serve({}, {});
        {
            // The block ends this view's life before the next one is built, while the world and
            // its account carry on, so each view starts from the account as the previous steps
            // left it.
            InboxView view(w.needs());
            QTRY_COMPARE(view.stage(), InboxView::Stage::empty);
            QVERIFY(view.botStage()->actionButton());
            // Either is fine here: the text was never built, or it was built and is hidden. The
            // empty stage speaks for itself and must not be doubled by the zero text.
            QVERIFY(!view.findChild<QWidget*>("inbox.zero") || !view.findChild<QWidget*>("inbox.zero")->isVisibleTo(&view));
        }
        // Without tasks on the server: no "New task" anywhere.
        w.account->features().record(ServerFeatures::Feature::tasks, false);
        {
            // The stage is still empty, but both ways to add a task are gone: the stage's own
            // button is null and the bar's button is hidden.
            InboxView view(w.needs());
            QTRY_COMPARE(view.stage(), InboxView::Stage::empty);
            QVERIFY(!view.botStage()->actionButton());
            QVERIFY(view.addButton()->isHidden());
        }
        // Only the pending approvals fail now, with a 500. That one failed read is enough to bring
        // up the problem stage instead of the empty one.
        w.service().on("GET", InboxModel::pendingPath, FakeService::Response::json("{}", 500));
        InboxView view(w.needs());
        QTRY_COMPARE(view.stage(), InboxView::Stage::problem);
    }

    void zeroTextWaitsForEverything() {
        InboxScreenWorld w;
        w.serve({}, {}, {});
        // A held answer lets the request reach the service but keeps the reply back until
        // release(), which freezes the screen at the point where approvals are in and tasks are
        // not.
        const auto tasks = FakeService::hold();
        w.service().on("GET", TaskStore::listPath, FakeService::Response::json(taskList({taskJson("d", {{"state", "done"}})})).held(tasks));
        InboxView view(w.needs());
        QTRY_VERIFY(w.account->inbox().approvalsLoaded());
        // Both waits come before the negative check on purpose. Checked earlier, the text would be
        // missing merely because nothing had loaded yet, and the test would prove nothing about
        // waiting for the tasks.
        QTRY_COMPARE(tasks->waiting(), 1);
        QVERIFY(!shown<QWidget>(&view, "inbox.zero"));
        tasks->release();
        // The only task in the reply is done, so nothing is left open and the zero text may
        // appear.
        QTRY_VERIFY(shown<QWidget>(&view, "inbox.zero"));
    }

    // The bots' lists show once the service has been found to offer tasks: not while the first task
    // answer is out, and not once tasks are found missing.
    void botsWaitForTasksFound() {
        InboxScreenWorld w;
        w.serve({}, {}, {});
        const auto tasks = FakeService::hold();
        w.service().on("GET", TaskStore::listPath, FakeService::Response::json(taskList({taskJson("a", {{"assigneeId", "finance"}})})).held(tasks));
        InboxView view(w.needs());
        // The named section sits directly inside its slot, and it is the slot that opens and
        // closes. A change that puts another widget between the two makes the cast give null,
        // which the next check reports.
        auto* slot = qobject_cast<InboxSectionSlot*>(view.findChild<QWidget*>("inbox.section.bots")->parentWidget());
        QVERIFY(slot);
        QTRY_VERIFY(w.account->inbox().approvalsLoaded());
        QTRY_COMPARE(tasks->waiting(), 1);
        // Approvals are in and the task request is known to be waiting, so a closed slot here is
        // owed to the missing task answer and not to a view that has yet to start loading.
        QVERIFY(!slot->isOpen());
        tasks->release();
        QTRY_VERIFY(slot->isOpen());
        w.account->features().record(ServerFeatures::Feature::tasks, false);
        view.setQuery("a");
        QTRY_VERIFY(!slot->isOpen());
    }

    // A live switch to the dark appearance draws the bar's buttons, the quick line's circle and the
    // rows' chevrons again in the dark appearance's colours (black on black otherwise).
    void glyphsFollowTheAppearance() {
        InboxScreenWorld w;
        w.serve({}, {});
        InboxView view(w.needs());
        view.show();
        const auto lightness = [](const QImage& image) {
            // The mean lightness of the glyph's own strokes.
            qint64 sum = 0, count = 0;
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            // Only pixels with an alpha above 40 of 255 count. The transparent ground and the
            // faintest edge pixels would otherwise pull the mean away from the colour the strokes
            // were drawn in.
            for (int y = 0; y < argb.height(); ++y)
                for (int x = 0; x < argb.width(); ++x)
                    if (const QColor c = argb.pixelColor(x, y); c.alpha() > 40) {
                        sum += c.lightness();
                        ++count;
                    }
            // Two counted pixels of lightness 20 and 40 give 60 / 2 = 30. An image without a
            // counted pixel gives -1, which also avoids dividing by zero.
            return count ? int(sum / count) : -1;
        };
        // Finds the button and asks for its icon at each call, so a reading after a switch sees
        // the icon that is set then, not a copy from before.
        const auto iconOf = [&](const char* name) {
            return lightness(view.findChild<QAbstractButton*>(name)->icon().pixmap(16).toImage());
        };
        const auto circle = [&] { return lightness(view.findChild<QLabel*>("inbox.quick.circle")->pixmap().toImage()); };
        // Lightness runs from 0 to 255. Below 100 counts as dark and above 155 as light, and the
        // gap between leaves room for soft edges while a glyph that kept its old colour still
        // fails.
        QVERIFY(iconOf("inbox.refresh") < 100 && iconOf("inbox.settings") < 100 && circle() < 100);
        DesktopSettings& desktop = w.window->kit().desktop();
        switchDesktopTo(desktop, true);
        // Only the refresh button is waited for. The settings button and the circle are read
        // straight after it, so they have to change along with it.
        QTRY_VERIFY(iconOf("inbox.refresh") > 155);
        QVERIFY(iconOf("inbox.settings") > 155);
        QVERIFY(circle() > 155);
        // Switching back shows that the redraw works in both directions and is not a single change
        // to the light glyph.
        switchDesktopTo(desktop, false);
        QTRY_VERIFY(iconOf("inbox.refresh") < 100);
    }

    void tickAndQuickLine() {
        InboxScreenWorld w;
        w.serve({taskJson("t1", {{"title", "Restock oat milk"}})}, {});
        InboxView view(w.needs());
        view.show();
        // Key presses and clicks further down need a window that is really on screen, with its
        // geometry in place.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        InboxTaskList* list = view.inboxTasks();
        QTRY_VERIFY(list->indexOf("t1").isValid());
        // Looks the index up afresh each time, since a QModelIndex is not meant to be kept across
        // changes to its model.
        const auto state = [&] { return list->indexOf("t1").data(Qt::CheckStateRole).value<Qt::CheckState>(); };
        QCOMPARE(state(), Qt::Unchecked);
        QCOMPARE(list->indexOf("t1").data(Qt::AccessibleTextRole).toString(), QStringLiteral("Restock oat milk"));
        // Space ticks the keyboard's row; a click on the tick takes the tick back.
        list->setFocus();
        list->setCurrentIndex(list->indexOf("t1"));
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(state(), Qt::Checked);
        // Ticking and opening are separate gestures on the same row: a tick, by key or by mouse,
        // must leave the list without an open row.
        QVERIFY(!list->openRow());
        // Delivers the layout requests still queued for all objects. Without this the tick's
        // rectangle could come from the old geometry, and the click would land beside it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->tickRect(list->indexOf("t1")).center());
        QTRY_COMPARE(state(), Qt::Unchecked);
        QVERIFY(!list->openRow());

        // The quick line: the chips follow the words; a failed save keeps them and says so.
        view.startAdding();
        // Keyboard focus is up to the window system, so a visible field is accepted in its place.
        QTRY_VERIFY(view.quickField()->hasFocus() || view.quickField()->isVisibleTo(&view));
        QTest::keyClicks(view.quickField(), "Have Ledger call tomorrow");
        QVERIFY(view.findChild<QWidget*>("inbox.quick.chips")->isVisibleTo(&view));
        // Set just before Return so that the save meets it. The line shown is "Not saved. "
        // followed by the error text from the reply's body.
        w.service().on("POST", TaskStore::listPath, FakeService::Response::json(R"({"error":"The list is full for today."})", 409));
        QTest::keyClick(view.quickField(), Qt::Key_Return);
        QTRY_COMPARE(view.findChild<QLText*>("inbox.quick.problem")->text(), QStringLiteral("Not saved. The list is full for today."));
        // The words stay in the field after the failure, so the user can try again without typing
        // them a second time.
        QCOMPARE(view.quickField()->toPlainText(), QStringLiteral("Have Ledger call tomorrow"));
    }

    // A place row and a bot row read as one line: the face, the title, the count and the chevron share
    // its middle.
    void placeAndBotRowsAreCentredAcross() {
        InboxScreenWorld w;
        w.serve({taskJson("t1", {{"agentId", "finance"}})}, {});
        InboxView view(w.needs());
        view.resize(800, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.findChild<QWidget*>("inbox.bot.finance"));
        // The middles compared below are only meaningful once the pending layouts have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const char* name : {"inbox.list.Done", "inbox.bot.finance"}) {
            auto* row = view.findChild<QWidget*>(QLatin1String(name));
            QVERIFY(row);
            // Maps a part's centre into the row's coordinates, so parts nested at different depths
            // can be compared.
            const auto middle = [row](const QWidget* part) { return part->mapTo(row, part->rect().center()).y(); };
            auto* title = row->findChild<QLText*>(QStringLiteral("title"));
            QVERIFY(title);
            // The count is measured by the widget around it, not by its own label. The face is
            // added only where the row has one.
            QList<const QWidget*> parts{row->findChild<QLText*>(QStringLiteral("inbox.count"))->parentWidget()};
            if (auto* face = row->findChild<BotView*>()) parts << face;
            // One pixel of difference is allowed because QRect::center() rounds down. In a row 40
            // high, a part 20 high at y 10 has its middle at 10 + 9 = 19, and one 21 high at the
            // same y has it at 10 + 10 = 20, though both are centred as well as whole pixels
            // allow. The name tells which of the two rows failed.
            for (const QWidget* part : parts) QVERIFY2(std::abs(middle(part) - middle(title)) <= 1, name);
            // The count keeps its digits' width; the chevron stands at the footnote's size.
            QCOMPARE(row->findChild<QLText*>(QStringLiteral("inbox.count"))->textFont(), QLFont::monospacedDigits(QLFont::subheadline()));
            QCOMPARE(row->findChild<QLGlyph*>(QStringLiteral("inbox.chevron"))->glyphSize(), qreal(QLFont::footnote(QFont::DemiBold).pixelSize()));
        }
    }

    // A title wider than its row takes a second line (broken at a word, the rest elided), one that
    // fits keeps one; a narrower list makes the row taller.
    void aLongTitleTakesTwoLines() {
        InboxScreenWorld w;
        const QString longTitle = QStringLiteral("Call the plumber about the leak under the kitchen sink and ask for a quote before Friday");
        w.serve({taskJson("short", {{"title", "Buy milk"}}), taskJson("long", {{"title", longTitle}})}, {});
        InboxView view(w.needs());
        view.resize(800, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        InboxTaskList* list = view.inboxTasks();
        QTRY_VERIFY(list->indexOf("long").isValid());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The short title's height serves as the measure of a one-line row; no pixel height is
        // written down, as it depends on the font.
        const int one = list->rowHeight(list->indexOf("short"));
        const int wide = list->rowHeight(list->indexOf("long"));
        view.resize(420, 900);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // At 420 the long title cannot fit on one line, so its row must be taller than the
        // one-line row, while the short title's row keeps its height.
        QTRY_VERIFY(list->rowHeight(list->indexOf("long")) > one);
        QCOMPARE(list->rowHeight(list->indexOf("short")), one);
        // Not a strict comparison: depending on the font, the long title may already need its
        // second line at a width of 800, and then both heights are equal.
        QVERIFY(wide <= list->rowHeight(list->indexOf("long")));
    }

    void rowsOpenPlacesAndPages() {
        InboxScreenWorld w;
        w.serve({taskJson("t1", {{"notes", "Ask about Thursday."}}), taskJson("d", {{"state", "done"}, {"doneAt", "2026-03-01T09:00:00Z"}})},
                {approvalJson("p1", {{"title", "Pay the roaster"}})});
        // The detail page reads the task by its own path, so that answer is needed besides the
        // list's.
        w.service().on("GET", TaskStore::taskPath("t1"),
                       FakeService::Response::json(bytes(QJsonObject{{"task", taskJson("t1")}, {"approvals", QJsonArray()}})));
        InboxView view(w.needs());
        view.resize(800, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        InboxTaskList* list = view.inboxTasks();
        QTRY_VERIFY(list->indexOf("t1").isValid());
        // A click on the row (not its tick) opens it in place: the one row with widgets of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOf("t1")).center());
        QTRY_VERIFY(shown<QWidget>(&view, "inbox.look.t1"));
        // The open row's widget is the one the list has set on that index, so opening replaces the
        // painted row and does not float a panel over it.
        QCOMPARE(list->indexWidget(list->indexOf("t1")), list->openRow());
        QCOMPARE(shown<QLButton>(&view, "inbox.handTo.t1")->text(), QStringLiteral("Hand to a bot"));
        shown<QAbstractButton>(&view, "inbox.look.t1")->click();
        // The page is pushed first and its content follows with the reply, hence two waits. The
        // static_cast on the next line is sound because this check has just proved the type.
        QTRY_VERIFY(qobject_cast<TaskDetailView*>(view.stack()->top()));
        QTRY_VERIFY(static_cast<TaskDetailView*>(view.stack()->top())->detail());
        // Each visit ends with a pop, because the depth checks further down expect to start from
        // an empty stack.
        view.stack()->pop();

        view.findChild<QAbstractButton*>("inbox.list.Logbook")->click();
        auto* logbook = qobject_cast<InboxListView*>(view.stack()->top());
        QVERIFY(logbook);
        QCOMPARE(logbook->windowTitle(), QStringLiteral("Logbook"));
        // Of the two tasks only "d" is done; "t1" is still open and must not be listed.
        QCOMPARE(logbook->items().size(), 1);
        view.stack()->pop();

        // The approvals are a read of their own: their card may come after the to-dos.
        QTRY_VERIFY(view.findChild<QAction*>("inbox.lookApproval.p1"));
        QVERIFY(!view.findChild<QAction*>("inbox.lookApproval.p1")->icon().isNull());
        view.findChild<QAction*>("inbox.lookApproval.p1")->trigger();
        // The depth counts the pushed pages only: 0 after the pops above, 1 with the approval's
        // page on top.
        QCOMPARE(view.stack()->depth(), 1);
        QVERIFY(view.stack()->top()->findChild<QWidget*>() != nullptr);
        view.stack()->pop();

        view.findChild<QAbstractButton*>("inbox.list.Library")->click();
        QCOMPARE(view.stack()->depth(), 1);
    }

    void listViewLines_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("line");
        QTest::newRow("open with due") << QJsonObject{{"due", "2026-03-05"}} << "2026-03-05";
        // Once a task is done its due date plays no part: 2026-03-05 is given here but does not
        // appear, and with no doneAt nothing follows "Done, ".
        QTest::newRow("done, no time") << QJsonObject{{"state", "done"}, {"due", "2026-03-05"}} << "Done, ";
        QTest::newRow("nothing") << QJsonObject{} << "";
    }
    void listViewLines() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, line);
        QCOMPARE(InboxListView::whenLine(taskOf("t", extra)), line);
        // The Logbook has words of its own for being empty; Upcoming gets the general line.
        QCOMPARE(InboxListView::emptyText("Logbook"), QStringLiteral("Finished work will show up here."));
        QCOMPARE(InboxListView::emptyText("Upcoming"), QStringLiteral("Nothing here."));
    }

    // How a Done row says it ended: the audit line first; a named decider's line says Approved or
    // Skipped whatever else the status says; else the outcome's words, or "Done" for an unknown status.
    void doneStatusLines_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("line");
        const QString at = QStringLiteral("2026-03-02T09:41:00Z");
        const QJsonObject sam{{"name", "Sam"}, {"device", "Studio"}, {"at", at}};
        // The dereference relies on the fixed text above being a valid ISO time. The expected
        // lines are built with decisionAuditLine, so they hold in whatever time zone and format
        // the helper writes the time.
        const QDateTime when = *parseISODate(at);
        QTest::newRow("audit line over decider")
            << QJsonObject{{"status", "approved"}, {"design", QJsonObject{{"auditLine", "Approved by Ana"}, {"decider", sam}}}} << "Approved by Ana";
        QTest::newRow("decider, rejected") << QJsonObject{{"status", "rejected"}, {"design", QJsonObject{{"decider", sam}}}}
                                           << decisionAuditLine("Skipped", QStringLiteral("Sam"), when, QStringLiteral("Studio"));
        // Only "approved" leads to Approved; with a decider, "expired" reads Skipped just like
        // "rejected". The same status without a decider gets the outcome's own sentence, as the
        // later row shows.
        QTest::newRow("decider, expired") << QJsonObject{{"status", "expired"}, {"design", QJsonObject{{"decider", sam}}}}
                                          << decisionAuditLine("Skipped", QStringLiteral("Sam"), when, QStringLiteral("Studio"));
        QTest::newRow("decider, approved") << QJsonObject{{"status", "approved"}, {"design", QJsonObject{{"decider", sam}}}}
                                           << decisionAuditLine("Approved", QStringLiteral("Sam"), when, QStringLiteral("Studio"));
        QTest::newRow("expired, no design") << QJsonObject{{"status", "expired"}} << "Ran out with no answer. Nothing was done.";
        QTest::newRow("unknown status") << QJsonObject{{"status", "weird"}} << "Done";
    }
    void doneStatusLines() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, line);
        QCOMPARE(InboxDoneView::statusLine(Approval::fromJson(approvalJson("a1", extra))), line);
    }

    void newTaskSheetForm() {
        InboxScreenWorld w;
        NewTaskSheet sheet(w.account->tasks(), w.account->model());
        QVERIFY(!sheet.addButton()->isEnabled());
        // Spaces alone do not make a title, so the button stays off.
        sheet.titleField()->setPlainText("   ");
        QVERIFY(!sheet.addButton()->isEnabled());
        // Notes by themselves cannot be added as a task, but they are text the user could lose, so
        // cancel() raises the question instead of closing the sheet.
        sheet.notesField()->setPlainText("Only notes");
        QVERIFY(sheet.hasText());
        sheet.cancel();
        QVERIFY(sheet.guard()->asking());
        // Puts the question away so that the same sheet can be filled in further.
        sheet.guard()->setAsking(false);
        sheet.titleField()->setPlainText(" Call the bank ");
        QVERIFY(sheet.addButton()->isEnabled());
        // "Due date" is a switch; the day shows only while it is on.
        sheet.dueSwitch()->click();
        QVERIFY(sheet.dueSwitch()->isChecked());
        QVERIFY(sheet.duePicker()->isVisibleTo(&sheet));
        // The day's row is labelled "Due", as a picker row.
        auto* dueTitle = sheet.findChild<QLabel*>(QStringLiteral("newTask.dueTitle"));
        QVERIFY(dueTitle && dueTitle->isVisibleTo(&sheet));
        QCOMPARE(dueTitle->text(), QStringLiteral("Due"));
        // The buddy ties the label to the date field, for its shortcut and for screen readers.
        QCOMPARE(dueTitle->buddy(), sheet.duePicker());
        sheet.dueSwitch()->click();
        QVERIFY(!sheet.duePicker()->isVisibleTo(&sheet));
        QVERIFY(!dueTitle->isVisibleTo(&sheet));
        QCOMPARE(sheet.titleField()->font(), QLFont::title3());
        QCOMPARE(sheet.footer(), NewTaskSheet::noBotFooter);
        sheet.botPicker()->setSelection(QStringLiteral("finance"));
        QCOMPARE(sheet.footer(), NewTaskSheet::botFooter);
        const TaskNewBody body = sheet.body();
        // The body carries the title as typed, outer spaces included. No due date is sent because
        // the switch was turned off again, even though the picker has been on show, and the
        // priority is "normal" since nothing has changed it.
        QCOMPARE(body.title, QStringLiteral(" Call the bank "));
        QVERIFY(!body.due);
        QCOMPARE(*body.assigneeId, QStringLiteral("finance"));
        QCOMPARE(body.priority, QStringLiteral("normal"));

        // A title of line breaks only can be added, yet holds no text to lose; Shift+Return starts a
        // new line of the title, Return adds the task.
        QPlainTextEdit* title = sheet.titleField();
        title->setPlainText(QStringLiteral("\n\n"));
        QVERIFY(sheet.addButton()->isEnabled());
        // "Only notes" is still in the field from before and would keep hasText() true by itself.
        sheet.notesField()->clear();
        QVERIFY(!sheet.hasText());
        title->setPlainText(QStringLiteral(" Call the bank "));
        // setPlainText leaves the cursor at the start, so without this move the line break and the
        // new words would go in front of the title.
        title->moveCursor(QTextCursor::End);
        QTest::keyClick(title, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(title, QStringLiteral("about the loan"));
        QCOMPARE(title->toPlainText(), QStringLiteral(" Call the bank \nabout the loan"));
        // The failure line shows only once there is one; the sheet stays open with what was typed.
        auto* error = sheet.findChild<QLText*>(QStringLiteral("newTask.error"));
        QVERIFY(!error->isVisibleTo(&sheet));
        w.service().on("POST", TaskStore::listPath, FakeService::Response::json(R"({"error":"No room for more tasks."})", 409));
        QTest::keyClick(title, Qt::Key_Return);
        // The button coming back marks the end of the failed save; the checks after it read what
        // that save left behind. The server's sentence stands alone here, without the "Not saved.
        // " of the quick line.
        QTRY_VERIFY(sheet.addButton()->isEnabled());
        QCOMPARE(error->text(), QStringLiteral("No room for more tasks."));
        QVERIFY(error->isVisibleTo(&sheet));
        QCOMPARE(error->textFont(), QLFont::body());
        QCOMPARE(error->color(), QLText::toneColor(QLText::Tone::red));
        // Rejected is 0, which is also the result of a dialog that has not finished, so this says
        // that the sheet was not accepted.
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        w.service().on("POST", TaskStore::listPath, FakeService::Response::json(bytes(taskJson("t5"))));
        QTest::keyClick(title, Qt::Key_Return);
        QTRY_VERIFY(sheet.result() == QDialog::Accepted);
        // Two saves were sent, and last() picks the one that succeeded. Its title still has the
        // outer space and the line break.
        QCOMPARE(QJsonDocument::fromJson(w.service().requests("POST", TaskStore::listPath).last().body).object().value("title").toString(),
                 QStringLiteral(" Call the bank \nabout the loan"));
        // The id comes from the reply, which shows that the store took in the server's task and
        // placed it first.
        QCOMPARE(w.account->tasks().tasks().first().id, QStringLiteral("t5"));
    }

    void taskRows() {
        InboxScreenWorld w;
        TaskRow done(w.window->kit(), w.account->model(), taskOf("t", {{"state", "done"}, {"priority", "High"}, {"assigneeId", "ghost"}}));
        QVERIFY(done.title()->textFont().strikeOut());
        // The title in ink, the line through it quieter; a canceled task is not struck.
        QCOMPARE(done.title()->color(), QLText::toneColor(QLText::Tone::primary));
        QCOMPARE(done.title()->strikeTone(), std::optional(QLText::Tone::secondary));
        TaskRow canceled(w.window->kit(), w.account->model(), taskOf("c", {{"state", "canceled"}}));
        QVERIFY(!canceled.title()->textFont().strikeOut());
        QVERIFY(!canceled.title()->strikeTone());
        // The priority is matched by its exact lower-case spelling: "High" adds no such fact to
        // the line. A run state is put into words, so "claimed" reads "Running" and comes last.
        QVERIFY(!TaskRow::facts(taskOf("t", {{"priority", "High"}})).contains("High"));
        QVERIFY(TaskRow::facts(taskOf("t", {{"priority", "high"}, {"runState", "claimed"}})).endsWith("Running"));
        // Only the priority's "High" is orange, not a run state that reads the same.
        TaskRow high(w.window->kit(), w.account->model(), taskOf("h", {{"priority", "high"}, {"runState", "high"}}));
        QList<QColor> highColours;
        for (const QLText* text : high.findChildren<QLText*>())
            if (text->text() == QLatin1String("High")) highColours << text->color();
        QCOMPARE(highColours, (QList<QColor>{Color::caution(), QLText::toneColor(QLText::Tone::secondary)}));
        // Compared with the model's own answer for "ghost", so the row has to take the name from
        // there and not show the raw id.
        QCOMPARE(done.assignee()->text(), w.account->model().botName(QStringLiteral("ghost")));
        OpsTaskItem item;
        item.kindWords = "A job";
        item.receipt = "Sent";
        // With a kind and a receipt but no step, the caption is the receipt. Once a step is
        // assigned, the receipt is no longer used.
        QCOMPARE(OpsTaskRow::caption(item), QStringLiteral("Sent"));
        item.step = QString();
        QCOMPARE(OpsTaskRow::caption(item), QString());
    }
};

QL_TEST(TestInboxView)
#include "tst_InboxView.moc"
