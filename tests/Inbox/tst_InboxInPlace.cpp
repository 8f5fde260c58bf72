#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Inbox/InboxApprovalRow.h"
#include "Quorlith/Inbox/InboxDoneView.h"
#include "Quorlith/Inbox/InboxListView.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Inbox/TaskDetailView.h"
#include "Quorlith/Stores/Inbox/DoneStore.h"
#include "Quorlith/Stores/Inbox/TaskListModel.h"
#include "Quorlith/Work/LiveCard.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/ModelSpies.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <QPlainTextEdit>

namespace {

// The menu a row or list opened, once it shows.
QMenu* openMenu(QWidget* owner, const QString& name) {
    for (QMenu* menu : owner->findChildren<QMenu*>(name))
        if (menu->isVisible()) return menu;
    return nullptr;
}

QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

void rightClick(QWidget* row) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), row->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(row, &event);
}

QLTask doneTask(const QString& id, const QString& title = {}) {
    QJsonObject extra{{"state", "done"}, {"doneAt", "2026-03-01T09:00:00Z"}};
    if (!title.isEmpty()) extra.insert("title", title);
    return taskOf(id, extra);
}

QJsonObject doneJson(const QString& id, const QString& title = {}) {
    QJsonObject extra{{"state", "done"}, {"doneAt", "2026-03-01T09:00:00Z"}};
    if (!title.isEmpty()) extra.insert("title", title);
    return taskJson(id, extra);
}

}  // namespace

