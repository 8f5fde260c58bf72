#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Inbox/InboxApprovalRow.h"
#include "Quorlith/Inbox/InboxDoneView.h"
#include "Quorlith/Inbox/InboxListView.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Stores/Inbox/DoneStore.h"
#include "Quorlith/Stores/Inbox/TaskListModel.h"
#include "Quorlith/Work/LiveCard.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// The menu a row opened, once it shows.
QMenu* openMenu(QWidget* row, const QString& name) {
    for (QMenu* menu : row->findChildren<QMenu*>(name))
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

// Every signal a list model sends when its rows change, counted.
struct ModelSpies {
    explicit ModelSpies(QAbstractItemModel* model)
        : reset(model, &QAbstractItemModel::modelReset), inserted(model, &QAbstractItemModel::rowsInserted),
          removed(model, &QAbstractItemModel::rowsRemoved), moved(model, &QAbstractItemModel::rowsMoved),
          changed(model, &QAbstractItemModel::dataChanged), layout(model, &QAbstractItemModel::layoutChanged) {}
    [[nodiscard]] int total() const {
        return int(reset.size() + inserted.size() + removed.size() + moved.size() + changed.size() + layout.size());
    }
    void clear() {
        for (QSignalSpy* spy : {&reset, &inserted, &removed, &moved, &changed, &layout}) spy->clear();
    }
    QSignalSpy reset, inserted, removed, moved, changed, layout;
};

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
    // A second identical answer makes no row; a changed record updates its own row in place; a gone
    // record takes its row away and a new one makes one.
    void rowsLiveAsLongAsTheirRecords() {
        InboxScreenWorld w;
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        w.serve({taskJson("i1"), taskJson("i2"), taskJson("w", {{"state", "working"}}), doneJson("d")}, {approvalJson("p1")});
        InboxView view(w.needs());
        view.show();
        QTRY_VERIFY(w.account->inbox().inboxLoaded());
        QTRY_COMPARE(view.inboxRows()->keys(), (QStringList{"a:p1", "t:i1", "t:i2"}));
        QCOMPARE(view.todayRows()->keys(), (QStringList{"t:w"}));
        QPointer<QWidget> i1 = view.inboxRows()->row("t:i1");
        QPointer<QWidget> card = view.inboxRows()->rowAs<InboxApprovalRow>("a:p1")->card();
        const qsizetype made = view.rowsMade();

        await(w.account->inbox().load());
        QCOMPARE(view.rowsMade(), made);
        QCOMPARE(view.inboxRows()->row("t:i1"), i1.data());
        QVERIFY(card);

        w.serve({taskJson("i1", {{"title", "Call the roaster"}, {"priority", "high"}}), taskJson("w", {{"state", "working"}}), taskJson("n"),
                 doneJson("d")},
                {approvalJson("p1")});
        await(w.account->inbox().load());
        QCOMPARE(view.inboxRows()->keys(), (QStringList{"a:p1", "t:i1", "t:n"}));
        QCOMPARE(view.inboxRows()->row("t:i1"), i1.data());
        QCOMPARE(view.findChild<QAbstractButton*>("inbox.open.i1")->accessibleName(), QStringLiteral("Call the roaster"));
        QCOMPARE(view.rowsMade(), made + 1);
        QTRY_VERIFY(!view.findChild<QWidget*>("inbox.task.i2"));
    }

    // A row whose record goes while one of its menus shows stays until the menu closes; the menu's
    // actions still reach the Inbox, and nothing is freed twice (the tests run under AddressSanitizer).
    void menuOutlivesARefresh_data() {
        QTest::addColumn<QString>("rowKey");
        QTest::addColumn<QString>("menuName");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("request");
        QTest::newRow("task menu") << "t:t1" << "inbox.taskMenu" << "Delete" << "cancel";
        QTest::newRow("hand-over menu") << "t:t1" << "inbox.handMenu" << "Ledger" << "reassign";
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
        QTRY_VERIFY(view.inboxRows()->row(rowKey));
        QPointer<QWidget> row = view.inboxRows()->row(rowKey);
        if (menuName == QLatin1String("inbox.handMenu")) {
            w.account->inbox().toggleExpanded(rowKey);
            QTRY_VERIFY(view.findChild<QLButton*>("inbox.handTo.t1") && view.findChild<QLButton*>("inbox.handTo.t1")->isVisible());
            view.findChild<QLButton*>("inbox.handTo.t1")->click();
        } else {
            rightClick(row);
        }
        QTRY_VERIFY(openMenu(row, menuName));
        QPointer<QMenu> menu = openMenu(row, menuName);

        // The record goes while the menu shows.
        w.serve({taskJson("t2")}, {});
        await(w.account->inbox().load());
        QVERIFY(!view.inboxRows()->keys().contains(rowKey));
        QVERIFY(row);
        QVERIFY(!row->isVisible());
        QVERIFY(menu && menu->isVisible());

        QAction* chosen = actionNamed(menu, action);
        QVERIFY(chosen);
        chosen->trigger();
        menu->close();
        QTRY_VERIFY(!menu);
        QTRY_VERIFY(!row);
        if (!request.isEmpty()) {
            QTRY_COMPARE(w.service().count("POST", TaskStore::taskPath("t1")), 1);
            QCOMPARE(objectOf(w.service().requests("POST", TaskStore::taskPath("t1")).first().body).value("action").toString(), request);
        } else {
            QTRY_COMPARE(w.service().count("POST", "/api/world/approvals/p1"), 1);
        }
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
        QTRY_VERIFY(view.inboxRows()->row("t:t1"));
        view.startAdding();
        QTRY_VERIFY(view.quickField()->hasFocus());
        QTest::keyClicks(view.quickField(), "Buy");

        // A load landing, a tick committing, a failed save.
        await(w.account->inbox().load());
        QVERIFY(view.quickField()->hasFocus());
        w.service().on("POST", TaskStore::taskPath("t1"), FakeService::Response::json(bytes(taskJson("t1", {{"state", "done"}}))));
        view.findChild<QLIconButton*>("inbox.tick.t1")->click();
        QTRY_COMPARE(w.service().count("POST", TaskStore::taskPath("t1")), 1);
        QTRY_VERIFY(w.account->inbox().checked().isEmpty());
        QVERIFY(view.quickField()->hasFocus());
        QTest::keyClicks(view.quickField(), " milk");
        QCOMPARE(view.quickField()->text(), QStringLiteral("Buy milk"));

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
        QTRY_VERIFY(view.inboxRows()->row("t:t1"));
        view.findChild<QAbstractButton*>("inbox.open.t1")->setFocus();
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
