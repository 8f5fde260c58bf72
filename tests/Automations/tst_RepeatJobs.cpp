/*
 * Drives RepeatJobsStore against a scripted service and checks the rows, the error text and the
 * busy set it holds after each answer. A test scripts an answer for a method and path, awaits
 * load() or sendAction(), then reads the store. The script has to stand before the call that uses
 * it, and later calls build on the rows earlier ones left. The last test needs no store: it parses
 * a job and compares the words of its row.
 */
#include "Quorlith/Automations/RepeatJobsSection.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "tests/Automations/AutomationFixture.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {
const QString list = QStringLiteral("/api/world/saved-jobs");
// Joins ready-made job objects into the body of a list answer. Nothing is checked or escaped, so a
// caller can pass broken jobs on purpose; no jobs at all gives {"jobs":[]}, which is a valid empty
// list.
QByteArray listOf(std::initializer_list<QByteArray> jobs) {
    QByteArray body = R"({"jobs":[)";
    bool first = true;
    for (const QByteArray& job : jobs) {
        if (!first) body += ',';
        body += job;
        first = false;
    }
    return body + "]}";
}
}  // namespace

class TestRepeatJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFailedLoadKeepsTheRowsAndSaysWhy() {
        AutomationFixture f;
        RepeatJobsStore store(f.api);
        // Three loads get three answers in this order: one good row, a job with nothing but its
        // id, then an empty list.
        f.service.onSequence(QStringLiteral("GET"), list,
                             {FakeService::Response::json(listOf({savedJob("a", "Inbox")})),
                              FakeService::Response::json(R"({"jobs":[{"id":"a"}]})"),
                              FakeService::Response::json(listOf({}))});
        QVERIFY(await(store.load()).ok());
        QVERIFY(store.loaded());
        QCOMPARE(store.jobs().size(), 1);
        // ok() is true even though the answer could not be read: the outcome tells that the call
        // ran to its end, and the failure is found in error().
        QVERIFY(await(store.load()).ok());
        QCOMPARE(store.jobs().size(), 1);
        QCOMPARE(store.error(), QStringLiteral("The server sent something unreadable."));
        // An empty list is a good answer, unlike the unreadable one before it, so it clears both
        // the kept row and the error.
        QVERIFY(await(store.load()).ok());
        QVERIFY(store.jobs().isEmpty());
        QCOMPARE(store.error(), std::nullopt);
    }

    void actionsReplaceOrRemoveByIdAndEncodeIt() {
        AutomationFixture f;
        RepeatJobsStore store(f.api);
        // Two rows share the id "a/b" with another between them, which tells replacing one row
        // apart from removing all that match.
        f.service.on(QStringLiteral("GET"), list,
                     FakeService::Response::json(listOf({savedJob("a/b", "One"), savedJob("c", "Two"), savedJob("a/b", "Copy")})));
        QVERIFY(await(store.load()).ok());
        // The slash in the id has to travel as %2F; left bare it would split the id into two path
        // segments.
        const QString path = QStringLiteral("/api/world/saved-jobs/a%2Fb");
        f.service.on(QStringLiteral("POST"), path, FakeService::Response::json(savedJob("a/b", "One", false)));
        QVERIFY(await(store.sendAction(QStringLiteral("a/b"), QStringLiteral("pause"))).ok());
        QCOMPARE(f.body(QStringLiteral("POST"), path), QJsonObject({{QStringLiteral("action"), QStringLiteral("pause")}}));
        QCOMPARE(store.jobs()[0].enabled, false);
        QCOMPARE(store.jobs()[2].enabled, true);  // only the first with the id is replaced
        QVERIFY(store.busy().isEmpty());
        // A delete must be answered with the job too: a 204 with nothing in it counts as failed and the
        // rows stay; an answer that reads as the job removes every row with the id.
        f.service.on(QStringLiteral("POST"), path, FakeService::Response::empty(204));
        // The delete got an answer without a job, so all three rows stay, and busy() must still be
        // emptied or the row would look in use.
        QVERIFY(await(store.sendAction(QStringLiteral("a/b"), QStringLiteral("delete"))).ok());
        QCOMPARE(store.jobs().size(), 3);
        QCOMPARE(store.error(), QStringLiteral("The server sent something unreadable."));
        QVERIFY(store.busy().isEmpty());
        f.service.on(QStringLiteral("POST"), path, FakeService::Response::json(savedJob("a/b", "One")));
        QVERIFY(await(store.sendAction(QStringLiteral("a/b"), QStringLiteral("delete"))).ok());
        // Three rows less the two with the id "a/b" leave "c", and the good answer also takes away
        // the error of the failed delete.
        QCOMPARE(store.jobs().size(), 1);
        QCOMPARE(store.jobs()[0].id, QStringLiteral("c"));
        QCOMPARE(store.error(), std::nullopt);
    }

    void aFailedPauseLeavesTheJobOnAndSaysWhy() {
        AutomationFixture f;
        RepeatJobsStore store(f.api);
        f.service.on(QStringLiteral("GET"), list, FakeService::Response::json(listOf({savedJob("a", "One")})));
        QVERIFY(await(store.load()).ok());
        // The refusal is scripted after the load, so the job is in the store and on when the pause
        // fails.
        f.service.on(QStringLiteral("POST"), QStringLiteral("/api/world/saved-jobs/a"),
                     FakeService::Response::json(R"({"error":"Paused jobs are full."})", 409));
        QVERIFY(await(store.sendAction(QStringLiteral("a"), QStringLiteral("pause"))).ok());
        QCOMPARE(store.jobs()[0].enabled, true);
        QVERIFY(store.error().has_value());
        QVERIFY(store.busy().isEmpty());
    }

    void rowLine_data() {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<QStringList>("items");
        // The next run has a readable time here, yet a paused job shows "Paused" and its last
        // outcome alone.
        QTest::newRow("paused hides next") << savedJob("a", "N", false, R"(,"nextRunAt":"2030-01-01T00:00:00Z","lastStatus":"ok")")
                                           << QStringList{QStringLiteral("Paused"), QStringLiteral("Passed")};
        // "soon" is no date, so the item keeps its word and trailing space with no time after it.
        QTest::newRow("unreadable next") << savedJob("a", "N", true, R"(,"nextRunAt":"soon")")
                                         << QStringList{QStringLiteral("Daily"), QStringLiteral("Next ")};
        QTest::newRow("status words") << savedJob("a", "N", true, R"(,"lastStatus":"waiting_judgment")")
                                      << QStringList{QStringLiteral("Daily"), QStringLiteral("Waiting on the judgment step")};
    }
    void rowLine() {
        QFETCH(QByteArray, job);
        QFETCH(QStringList, items);
        // The current time can be passed in because no expected row holds text that depends on it.
        QCOMPARE(RepeatJobsSection::lineItems(QLSavedJob::fromJson(Json::parse(job)), QDateTime::currentDateTimeUtc()), items);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included after it.
QL_TEST(TestRepeatJobs)
#include "tst_RepeatJobs.moc"
