/*
 * Starts jobs by asking in the main chat and follows their records by polling until they reach an
 * expected state. askForJob() turns words into a job id, and record() reads that job, leaving out
 * steps up to a given number. The tests then check the decoded steps, the end states and how the
 * job's actions are answered in each state. Past runs are read by fixed ids instead. Each test has
 * a session of its own, and the polling loops give up after QLTest::waitMs.
 */
#include "Quorlith/Wire/JobRecords.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

// The stand-in's live job records: a played job followed to its end through "?since=", the failed
// audit's error, cancel and retry, and a job the admin removed.
class TestJobRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    // Asks in the main chat; the reply's job id once the reply names one.
    QString askForJob(const QString& words, const QString& turnId) {
        // The POST answers with the reply's id before the job id is needed; the loop below uses it
        // to find that reply again.
        const QString replyId = client->send("POST", QStringLiteral("/api/world/ask/thread"), token, turn(words, turnId))
                                    .json().value(QStringLiteral("assistantMessage")).toObject().value(QStringLiteral("id")).toString();
        QString jobId;
        // Each round reads the whole thread and takes the job id only from the message with the
        // reply's id, so another message's job is never picked up. If the time runs out, the
        // result is an empty string.
        waitUntil([&] {
            const QJsonArray messages = client->send("GET", QStringLiteral("/api/world/ask/thread?since=0"), token)
                                            .json().value(QStringLiteral("messages")).toArray();
            for (const QJsonValue& message : messages)
                if (message.toObject().value(QStringLiteral("id")).toString() == replyId)
                    jobId = message.toObject().value(QStringLiteral("jobId")).toString();
            return !jobId.isEmpty();
        }, QLTest::waitMs);
        return jobId;
    }
    // With since 0 every step comes back, as step numbers start above 0.
    QJsonObject record(const QString& jobId, int since) {
        return client->send("GET", QStringLiteral("/api/world/home-jobs/%1?since=%2").arg(jobId).arg(since), token).json();
    }

private Q_SLOTS:
    void init() {
        const QString failed = open({QStringLiteral("--pace"), QStringLiteral("0.05")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void playsATidyJobToItsEnd() {
        const QString jobId = askForJob(QStringLiteral("Please tidy the menu files"), QStringLiteral("tidy-1"));
        QVERIFY(!jobId.isEmpty());
        QJsonObject live;
        // The lambda overwrites live in each round, so after success it holds the very record that
        // was seen as done, and that one is decoded below.
        QVERIFY(waitUntil([&] {
            live = record(jobId, 0);
            return live.value("state").toString() == QLatin1String("done");
        }, QLTest::waitMs));
        // The client's own decoder takes the record.
        const HomeJobLive job = HomeJobLive::fromJson(live);
        QCOMPARE(job.title, QStringLiteral("Tidy the menu files"));
        QSet<QString> kinds;
        qint64 last = 0;
        for (const HomeJobLive::Step& step : job.steps) {
            // A step without a kind is entered as "(none)", which the list below asks for too, so
            // at least one such step must occur.
            kinds.insert(step.kind.value_or(QStringLiteral("(none)")));
            // Starting from 0, each number must be greater than the one before: 1, 2, 4 would
            // pass, while 1, 2, 2 would fail.
            QVERIFY(step.n > last);
            last = step.n;
        }
        // Other kinds may occur as well; a missing one is named in the failure message.
        for (const char* kind : {"think", "read", "search", "edit", "bash", "mcp", "computer", "(none)"})
            QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
        QVERIFY(job.session && job.session->id && job.session->folder);
        QCOMPARE(job.tasks->size(), 1);
        bool bigOutput = false;
        bool child = false;
        for (const HomeJobLive::Step& step : job.steps) {
            // One step's output must reach a size of at least 25 * 1024 = 25600.
            bigOutput = bigOutput || (step.output && step.output->size() >= 25 * 1024);
            // At least one step must name step 1 as its parent.
            child = child || step.parent == 1;
        }
        QVERIFY(bigOutput);
        QVERIFY(child);
        // "since" leaves out the steps up to its number.
        const QJsonArray newer = record(jobId, int(last) - 1).value("steps").toArray();
        QCOMPARE(newer.size(), 1);
        QCOMPARE(newer.at(0).toObject().value("n").toInt(), last);
        // A finished job cannot be retried and answers 409, unlike the canceled job in
        // cancelsRetriesAndForgets().
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/home-jobs/") + jobId, token, QJsonObject{{"action", "retry"}}).status, 409);
    }

    void anAuditFailsWithItsOwnError() {
        const QString jobId = askForJob(QStringLiteral("Run the audit"), QStringLiteral("audit-1"));
        QJsonObject live;
        QVERIFY(waitUntil([&] {
            live = record(jobId, 0);
            return live.value("state").toString() == QLatin1String("failed");
        }, QLTest::waitMs));
        // live is the record that ended the wait, so the error is read together with the failed
        // state.
        QVERIFY(live.value("error").toString().contains(QStringLiteral("permission denied")));
    }

    // The ops list's failed runs that ended before the stand-in started read back as they ended.
    void theListsPastFailedRunsHaveRecords() {
        for (const char* id : {"job-t10", "job-sync-1"}) {
            const HomeJobLive run = HomeJobLive::fromJson(record(QLatin1String(id), 0));
            QCOMPARE(run.state, QStringLiteral("failed"));
            QVERIFY(run.error && !run.error->isEmpty());
            QCOMPARE(run.steps.size(), 2);
            // Both steps have numbers up to 2, so since=2 leaves none, while the run itself is
            // still found.
            QCOMPARE(HomeJobLive::fromJson(record(QLatin1String(id), 2)).steps.size(), 0);
        }
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/home-jobs/job-none"), token).status, 404);
    }

    void cancelsRetriesAndForgets() {
        const QString jobId = askForJob(QStringLiteral("Tidy up please"), QStringLiteral("tidy-2"));
        // The job is read as soon as the reply names it, while it is still only claimed. It moves
        // on by itself, so slow steps must not come between asking and this check.
        QCOMPARE(record(jobId, 0).value("state").toString(), QStringLiteral("claimed"));
        const Answer cancel = client->send("POST", QStringLiteral("/api/world/home-jobs/") + jobId, token, QJsonObject{{"action", "cancel"}});
        QCOMPARE(cancel.status, 200);
        QCOMPARE(record(jobId, 0).value("state").toString(), QStringLiteral("canceled"));
        // An unknown action gets 400 and the job stays canceled.
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/home-jobs/") + jobId, token, QJsonObject{{"action", "pause"}}).status, 400);
        // A retry of a canceled job puts the same id back to claimed, without a new ask in the
        // chat.
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/home-jobs/") + jobId, token, QJsonObject{{"action", "retry"}}).status, 200);
        QCOMPARE(record(jobId, 0).value("state").toString(), QStringLiteral("claimed"));

        // The user's token does not open the admin route and gets 403; the admin key alone,
        // without a token, does.
        QCOMPARE(client->send("DELETE", QStringLiteral("/standin/jobs/") + jobId, token).status, 403);
        QCOMPARE(client->send("DELETE", QStringLiteral("/standin/jobs/") + jobId, {}, std::nullopt, {{"x-standin-key", adminKey}}).status, 200);
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/home-jobs/%1?since=0").arg(jobId), token).status, 404);
        // The id is unknown, yet the answer is 401 and not 404: the missing token decides before
        // the job is looked up.
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/home-jobs/job-none?since=0"), {}).status, 401);
    }
};

QL_TEST(TestJobRoutes)
#include "tst_JobRoutes.moc"
