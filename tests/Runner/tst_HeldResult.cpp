#include "Quorlith/Runner/MacRunner.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using RunnerTest::home;
using RunnerTest::jsonOf;

namespace {

const QString claimPath = QStringLiteral("/api/home-base/jobs/claim");
const QString jobPath = QStringLiteral("/api/home-base/jobs/job-1");

}

// A finished result the disk will not keep still reaches the service, and nothing new is claimed
// before it has.
class TestHeldResult : public QObject, RunnerRig {
    Q_OBJECT

    MacRunner::Config config() const { return MacRunner::Config{service->base(), QStringLiteral("Studio"), QStringLiteral("qlm_t"), {}}; }

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void aResultTheDiskRefusesIsStillDelivered() {
        // The outbox's folder can be neither made nor written: its parent is a plain file (a folder
        // made read-only would not do here, as the tests may run as root).
        QFile blocker(home(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        world->outboxFolder = home(QStringLiteral("blocked/runner"));
        remakeRunner();
        QSignalSpy problem(runner.get(), &MacRunner::resultProblemChanged);

        service->onSequence("POST", jobPath,
                            {FakeService::Response::json(R"({"error":"down"})", 503), FakeService::Response::json(R"({"error":"down"})", 503),
                             FakeService::Response::json(R"({"ok":true})")});
        const QJsonObject job{{"id", "job-1"}, {"kind", "machine.task"}, {"title", "Tidy"}, {"prompt", "Tidy."}, {"engine", "tool:x"}};
        service->onSequence("POST", claimPath,
                            {FakeService::Response::json(QJsonDocument(QJsonObject{{"jobs", QJsonArray{job}}}).toJson()),
                             FakeService::Response::json(R"({"jobs":[]})")});
        runner->start(config());
        QVERIFY(waitUntil([&] { return service->count("POST", jobPath) == 2; }));
        QVERIFY(waitUntil([&] { return clock->requested().contains(2.0); }));
        QCOMPARE(runner->resultProblem(), std::optional<QString>(MacRunner::unsavedResultText));
        QCOMPARE(problem.count(), 1);
        QVERIFY(!QFile::exists(world->unsentPath(config())));
        QCOMPARE(service->count("POST", claimPath), 1);  // no new work while the result waits

        clock->advance(2000);
        QVERIFY(waitUntil([&] { return service->count("POST", jobPath) == 3; }));
        QVERIFY(waitUntil([&] { return !runner->resultProblem(); }));
        QCOMPARE(problem.count(), 2);
        const QList<FakeService::Request> sent = service->requests("POST", jobPath);
        QCOMPARE(sent.last().body, sent.first().body);
        QCOMPARE(jsonOf(sent.last().body).value("ok"), QJsonValue(false));
        QVERIFY(waitUntil([&] { return service->count("POST", claimPath) > 1; }));
        QVERIFY(!world->preferences.contains(QStringLiteral("ql.mac.inflight-job")));
    }
};

QL_TEST(TestHeldResult)
#include "tst_HeldResult.moc"
