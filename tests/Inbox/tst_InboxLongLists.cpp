#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Inbox/InboxLists.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Inbox/InboxApprovalRow.h"
#include "Quorlith/Inbox/InboxDoneView.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/Inbox/DoneStore.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"
#include "tests/support/Waits.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>

namespace {

QList<QJsonObject> waiting(int count) {
    QList<QJsonObject> list;
    for (int i = 0; i < count; ++i)
        list.append(approvalJson(QStringLiteral("p%1").arg(i), {{"title", QStringLiteral("%1 invoice %2").arg(i % 2 ? "Pay" : "File").arg(i)},
                                                               {"createdAt", QStringLiteral("2026-03-01T09:%1:00Z").arg(59 - i % 60, 2, 10, QLatin1Char('0'))}}));
    return list;
}

}  // namespace

class TestInboxLongLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each task lands in its one section, in the tasks' order (upcoming by due day), the search
    // narrows every section but the logbook, and a bot's tasks and count include the one whose due
    // text is not a day (it shows in no section).
    void tasksGoToTheirSections() {
        const QDate today(2026, 3, 10);
        const QList<QLTask> tasks{
            taskOf("inbox", {{"title", "Call the roaster"}}),
            taskOf("needs", {{"state", "needs_you"}, {"title", "Call the bank"}, {"assigneeId", "finance"}}),
            taskOf("working", {{"state", "working"}, {"assigneeId", "finance"}}),
            taskOf("later", {{"due", "2026-03-14"}, {"title", "Call later"}}),
            taskOf("soon", {{"due", "2026-03-11"}}),
            taskOf("overdue", {{"due", "2026-03-01"}, {"title", "Call overdue"}}),
            taskOf("anytime", {{"assigneeId", "research"}, {"title", "Call anyone"}}),
            taskOf("odd due", {{"due", "someday"}, {"assigneeId", "finance"}, {"title", "Call someday"}}),
            taskOf("done", {{"state", "done"}, {"assigneeId", "finance"}}),
            taskOf("gone", {{"state", "canceled"}, {"assigneeId", "finance"}}),
        };
        const auto ids = [](const QList<QLTask>& list) {
            QStringList out;
            for (const QLTask& task : list) out << task.id;
            return out;
        };
        InboxLists all = InboxLists::derive(tasks, {}, QString(), today);
        QCOMPARE(ids(all.inboxTasks), QStringList({"inbox"}));
        QCOMPARE(ids(all.needsYouTasks), QStringList({"needs"}));
        QCOMPARE(ids(all.todayTasks), QStringList({"working", "overdue"}));
        QCOMPARE(ids(all.upcomingTasks), QStringList({"soon", "later"}));
        QCOMPARE(ids(all.anytimeTasks), QStringList({"anytime"}));
        QCOMPARE(ids(all.logbookTasks), QStringList({"done"}));
        QCOMPARE(all.activeCount, 8);
        QCOMPARE(ids(all.botTasks("finance")), QStringList({"needs", "working", "odd due"}));
        QCOMPARE(all.botTaskCount("finance"), 3);
        QCOMPARE(all.botTaskCount("nobody"), 0);

        const InboxLists called = InboxLists::derive(tasks, {}, QStringLiteral("call"), today);
        QCOMPARE(ids(called.inboxTasks), QStringList({"inbox"}));
        QCOMPARE(ids(called.todayTasks), QStringList({"overdue"}));
        QCOMPARE(ids(called.upcomingTasks), QStringList({"later"}));
        QCOMPARE(ids(called.logbookTasks), QStringList({"done"}));
        QCOMPARE(called.activeCount, 6);
        QCOMPARE(ids(called.botTasks("finance")), QStringList({"needs", "odd due"}));
        QCOMPARE(called.botTaskCount("finance"), 2);
    }

    // The search hides the cards without its words and shows them again as they were: the same
    // cards, never made again, whatever was typed.
    void searchHidesCardsAndShowsThemAgain() {
        InboxScreenWorld w;
        w.serve({}, waiting(4));
        InboxView view(w.needs());
        view.resize(800, 900);
        view.show();
        QTRY_VERIFY(view.inboxRows()->row("a:p0") && view.inboxRows()->row("a:p3"));
        QPointer<InboxApprovalRow> filed = view.inboxRows()->rowAs<InboxApprovalRow>("a:p0");
        QPointer<ApprovalCardView> card = filed->card();
        const qsizetype made = view.rowsMade();

        for (const QString& typed : {QStringLiteral("p"), QStringLiteral("pa"), QStringLiteral("pay")}) {
            QTest::keyClick(view.searchField(), typed.back().toLatin1());
            QCOMPARE(view.searchField()->text(), typed);
        }
        QTRY_VERIFY(!filed->isVisible());
        QVERIFY(filed);
        QCOMPARE(view.inboxRows()->shownKeys(), (QStringList{"a:p1", "a:p3"}));
        QVERIFY(view.inboxRows()->row("a:p1")->isVisible());

        view.searchField()->clear();
        QTRY_VERIFY(filed && filed->isVisible());
        QCOMPARE(filed->card(), card.data());
        QCOMPARE(view.inboxRows()->shownKeys().size(), 4);
        QCOMPARE(view.rowsMade(), made);
    }

    // Two hundred waiting approvals make the cards of a screenful or two; a screen reader still
    // finds every one of them by name.
    void manyApprovalsMakeFewCards() {
        InboxScreenWorld w;
        w.serve({}, waiting(200));
        InboxView view(w.needs());
        view.resize(1000, 820);
        view.show();
        QTRY_COMPARE(view.inboxRows()->count(), 200);
        QTRY_VERIFY(view.inboxRows()->row("a:p0"));
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        QVERIFY2(view.inboxRows()->madeCount() < 30, qPrintable(QString::number(view.inboxRows()->madeCount())));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.inboxRows());
        QCOMPARE(list->childCount(), 200);
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i) names << list->child(i)->text(QAccessible::Name);
        QVERIFY(names.contains(QStringLiteral("Pay invoice 199")));
        QVERIFY(names.contains(QStringLiteral("File invoice 0")));
    }

    // A long Done list makes the rows near the view, under their days' titles.
    void longDoneListMakesFewRows() {
        InboxScreenWorld w;
        QJsonArray items;
        for (int i = 0; i < 400; ++i)
            items.append(approvalJson(QStringLiteral("s%1").arg(i),
                                      {{"status", "approved"}, {"decidedAt", QDateTime::currentDateTimeUtc().addSecs(-3600 * i).toString(Qt::ISODate)}}));
        w.service().on("GET", DoneStore::settledPath(std::nullopt),
                       FakeService::Response::json(bytes(QJsonObject{{"items", items}, {"page", QJsonObject{{"limit", 400}}}})));
        InboxDoneView done(w.window->kit(), w.account->model(), w.account->approvals(), w.account->clock(), w.account->api(), {});
        done.resize(700, 800);
        done.show();
        QTRY_VERIFY(done.findChild<QWidget*>("done.row.s0"));
        QTRY_VERIFY(done.rows()->count() > 400);
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        QVERIFY2(done.rowsMade() > 0 && done.rowsMade() < 60, qPrintable(QString::number(done.rowsMade())));
        QVERIFY(!done.findChild<QWidget*>("done.row.s399"));
        QVERIFY(done.rows()->row("day:Today"));
    }

    // A card far down a long list, opened from another screen, is made where it stands and brought to
    // the middle of the view, however the cards between find their heights on the way.
    void farCardOpenedElsewhereIsBroughtToTheMiddle() {
        InboxScreenWorld w;
        w.serve({}, waiting(200));
        InboxView view(w.needs());
        view.resize(1000, 820);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.inboxRows()->row("a:p0"));
        QVERIFY(!view.inboxRows()->row("a:p150"));
        w.window->router().setOpenApproval(QStringLiteral("p150"));
        QTRY_VERIFY(view.inboxRows()->row("a:p150"));
        const QWidget* port = view.findChild<QScrollArea*>("inbox.scroll")->viewport();
        const auto centre = [&] {
            const QWidget* row = view.inboxRows()->row("a:p150");
            return row ? row->mapTo(port, QPoint(0, row->height() / 2)).y() : -1;
        };
        QTRY_VERIFY2(std::abs(centre() - port->height() / 2) < 40, qPrintable(QString::number(centre())));
    }

    // Thousands of to-dos are sorted into their sections off the window's thread: a sorting that newer
    // words replaced, or words taken back before it came, never lands over the lists shown.
    void aReplacedSortingNeverLands() {
        InboxScreenWorld w;
        QList<QJsonObject> tasks;
        for (int i = 0; i < 1500; ++i) tasks.append(taskJson(QStringLiteral("t%1").arg(i)));
        w.serve(tasks, {});
        InboxView view(w.needs());
        view.resize(1000, 820);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.inboxTasks()->ids().size(), 1500);
        // Every sorting under way has ended and its answer has been taken.
        const auto landed = [] {
            const bool done = QThreadPool::globalInstance()->waitForDone(QLTest::waitMs);
            QCoreApplication::processEvents();
            return done;
        };
        // Typed and taken back before any sorting came: the screen stays as it was.
        for (const char* words : {"1", "12", "1", ""}) view.searchField()->setText(QString::fromLatin1(words));
        QVERIFY(landed());
        QCOMPARE(view.inboxTasks()->ids().size(), 1500);
        QCOMPARE(view.lists().activeCount, 1500);
        // Of words typed one after another, the last one's sorting shows ("12": t12, t112, t120-t129,
        // t212 ... and t1200-t1299).
        for (const char* words : {"1", "12"}) view.searchField()->setText(QString::fromLatin1(words));
        QTRY_VERIFY(view.lists().activeCount != 1500);
        QVERIFY(landed());
        qsizetype twelve = 0;
        for (int i = 0; i < 1500; ++i) twelve += QString::number(i).contains(QLatin1String("12"));
        QCOMPARE(view.lists().activeCount, twelve);
        QCOMPARE(view.inboxTasks()->ids().size(), twelve);
    }

    // With thousands of to-dos and hundreds of cards, the first fill shows as it is, and only rows that
    // come in view of the page arrive or glide: one added far below the view shows without a motion, one
    // added at the top fades in as the cards in view under it glide down.
    void onlyRowsInViewArrive() {
        InboxScreenWorld w;
        QList<QJsonObject> tasks;
        for (int i = 0; i < 2000; ++i) tasks.append(taskJson(QStringLiteral("t%1").arg(i)));
        QList<QJsonObject> cards = waiting(200);
        w.serve(tasks, cards);
        InboxView view(w.needs());
        view.resize(1000, 820);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.inboxTasks()->ids().size(), 2000);
        QTRY_VERIFY(view.inboxRows()->row("a:p0"));
        auto* arrival = view.inboxTasks()->findChild<QWidget*>("inbox.motion.arrival");
        QVERIFY(!QLTransition::lastRun(arrival));

        tasks.append(taskJson(QStringLiteral("below")));
        cards.append(approvalJson(QStringLiteral("later"), {{"createdAt", "2020-01-01T09:00:00Z"}}));
        w.serve(tasks, cards);
        await(w.account->inbox().load());
        QTRY_VERIFY(view.inboxTasks()->indexOf("below").isValid());
        QTRY_COMPARE(view.inboxRows()->count(), 201);
        QVERIFY(!view.inboxRows()->row("a:later"));
        QVERIFY(!QLTransition::lastRun(arrival));

        cards.prepend(approvalJson(QStringLiteral("first"), {{"createdAt", "2030-01-01T09:00:00Z"}}));
        w.serve(tasks, cards);
        await(w.account->inbox().load());
        QTRY_VERIFY(view.inboxRows()->row("a:first"));
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(view.inboxRows()->row("a:first"));
        QVERIFY(run && run->transition == QLTransition::Transition::arrival && !run->atOnce);
        // Of the cards that stay, those in view glide down; those made beyond the view take their places.
        const QWidget* port = view.findChild<QScrollArea*>("inbox.scroll")->viewport();
        const int viewBottom = view.inboxRows()->mapFrom(port, QPoint(0, port->height())).y();
        QStringList glided;
        QStringList stood;
        for (QWidget* row : view.inboxRows()->madeRows()) {
            if (row->objectName() == QLatin1String("inbox.approval.first")) continue;
            const std::optional<QLTransition::Run> moved = QLTransition::lastRun(row);
            if (moved && moved->transition == QLTransition::Transition::glide) {
                glided << row->objectName();
                continue;
            }
            stood << row->objectName();
            QVERIFY2(row->y() >= viewBottom, qPrintable(row->objectName()));
        }
        QVERIFY2(!glided.isEmpty() && !stood.isEmpty(), qPrintable(glided.join(u' ') + QStringLiteral(" / ") + stood.join(u' ')));

        // A to-do that comes first moves every to-do, all of them far below the view: none glides.
        tasks.prepend(taskJson(QStringLiteral("above")));
        w.serve(tasks, cards);
        await(w.account->inbox().load());
        QTRY_VERIFY(view.inboxTasks()->indexOf("above").isValid());
        QVERIFY(view.inboxTasks()->glided().isEmpty());
        QVERIFY(!QLTransition::lastRun(view.inboxTasks()->findChild<QWidget*>("inbox.motion.glide")));

        // A keystroke of a search moves only what is in view: the cards stay made near the view only,
        // and of the hundreds of to-dos it keeps, a screenful at most glides.
        QTest::keyClick(view.searchField(), Qt::Key_T);
        QTest::keyClick(view.searchField(), Qt::Key_1);
        QTRY_COMPARE(view.inboxTasks()->ids().size(), 1111);
        QVERIFY2(view.inboxRows()->madeRows().size() < 30, qPrintable(QString::number(view.inboxRows()->madeRows().size())));
        QVERIFY2(view.inboxTasks()->glided().size() < 40, qPrintable(QString::number(view.inboxTasks()->glided().size())));
    }
};

QL_TEST(TestInboxLongLists)
#include "tst_InboxLongLists.moc"
