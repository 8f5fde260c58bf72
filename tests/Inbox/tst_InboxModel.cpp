/*
 * Runs the inbox model against a fake service and a clock that the test moves by hand, and checks
 * both what the model holds and which requests went out. Each test builds its own InboxWorld, sets
 * the service's answers, and then starts a load or an action. Answers made with held() stay back
 * until their hold is released, which fixes the moment at which a half-finished load or save is
 * looked at. Clock waits need advance(), while requests and answers need the event loop, so checks
 * on them use the QTRY macros or await.
 */
#include "Quorlith/Service/SnapshotCache.h"
#include "tests/Inbox/InboxWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTest>

namespace {

const QString taskPath(const QString& id) { return TaskStore::taskPath(id); }

}

// Qt Test runs the private slots one by one as separate tests, so a new test is added simply by
// adding a slot here.
class TestInboxModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The answers overlap on purpose: p2 is in both the waiting and the decided answer, and x
    // comes with the waiting ones although it is approved. The model has to sort these out by
    // itself.
    void loadCountsWhatNeedsTheOwner() {
        InboxWorld w;
        QList<QJsonObject> decided;
        // The minute of decidedAt wraps at 60 while createdAt keeps rising: d059 is decided at
        // 00:59 and created on 6 January, d060 is decided at 00:00 and created on 7 January. A
        // list sorted by creation would therefore fail the order check below.
        for (int i = 0; i < 150; ++i)
            decided.append(approvalJson(QStringLiteral("d%1").arg(i, 3, 10, QLatin1Char('0')),
                                        {{"status", "approved"}, {"decidedAt", QStringLiteral("2026-02-01T00:%1:00Z").arg(i % 60, 2, 10, QLatin1Char('0'))},
                                         {"createdAt", QStringLiteral("2026-01-%1T00:00:00Z").arg(1 + i / 10, 2, 10, QLatin1Char('0'))}}));
        decided.append(approvalJson("p2"));
        w.serve({taskJson("t1", {{"state", "needs_you"}}), taskJson("t2")}, {approvalJson("p1"), approvalJson("p2"), approvalJson("x", {{"status", "approved"}})},
                decided);
        QVERIFY(await(w.inbox.load()).ok());
        QVERIFY(w.inbox.inboxLoaded());
        // p1 and p2 stay; x is dropped for its approved status.
        QCOMPARE(w.inbox.approvals().size(), 2);
        // Three is the to-do t1, which is in needs_you, plus the approvals p1 and p2; t2 adds
        // nothing.
        QCOMPARE(w.model.needsYouCount(), 3);
        QCOMPARE(w.inbox.decided().size(), InboxModel::decidedLimit);
        QVERIFY(!w.inbox.decided().contains(Approval::fromJson(approvalJson("p2"))));
        // Neighbours may be equal, as d000, d060 and d120 share one decision time, hence >= and
        // not >.
        for (int i = 1; i < w.inbox.decided().size(); ++i)
            QVERIFY(w.inbox.decided().at(i - 1).decidedAt >= w.inbox.decided().at(i).decidedAt);
    }

    void withoutTasksOnlyApprovalsAreRead() {
        InboxWorld w;
        w.features.record(ServerFeatures::Feature::tasks, false);
        // The service would answer with t1 if asked, so the zero count below shows that load()
        // left the read out. The inbox still has to count as loaded without it.
        w.serve({taskJson("t1")}, {});
        QVERIFY(await(w.inbox.load()).ok());
        QCOMPARE(w.service().count("GET", TaskStore::listPath), 0);
        QVERIFY(w.inbox.inboxLoaded());
        QVERIFY(!w.inbox.tasksOn());
    }

    void bothFailingShowsTheProblem() {
        InboxWorld w;
        w.service().on("GET", TaskStore::listPath, FakeService::Response::json("{}", 500));
        w.service().on("GET", InboxModel::pendingPath, FakeService::Response::json("{}", 500));
        w.service().on("GET", InboxModel::allPath, FakeService::Response::json("{}", 500));
        // load() finishes normally even when all its reads fail; the failure is found in the
        // model's state, not in the result of the await.
        QVERIFY(await(w.inbox.load()).ok());
        QVERIFY(w.inbox.showsProblem());
        QCOMPARE(*w.inbox.approvalsError(), InboxModel::approvalsFailedText);
        // tryAgain() reads again and gives back a text when that fails too; after the good answers
        // set below it gives back none.
        QCOMPARE(*await(w.inbox.tryAgain()).value, InboxModel::stillFailingText);
        w.serve({}, {});
        QVERIFY(!*await(w.inbox.tryAgain()).value);
        QVERIFY(!w.inbox.showsProblem());
    }

    // The three reads go out together: the decided approvals and the tasks are asked while the waiting
    // ones are still on their way, and a failed read of the decided ones keeps those shown.
    void theReadsGoOutTogether() {
        InboxWorld w;
        w.service().on("GET", TaskStore::listPath, FakeService::Response::json(taskList({taskJson("t1")})));
        w.service().on("GET", InboxModel::allPath,
                       FakeService::Response::json(InboxWorld::approvalsOf({approvalJson("d1", {{"status", "approved"}})})));
        const auto waiting = FakeService::hold();
        w.service().on("GET", InboxModel::pendingPath, FakeService::Response::json(InboxWorld::approvalsOf({approvalJson("p1")})).held(waiting));
        auto load = w.inbox.load();
        // Waiting here proves that the pending read is out and stuck. Were the reads made one
        // after another, the decided read expected next would not go out until the release, and
        // its check would time out.
        QTRY_COMPARE(waiting->waiting(), 1);
        QTRY_COMPARE(w.service().count("GET", InboxModel::allPath), 1);
        QCOMPARE(w.service().count("GET", TaskStore::listPath), 1);
        // Two of the reads have gone out, yet the inbox does not count as loaded while the waiting
        // approvals are missing.
        QVERIFY(!w.inbox.inboxLoaded());
        waiting->release();
        QVERIFY(await(std::move(load)).ok());
        QCOMPARE(w.inbox.approvals().first().id, QStringLiteral("p1"));
        QCOMPARE(w.inbox.decided().size(), 1);
        QCOMPARE(w.inbox.decided().first().id, QStringLiteral("d1"));

        // In this second load the decided read fails and the waiting one succeeds with an empty
        // list: p1 goes, d1 stays.
        w.service().on("GET", InboxModel::allPath, FakeService::Response::json("{}", 500));
        w.service().on("GET", InboxModel::pendingPath, FakeService::Response::json(InboxWorld::approvalsOf({})));
        QVERIFY(await(w.inbox.load()).ok());
        QVERIFY(w.inbox.approvals().isEmpty());
        QCOMPARE(w.inbox.decided().size(), 1);
    }

    void theNewestLoadWins() {
        InboxWorld w;
        w.service().on("GET", TaskStore::listPath, FakeService::Response::json(taskList({})));
        w.service().on("GET", InboxModel::allPath, FakeService::Response::json(InboxWorld::approvalsOf({})));
        const auto old = FakeService::hold();
        // Answers are handed out in the order of the requests: the first load gets the held "old",
        // the second gets "new" at once.
        w.service().onSequence("GET", InboxModel::pendingPath,
                               {FakeService::Response::json(InboxWorld::approvalsOf({approvalJson("old")})).held(old),
                                FakeService::Response::json(InboxWorld::approvalsOf({approvalJson("new")}))});
        auto first = w.inbox.load();
        // The first load must have taken the held answer before the second starts, or the two
        // could swap answers.
        QTRY_COMPARE(old->waiting(), 1);
        QVERIFY(await(w.inbox.load()).ok());
        QCOMPARE(w.inbox.approvals().first().id, QStringLiteral("new"));
        old->release();
        // Awaiting the first load lets its late answer be dealt with before the last check;
        // without this the check could pass too early.
        QVERIFY(await(std::move(first)).ok());
        QCOMPARE(w.inbox.approvals().first().id, QStringLiteral("new"));
    }

    void tickWaitsOutTheUndoWindow() {
        InboxWorld w;
        w.serve({taskJson("t1")}, {});
        QVERIFY(await(w.inbox.load()).ok());
        // This one copy is passed for ticks and unticks alike, so what a toggle does depends on
        // what the model has in checked(), not on the value handed in.
        const QLTask task = w.tasks.tasks().first();
        w.service().on("POST", taskPath("t1"), FakeService::Response::json(bytes(taskJson("t1", {{"state", "done"}}))));

        // Tick and untick inside the window: nothing is sent.
        w.inbox.toggleDone(task);
        QVERIFY(w.inbox.checked().contains("t1"));
        w.clock.advance(500);
        w.inbox.toggleDone(task);
        w.clock.advance(2000);
        QCOMPARE(w.service().count("POST", taskPath("t1")), 0);

        // Tick, untick, tick again: each tick waits on its own, and the first wait to end finds the
        // task ticked and sends; the later wait finds it sent and sends nothing more.
        w.inbox.toggleDone(task);
        // Counted from the first tick: untick and second tick come at 1000, nothing is sent at
        // 1400, one request is out by 1600. The second tick's own wait runs out during the later
        // 2000 and adds no request.
        w.clock.advance(1000);
        w.inbox.toggleDone(task);
        w.inbox.toggleDone(task);
        w.clock.advance(400);
        QCOMPARE(w.service().count("POST", taskPath("t1")), 0);
        w.clock.advance(200);  // the first tick's window has ended
        QTRY_COMPARE(w.service().count("POST", taskPath("t1")), 1);
        QTRY_VERIFY(w.inbox.checked().isEmpty());
        w.clock.advance(2000);
        QCOMPARE(w.service().count("POST", taskPath("t1")), 1);
        QCOMPARE(w.tasks.tasks().first().state, QStringLiteral("done"));
        QCOMPARE(w.inbox.successes(), 3);  // one for each tick, none for an untick
    }

    // No launch snapshot of the waiting approvals is kept, so none is read: a file left under that
    // name (another account's, an old version's) never paints before the service answers.
    void noSnapshotBeforeTheAnswer() {
        InboxWorld w;
        // The file lies exactly where the cache would look for the pending path, and it must be
        // there before load() starts.
        QFile left(SnapshotCache::filePath(InboxModel::pendingPath));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(InboxWorld::approvalsOf({approvalJson("stale")}));
        left.close();
        w.serve({}, {approvalJson("live")});
        const auto live = FakeService::hold();
        // Replaces the pending answer that serve() set with a held one, so there is a moment with
        // the request out and no answer in which the list can be seen to be empty.
        w.service().on("GET", InboxModel::pendingPath, FakeService::Response::json(InboxWorld::approvalsOf({approvalJson("live")})).held(live));
        QCoro::Task<> loading = w.inbox.load();
        QTRY_COMPARE(live->waiting(), 1);
        QVERIFY(w.inbox.approvals().isEmpty());
        live->release();
        QVERIFY(await(std::move(loading)).ok());
        QCOMPARE(w.inbox.approvals().size(), 1);
        QCOMPARE(w.inbox.approvals().first().id, QStringLiteral("live"));
    }

    void refusedTickUnticksAndSays() {
        InboxWorld w;
        w.serve({taskJson("t1")}, {});
        QVERIFY(await(w.inbox.load()).ok());
        w.service().on("POST", taskPath("t1"), FakeService::Response::json(R"({"error":"The repair is not signed off yet."})", 409));
        w.inbox.toggleDone(w.tasks.tasks().first());
        // 1500 is enough to end the undo window, which the test above places between 1400 and
        // 1600.
        w.clock.advance(1500);
        QTRY_VERIFY(w.inbox.checked().isEmpty());
        // The service's own words are shown, and the to-do keeps its open state since the refusal
        // changed nothing.
        QCOMPARE(*w.inbox.addProblem(), QStringLiteral("The repair is not signed off yet."));
        QCOMPARE(w.tasks.tasks().first().state, QStringLiteral("open"));
    }

    void failedHandOverAndDeleteSay() {
        InboxWorld w;
        w.serve({taskJson("t1")}, {});
        QVERIFY(await(w.inbox.load()).ok());
        const QLTask task = w.tasks.tasks().first();
        w.service().on("POST", taskPath("t1"), FakeService::Response::json(R"({"error":"That bot is on holiday."})", 409));
        w.inbox.handTo(task, "b1");
        // On the row, not under the quick line (usually closed).
        QTRY_COMPARE(w.inbox.rowProblem("t:t1").value_or(QString()), QStringLiteral("That bot is on holiday."));
        QVERIFY(!w.inbox.addProblem());
        QCOMPARE(objectOf(w.service().requests("POST", taskPath("t1")).first().body), (QJsonObject{{"action", "reassign"}, {"assigneeId", "b1"}}));

        w.service().on("POST", taskPath("t1"), FakeService::Response::json(R"({"error":"This one cannot go yet."})", 409));
        // Counted before the delete, because a refused delete reads the list again. The reason has
        // to outlast that read, so the row is checked after it.
        const int loads = w.service().count("GET", TaskStore::listPath);
        w.inbox.deleteTask(task);
        QTRY_COMPARE(w.service().count("GET", TaskStore::listPath), loads + 1);
        QCOMPARE(w.inbox.rowProblem("t:t1").value_or(QString()), QStringLiteral("This one cannot go yet."));
        QVERIFY(!w.inbox.addProblem());
        // Deleting is sent as the action "cancel" on the to-do's own path.
        QCOMPARE(objectOf(w.service().requests("POST", taskPath("t1")).last().body), (QJsonObject{{"action", "cancel"}}));
    }

    // Each submit sends its own task: a second submit while the first waits sends a second one.
    void quickSaveSendsEverySubmit() {
        InboxWorld w;
        // The bots have to be known before the words are read, since "Ledger" becomes the assignee
        // b1.
        w.setBots({{"b1", "Ledger"}});
        w.serve({}, {});
        QVERIFY(await(w.inbox.load()).ok());
        const auto saving = FakeService::hold();
        w.service().on("POST", TaskStore::listPath, FakeService::Response::json(bytes(taskJson("t9", {{"assigneeId", "b1"}}))).held(saving));
        w.inbox.setAdding(true);
        w.inbox.setNewWords("Have Ledger call the supplier 2026-03-05 at 3pm");
        w.inbox.saveQuickTask();
        QVERIFY(w.inbox.saving());
        QTRY_COMPARE(saving->waiting(), 1);
        // The words are still in the line while the first save waits, so this submit sends the
        // same to-do again. Both bodies are compared below: name, date and time are gone from the
        // title, and the time is not sent.
        w.inbox.saveQuickTask();
        QTRY_COMPARE(saving->waiting(), 2);  // the second goes while the first waits
        QVERIFY(w.inbox.saving());
        saving->release();
        QTRY_VERIFY(!w.inbox.saving());
        QCOMPARE(w.service().count("POST", TaskStore::listPath), 2);
        for (const FakeService::Request& sent : w.service().requests("POST", TaskStore::listPath))
            QCOMPARE(objectOf(sent.body),
                     (QJsonObject{{"title", "call the supplier"}, {"notes", ""}, {"due", "2026-03-05"}, {"priority", "normal"}, {"assigneeId", "b1"}}));
        // A save that succeeds empties the line but leaves it open for the next to-do.
        QVERIFY(w.inbox.newWords().isEmpty());
        QVERIFY(w.inbox.adding());
        QCOMPARE(w.inbox.successes(), 2);
        QVERIFY(!w.tasks.tasks().isEmpty());

        w.service().on("POST", TaskStore::listPath, FakeService::Response::json(R"({"error":"The list is full for today."})", 409));
        w.inbox.setNewWords("Buy milk");
        w.inbox.saveQuickTask();
        QTRY_COMPARE(w.inbox.addProblem().value_or(QString()), QStringLiteral("Not saved. The list is full for today."));
        // After a refusal the words stay, so they can be sent again.
        QCOMPARE(w.inbox.newWords(), QStringLiteral("Buy milk"));

        // Words that leave no title close the line and send nothing.
        const int sent = w.service().count("POST", TaskStore::listPath);
        // The name and the day are both taken out as assignee and date, which leaves an empty
        // title.
        w.inbox.setNewWords("@Ledger tomorrow");
        w.inbox.saveQuickTask();
        QVERIFY(!w.inbox.adding());
        QCOMPARE(w.service().count("POST", TaskStore::listPath), sent);
    }

    void finishedCardReloadsAfterAWhile() {
        InboxWorld w;
        w.serve({}, {approvalJson("p1")});
        QVERIFY(await(w.inbox.load()).ok());
        const int reads = w.service().count("GET", InboxModel::pendingPath);
        w.inbox.reloadApprovalsSoon();
        // The reload is due after more than 1700 and by 1800 on the test clock; the two steps
        // check both sides of that.
        w.clock.advance(1700);
        QCOMPARE(w.service().count("GET", InboxModel::pendingPath), reads);
        w.clock.advance(100);
        QTRY_COMPARE(w.service().count("GET", InboxModel::pendingPath), reads + 1);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
QL_TEST(TestInboxModel)
#include "tst_InboxModel.moc"