class TestInboxInPlace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A second identical answer makes no widget and sends nothing from the lists' models; one changed
    // to-do is one change of its own row; a gone to-do and a new one are one removal and one insert.
    // A kept approval card is the same widget throughout.
    void rowsLiveAsLongAsTheirRecords() {
        InboxScreenWorld w;
        w.serve({taskJson("i1"), taskJson("i2"), taskJson("w", {{"state", "working"}}), doneJson("d")}, {approvalJson("p1")});
        InboxView view(w.needs());
        view.resize(700, 900);
        view.show();
        QTRY_VERIFY(w.account->inbox().inboxLoaded());
        QTRY_COMPARE(view.inboxTasks()->ids(), (QStringList{"i1", "i2"}));
        QCOMPARE(view.inboxRows()->keys(), QStringList{"a:p1"});
        QCOMPARE(view.todayTasks()->ids(), QStringList{"w"});
        QPointer<QWidget> card = view.inboxRows()->rowAs<InboxApprovalRow>("a:p1")->card();
        const qsizetype made = view.rowsMade();
        const qsizetype widgets = view.findChildren<QWidget*>().size();
        ModelSpies inbox(view.inboxTasks()->taskModel());
        ModelSpies today(view.todayTasks()->taskModel());

        await(w.account->inbox().load());
        QCOMPARE(view.rowsMade(), made);
        QCOMPARE(view.findChildren<QWidget*>().size(), widgets);
        QCOMPARE(inbox.total(), 0);
        QCOMPARE(today.total(), 0);
        QVERIFY(card);

        w.serve({taskJson("i1", {{"title", "Call the roaster"}, {"priority", "high"}}), taskJson("i2"), taskJson("w", {{"state", "working"}}),
                 doneJson("d")},
                {approvalJson("p1")});
        await(w.account->inbox().load());
        QCOMPARE(inbox.changed.size(), 1);
        QCOMPARE(inbox.changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(inbox.changed.first().at(1).toModelIndex().row(), 0);
        QCOMPARE(inbox.total(), 1);
        QCOMPARE(today.total(), 0);
        const QModelIndex i1 = view.inboxTasks()->indexOf("i1");
        QCOMPARE(i1.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Call the roaster"));
        QVERIFY(i1.data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("High priority")));
        QCOMPARE(view.rowsMade(), made);

        inbox.clear();
        w.serve({taskJson("i1", {{"title", "Call the roaster"}, {"priority", "high"}}), taskJson("n"), taskJson("w", {{"state", "working"}}),
                 doneJson("d")},
                {approvalJson("p1")});
        await(w.account->inbox().load());
        QCOMPARE(view.inboxTasks()->ids(), (QStringList{"i1", "n"}));
        QCOMPARE(inbox.removed.size(), 1);
        QCOMPARE(inbox.inserted.size(), 1);
        QCOMPARE(inbox.total(), 2);
        QCOMPARE(view.rowsMade(), made);
        QVERIFY(card);
    }

    // An approval answered elsewhere while the keyboard is on its card: the card stays where it stood,
    // shows how it ended once the decided list says so and keeps the keyboard; it goes when the person
    // leaves it. One answered elsewhere that nobody is at goes at once.
    void cardAnsweredElsewhereStaysWhileAPersonIsAtIt() {
        InboxScreenWorld w;
        w.serve({}, {approvalJson("p1"), approvalJson("p2"), approvalJson("p3")});
        InboxView view(w.needs());
        view.resize(700, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_COMPARE(view.inboxRows()->keys(), (QStringList{"a:p1", "a:p2", "a:p3"}));
        QPointer<ApprovalCardView> card = view.inboxRows()->rowAs<InboxApprovalRow>("a:p2")->card();
        QAbstractButton* answer = nullptr;
        for (auto* button : card->findChildren<QAbstractButton*>())
            if (!answer && button->isVisible() && (button->focusPolicy() & Qt::TabFocus)) answer = button;
        QVERIFY(answer);
        answer->setFocus(Qt::TabFocusReason);

        // Answered elsewhere: gone from the waiting list, read back approved; p3 ran out with nobody at it.
        w.serve({}, {approvalJson("p1")},
                {approvalJson("p2", {{"status", "approved"}, {"decidedAt", "2026-03-01T09:05:00Z"}}),
                 approvalJson("p3", {{"status", "expired"}, {"decidedAt", "2026-03-01T09:04:00Z"}})});
        await(w.account->inbox().load());
        QTRY_COMPARE(view.inboxRows()->keys(), (QStringList{"a:p1", "a:p2"}));
        QVERIFY2(card, "the card the keyboard was on was deleted");
        QTRY_COMPARE(card->state(), ApprovalCardView::State::settled);
        QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == card || card->isAncestorOf(QApplication::focusWidget())));
        QVERIFY(!view.findChild<QWidget*>(QStringLiteral("inbox.zero"))->isVisible());

        // Another load keeps it while the keyboard is there; leaving it lets it go.
        await(w.account->inbox().load());
        QCOMPARE(view.inboxRows()->keys(), (QStringList{"a:p1", "a:p2"}));
        view.findChild<QLineEdit*>()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(view.inboxRows()->keys(), QStringList{"a:p1"});
        QTRY_VERIFY(!card);
    }

    // A menu open over a row stays while the row's record goes; its actions still reach the Inbox with
    // the record as it was, and nothing is freed twice (the tests run under AddressSanitizer). The
    // hand-over menu of a row opened in place outlives the row's widget.
    void menuOutlivesARefresh_data() {
        QTest::addColumn<QString>("rowKey");
        QTest::addColumn<QString>("menuName");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("request");
        QTest::newRow("task menu") << "t:t1" << "inbox.taskMenu" << "Delete" << "cancel";
        QTest::newRow("hand-over in the task menu") << "t:t1" << "inbox.taskMenu" << "Ledger" << "reassign";
        QTest::newRow("hand-over menu of the opened row") << "t:t1" << "inbox.handMenu" << "Ledger" << "reassign";
        QTest::newRow("approval menu") << "a:p1" << "inbox.approvalMenu" << "Approve" << "";
    }
    void menuOutlivesARefresh() {
        QFETCH(QString, rowKey);
        QFETCH(QString, menuName);
        QFETCH(QString, action);
        QFETCH(QString, request);
        InboxScreenWorld w;
        w.serve({taskJson("t1"), taskJson("t2")}, {approvalJson("p1", {{"title", "Pay the roaster"}})});
        w.service().on("POST", TaskStore::taskPath("t1"), FakeService::Response::json(bytes(taskJson("t1"))));
        w.service().on("POST", "/api/world/approvals/p1", FakeService::Response::json(R"({"ok":true})"));
        InboxView view(w.needs());
        view.resize(700, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        InboxTaskList* list = view.inboxTasks();
        QTRY_VERIFY(rowKey.startsWith("a:") ? view.inboxRows()->row(rowKey) != nullptr : list->indexOf("t1").isValid());
        QPointer<QWidget> owner;     // what the menu belongs to
        QPointer<QWidget> rowWidget;  // the widget that shows the row, where there is one
        if (rowKey.startsWith("a:")) {
            rowWidget = view.inboxRows()->row(rowKey);
            owner = rowWidget;
            rightClick(rowWidget);
        } else if (menuName == QLatin1String("inbox.handMenu")) {
            w.account->inbox().toggleExpanded(rowKey);
            QTRY_VERIFY(view.findChild<QLButton*>("inbox.handTo.t1") && view.findChild<QLButton*>("inbox.handTo.t1")->isVisible());
            rowWidget = list->openRow();
            owner = list;
            view.findChild<QLButton*>("inbox.handTo.t1")->click();
        } else {
            // A right click on the painted row.
            owner = list;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QPoint at = list->visualRect(list->indexOf("t1")).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &event);
        }
        QTRY_VERIFY(openMenu(owner, menuName));
        QPointer<QMenu> menu = openMenu(owner, menuName);

        // The record goes while the menu shows.
        w.serve({taskJson("t2")}, {});
        await(w.account->inbox().load());
        QVERIFY(!view.inboxRows()->keys().contains(rowKey));
        QVERIFY(!list->indexOf("t1").isValid());
        if (rowWidget) QTRY_VERIFY(!rowWidget || !rowWidget->isVisible());
        QVERIFY(menu && menu->isVisible());

        QAction* chosen = actionNamed(menu, action);
        for (QMenu* sub : menu->findChildren<QMenu*>("inbox.handMenu"))
            if (!chosen) chosen = actionNamed(sub, action);
        QVERIFY(chosen);
        chosen->trigger();
        menu->close();
        QTRY_VERIFY(!menu);
        QTRY_VERIFY(!rowWidget);
        if (!request.isEmpty()) {
            QTRY_COMPARE(w.service().count("POST", TaskStore::taskPath("t1")), 1);
            QCOMPARE(objectOf(w.service().requests("POST", TaskStore::taskPath("t1")).first().body).value("action").toString(), request);
        } else {
            QTRY_COMPARE(w.service().count("POST", "/api/world/approvals/p1"), 1);
        }
    }

    // The painted rows answer the keyboard: Return opens the current row in place (its widget takes
    // the row's place) and closes it, Shift+F10 shows its menu, Space ticks it, Delete deletes it.
    void taskListKeys() {
        InboxScreenWorld w;
        w.serve({taskJson("t1"), taskJson("t2")}, {});
        w.service().on("POST", TaskStore::taskPath("t2"), FakeService::Response::json(bytes(taskJson("t2", {{"state", "canceled"}}))));
        InboxView view(w.needs());
        view.resize(700, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        InboxTaskList* list = view.inboxTasks();
        QTRY_COMPARE(list->ids(), (QStringList{"t1", "t2"}));
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->currentIndex(), list->indexOf("t1"));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(list->openRow());
        QCOMPARE(list->openRow()->task().id, QStringLiteral("t1"));
        QCOMPARE(list->madeCount(), 1);
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->openRow());

        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), list->indexOf("t2"));
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(openMenu(list, "inbox.taskMenu"));
        QMenu* menu = openMenu(list, "inbox.taskMenu");
        QVERIFY(actionNamed(menu, "Mark done") && actionNamed(menu, "Take a look") && actionNamed(menu, "Delete"));
        menu->close();
        QTRY_VERIFY(!openMenu(list, "inbox.taskMenu"));
        view.activateWindow();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());

        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(w.account->inbox().checked().contains("t2"));
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(!w.account->inbox().checked().contains("t2"));
        w.serve({taskJson("t1")}, {});  // what the service holds once t2 is gone
        QTest::keyClick(list, Qt::Key_Delete);
        QTRY_COMPARE(w.service().count("POST", TaskStore::taskPath("t2")), 1);
        QTRY_COMPARE(list->ids(), QStringList{"t1"});
        QVERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex(), list->indexOf("t1"));
    }

    // A task's page is made once: a reload, and a reload that brings a changed task, keep the keyboard
    // in the comment line, its words and the scroll, and show the new values in the same widgets. An
    // action taken from the keyboard hands the keyboard to the control that takes its place.
    void taskPageChangesInPlace() {
        InboxScreenWorld w;
        QJsonArray log;
        for (int i = 0; i < 30; ++i)
            log.append(QJsonObject{{"at", QStringLiteral("2026-03-01T09:%1:00Z").arg(i, 2, 10, QLatin1Char('0'))},
                                   {"by", "you"},
                                   {"kind", "comment"},
                                   {"text", QStringLiteral("Note %1").arg(i)}});
        const auto answer = [&](const QString& title, const QString& state) {
            return FakeService::Response::json(
                bytes(QJsonObject{{"task", taskJson("t1", {{"title", title}, {"state", state}, {"log", log}})}, {"approvals", QJsonArray()}}));
        };
        w.service().on("GET", TaskStore::taskPath("t1"), answer("Call the roaster", "open"));
        TaskDetailView page(w.account->api(), w.account->tasks(), w.account->model(), w.window->router(), w.account->markdown(), "t1");
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_VERIFY(page.detail());
        auto* field = page.findChild<QPlainTextEdit*>("task.comment");
        auto* form = page.findChild<QLForm*>("task.form");
        QPointer<QLText> title = page.findChild<QLText*>("task.title");
        QTRY_VERIFY(form->verticalScrollBar()->maximum() > 0);
        // The history shows newest first, each entry with its words.
        auto* history = page.findChild<VirtualColumn*>("task.log");
        QCOMPARE(history->count(), 30);
        for (qsizetype i = 0; i < history->count(); ++i) QCOMPARE(history->nameAt(i), QStringLiteral("Note %1").arg(29 - i));
        QCOMPARE(history->madeRows().first()->findChild<QLText*>("task.timed.text")->text(), QStringLiteral("Note 29"));
        form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum() / 2);
        const int scrolled = form->verticalScrollBar()->value();
        field->setFocus();
        QTest::keyClicks(field, "Half a th");
        // Nothing of the page is made again: its own widgets stay as many, and the history's rows in
        // view stay the same widgets (the history may let go of rows far from the view meanwhile).
        const auto pageWidgets = [&page, history] {
            qsizetype count = 0;
            for (QWidget* widget : page.findChildren<QWidget*>())
                if (!history->isAncestorOf(widget)) ++count;
            return count;
        };
        const qsizetype widgets = pageWidgets();
        QList<QPointer<QWidget>> inView;
        for (QWidget* row : history->madeRows())
            if (row->isVisible() && !row->visibleRegion().isEmpty()) inView.append(row);
        QVERIFY(!inView.isEmpty());
        const auto sameRowsInView = [&inView] {
            return std::all_of(inView.cbegin(), inView.cend(), [](const QPointer<QWidget>& row) { return !row.isNull() && row->isVisible(); });
        };

        await(page.load());
        QCOMPARE(pageWidgets(), widgets);
        QVERIFY(sameRowsInView());
        w.service().on("GET", TaskStore::taskPath("t1"), answer("Call the roaster again", "open"));
        QTest::keyClick(field, Qt::Key_F5);
        QTRY_COMPARE(title->text(), QStringLiteral("Call the roaster again"));
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->toPlainText(), QStringLiteral("Half a th"));
        QCOMPARE(form->verticalScrollBar()->value(), scrolled);
        QCOMPARE(pageWidgets(), widgets);
        QVERIFY(sameRowsInView());

        // "Mark done" from the keyboard: while it runs the keyboard waits on the page, then "Reopen" has it.
        w.service().on("POST", TaskStore::taskPath("t1"), FakeService::Response::json(bytes(taskJson("t1", {{"state", "done"}}))));
        w.service().on("GET", TaskStore::taskPath("t1"), answer("Call the roaster again", "done"));
        auto* done = page.findChild<QAbstractButton*>("task.done");
        done->setFocus();
        QTest::keyClick(done, Qt::Key_Space);
        QTRY_VERIFY(!page.acting());
        QTRY_COMPARE(QApplication::focusWidget(), page.findChild<QWidget*>("task.reopen"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Half a th"));
    }

    // The quick line keeps the keyboard and its words through every change notice, and an empty line
    // stays open while it has the keyboard.
    void quickLineKeepsTheKeyboard() {
        InboxScreenWorld w;
        w.serve({taskJson("t1")}, {});
        InboxView view(w.needs());
        view.resize(700, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(view.inboxTasks()->indexOf("t1").isValid());
        view.startAdding();
        QTRY_VERIFY(view.quickField()->hasFocus());
        QTest::keyClicks(view.quickField(), "Buy");

        // A load landing, a tick committing, a failed save.
        await(w.account->inbox().load());
        QVERIFY(view.quickField()->hasFocus());
        w.service().on("POST", TaskStore::taskPath("t1"), FakeService::Response::json(bytes(taskJson("t1", {{"state", "done"}}))));
        view.inboxTasks()->toggleDone(view.inboxTasks()->indexOf("t1"));
        QTRY_COMPARE(w.service().count("POST", TaskStore::taskPath("t1")), 1);
        QTRY_VERIFY(w.account->inbox().checked().isEmpty());
        QVERIFY(view.quickField()->hasFocus());
        QTest::keyClicks(view.quickField(), " milk");
        QCOMPARE(view.quickField()->toPlainText(), QStringLiteral("Buy milk"));

        // Emptied, the line stays open through a reload.
        view.quickField()->selectAll();
        QTest::keyClick(view.quickField(), Qt::Key_Backspace);
        QCOMPARE(w.account->inbox().newWords(), QString());
        await(w.account->inbox().load());
        QVERIFY(view.quickField()->hasFocus());
        QVERIFY(view.quickField()->isVisible());
        QVERIFY(w.account->inbox().adding());
        QTest::keyClicks(view.quickField(), "x");
        QCOMPARE(w.account->inbox().newWords(), QStringLiteral("x"));
    }

    // A place list pushed from the Inbox follows the tasks: its model reports only what changed and
    // the current row stays on its task.
    void placeListFollowsTheTasks() {
        InboxScreenWorld w;
        w.serve({doneJson("d1"), doneJson("d2"), taskJson("open")}, {});
        InboxView view(w.needs());
        view.show();
        QTRY_VERIFY(view.findChild<QAbstractButton*>("inbox.list.Logbook"));
        view.findChild<QAbstractButton*>("inbox.list.Logbook")->click();
        auto* logbook = qobject_cast<InboxListView*>(view.stack()->top());
        QVERIFY(logbook);
        QCOMPARE(logbook->items().size(), 2);
        logbook->list()->setCurrentIndex(logbook->model()->index(1));
        ModelSpies spies(logbook->model());

        await(w.account->inbox().load());
        QCOMPARE(spies.total(), 0);

        w.serve({doneJson("d0"), doneJson("d1"), doneJson("d2"), taskJson("open")}, {});
        await(w.account->inbox().load());
        QCOMPARE(spies.inserted.size(), 1);
        QCOMPARE(spies.total(), 1);
        QCOMPARE(logbook->list()->currentIndex().data(TaskListModel::IdRole).toString(), QStringLiteral("d2"));

        spies.clear();
        w.serve({doneJson("d0"), doneJson("d1", "Paid the roaster"), doneJson("d2"), taskJson("open")}, {});
        await(w.account->inbox().load());
        QCOMPARE(spies.changed.size(), 1);
        QCOMPARE(spies.total(), 1);
        QCOMPARE(logbook->model()->index(1).data().toString(), QStringLiteral("Paid the roaster"));
    }

    // The list model alone: the same list twice sends nothing; one record changed, added or taken away
    // sends exactly that.
    void taskListModelReportsOnlyChanges() {
        TaskListModel model;
        model.setTasks({doneTask("a"), doneTask("b"), doneTask("c")});
        ModelSpies spies(&model);
        model.setTasks({doneTask("a"), doneTask("b"), doneTask("c")});
        QCOMPARE(spies.total(), 0);
        model.setTasks({doneTask("a"), doneTask("b", "B again"), doneTask("c")});
        QCOMPARE(spies.changed.size(), 1);
        QCOMPARE(spies.changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(spies.total(), 1);
        spies.clear();
        model.setTasks({doneTask("a"), doneTask("c")});
        QCOMPARE(spies.removed.size(), 1);
        QCOMPARE(spies.total(), 1);
    }

    // A kept approval row shows its bot by name once the workspace's bots arrive; a card with words
    // typed in it is left as it is.
    void approvalRowTakesNewData() {
        InboxScreenWorld w;
        w.account->model().setAgents({});
        w.serve({}, {approvalJson("p1", {{"agentId", "relay"}})});
        InboxView view(w.needs());
        view.show();
        QTRY_VERIFY(view.inboxRows()->rowAs<InboxApprovalRow>("a:p1"));
        auto* row = view.inboxRows()->rowAs<InboxApprovalRow>("a:p1");
        const QString before = row->card()->liveCard()->look().botName;
        QVERIFY(before != QStringLiteral("Relay"));

        w.account->model().setAgents({Agent::fromJson(QJsonObject{{"id", "relay"}, {"name", "Relay"}, {"status", "on"}})});
        QCOMPARE(view.inboxRows()->rowAs<InboxApprovalRow>("a:p1"), row);
        QTRY_COMPARE(row->card()->liveCard()->look().botName, QStringLiteral("Relay"));
    }

    void ctrlFReachesSearch() {
        InboxScreenWorld w;
        w.serve({taskJson("t1")}, {});
        InboxView view(w.needs());
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(view.inboxTasks()->indexOf("t1").isValid());
        view.inboxTasks()->setFocus();
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Find);
        QVERIFY(view.searchField()->hasFocus());
    }

    // The Done list keeps its rows across a refresh with the same answer and across a further page.
    void doneListKeepsItsRows() {
        InboxScreenWorld w;
        const auto settled = [](const QStringList& ids, const std::optional<QString>& next) {
            QJsonArray items;
            for (const QString& id : ids) items.append(approvalJson(id, {{"status", "approved"}, {"decidedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}}));
            QJsonObject page{{"limit", 30}};
            if (next) page.insert("next", *next);
            return bytes(QJsonObject{{"items", items}, {"page", page}});
        };
        QStringList first;
        for (int i = 0; i < 10; ++i) first << QStringLiteral("s%1").arg(i);
        w.service().on("GET", DoneStore::settledPath(std::nullopt), FakeService::Response::json(settled(first, std::nullopt)));
        InboxDoneView done(w.window->kit(), w.account->model(), w.account->approvals(), w.account->clock(), w.account->api(), {});
        done.show();
        QTRY_COMPARE(done.rowsMade(), 10);
        QPointer<QWidget> s0 = done.findChild<QWidget*>("done.row.s0");
        QVERIFY(s0);
        await(done.store().load({}));
        QCOMPARE(done.rowsMade(), 10);
        QCOMPARE(done.findChild<QWidget*>("done.row.s0"), s0.data());

        first.prepend("s-new");
        w.service().on("GET", DoneStore::settledPath(std::nullopt), FakeService::Response::json(settled(first, std::nullopt)));
        await(done.store().load({}));
        QCOMPARE(done.rowsMade(), 11);
        QCOMPARE(done.findChild<QWidget*>("done.row.s0"), s0.data());
    }
};

QL_TEST(TestInboxInPlace)
#include "tst_InboxInPlace.moc"
