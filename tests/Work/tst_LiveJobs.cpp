#include "Quorlith/Stores/Work/JobRequests.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/Await.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Step = HomeJobLive::Step;

const QString jobPath = QStringLiteral("/api/world/home-jobs/job-1");

QByteArray record(const char* state, const char* steps = "[]", const char* extra = "") {
    return QStringLiteral(R"({"id":"job-1","kind":"machine.task","title":"Tidy","state":"%1","cursor":0,"steps":%2%3})")
        .arg(QLatin1String(state), QLatin1String(steps), QLatin1String(extra))
        .toUtf8();
}

Step numbered(qint64 n, const char* text = "Read a file", std::optional<QString> status = std::nullopt) {
    Step step;
    step.n = n;
    step.text = QString::fromLatin1(text);
    step.status = std::move(status);
    return step;
}

struct Fixture {
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    ManualClock clock;
    std::unique_ptr<LiveJobs> jobs;
    QObject card;

    explicit Fixture(std::optional<QUrl> base = std::nullopt)
        : jobs(std::make_unique<LiveJobs>(net.api(base.value_or(service.base()), &tokens), clock)) {}
    ~Fixture() {
        jobs.reset();
        net.endOpenRequests();
    }
    // The job's reads: a barrier's request is none of them.
    [[nodiscard]] QStringList reads() const {
        QStringList paths;
        for (const FakeService::Request& request : service.requests())
            if (request.method == QLatin1String("GET") && request.path.startsWith(QLatin1String("/api/"))) paths.append(request.path);
        return paths;
    }
    // Whatever the loop sent before now has reached the service.
    bool quiet() { return requestBarrier(net.network, service); }
    // The loop has taken its answer in and sleeps again (or has ended).
    bool settled(int reads) {
        return waitUntil([&] { return int(this->reads().size()) == reads && clock.nextAlarmDelay() > 0; });
    }
};

}  // namespace

// The followers of running jobs against a local service: the cursor and the merge, following to the
// end, the failures that end the following and the ones that keep the pace, the stop routine, and one
// request for every card that shows a job.
class TestLiveJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void since_data() {
        QTest::addColumn<QList<Step>>("held");
        QTest::addColumn<qint64>("since");
        QTest::newRow("none") << QList<Step>{} << qint64(0);
        QTest::newRow("ends at 1") << QList<Step>{numbered(1)} << qint64(0);
        QTest::newRow("ends at 12") << QList<Step>{numbered(3), numbered(12)} << qint64(11);
    }
    void since() {
        QFETCH(QList<Step>, held);
        QFETCH(qint64, since);
        QCOMPARE(JobMerge::since(held), since);
        QCOMPARE(JobRequests::jobPath(QStringLiteral("a/b?c"), -3), QStringLiteral("/api/world/home-jobs/a%2Fb%3Fc?since=0"));
    }

    void merges() {
        QList<Step> held{numbered(1), numbered(2, "Ran tests", QStringLiteral("running"))};
        // The last step again with a new status replaces it in place; a new number out of order goes in order.
        QVERIFY(JobMerge::mergeSteps(held, {numbered(4), numbered(2, "Ran tests", QStringLiteral("done")), numbered(3)}));
        QCOMPARE(held.size(), 4);
        QCOMPARE(held.at(1).status, std::optional<QString>(QStringLiteral("done")));
        QCOMPARE(held.at(2).n, 3);
        // The same answer again writes nothing.
        QVERIFY(!JobMerge::mergeSteps(held, {numbered(3), numbered(4)}));
        // Two held steps with one number: the later wins.
        QList<Step> twice{numbered(1, "first"), numbered(1, "second")};
        QVERIFY(JobMerge::mergeSteps(twice, {}));
        QCOMPARE(twice.size(), 1);
        QCOMPARE(twice.at(0).text, QStringLiteral("second"));

        const HomeJobLive base = HomeJobLive::fromJson(Json::parse(record("claimed")));
        QVERIFY(JobMerge::takesRecord(std::nullopt, base));
        HomeJobLive other = base;
        other.session = HomeJobLive::Session{QStringLiteral("s1"), {}, {}, {}};
        other.title = QStringLiteral("Another title");
        other.cursor = 9;
        QVERIFY(!JobMerge::takesRecord(base, other));
        other.tasks = QList<HomeJobLive::SubTask>{{1, QStringLiteral("Check"), std::nullopt, std::nullopt}};
        QVERIFY(JobMerge::takesRecord(base, other));
        other = base;
        other.thinking = QStringLiteral("Brewing");
        QVERIFY(JobMerge::takesRecord(base, other));
    }

    void followsToDone() {
        Fixture f;
        f.service.onSequence("GET", jobPath, {FakeService::Response::json(record("claimed", R"([{"n":1,"at":"","text":"Read a"}])")),
                                              FakeService::Response::json(record("claimed", R"([{"n":1,"at":"","text":"Read a"}])")),
                                              FakeService::Response::json(record("claimed", R"([{"n":2,"at":"","text":"Ran b"}])")),
                                              FakeService::Response::json(record("done", R"([{"n":2,"at":"","text":"Ran b","status":"done"}])"))});
        LiveJob* job = f.jobs->job(QStringLiteral("job-1"));
        QSignalSpy changed(job, &LiveJob::changed);
        f.jobs->follow(QStringLiteral("job-1"), &f.card);
        QVERIFY(f.settled(1));
        QCOMPARE(f.clock.nextAlarmDelay(), LiveJobs::pollMs);
        QCOMPARE(changed.count(), 1);
        f.clock.advance(LiveJobs::pollMs);
        QVERIFY(f.settled(2));
        QCOMPARE(changed.count(), 1);  // nothing new: nothing written
        f.clock.advance(LiveJobs::pollMs);
        QVERIFY(f.settled(3));
        f.clock.advance(LiveJobs::pollMs);
        QVERIFY(waitUntil([&] { return !job->waiting(); }));
        QCOMPARE(f.reads(), (QStringList{jobPath + "?since=0", jobPath + "?since=0", jobPath + "?since=0", jobPath + "?since=1"}));
        QCOMPARE(job->steps().size(), 2);
        QCOMPARE(job->steps().at(1).status, std::optional<QString>(QStringLiteral("done")));
        QCOMPARE(job->live()->state, QStringLiteral("done"));
        // A finished job is not asked for again, and no timer waits.
        QCOMPARE(f.clock.nextAlarmDelay(), -1);
        f.clock.advance(10000);
        QVERIFY(f.quiet());
        QCOMPARE(f.reads().size(), 4);
    }

    void endsOnRefusal_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("notices");
        QTest::newRow("gone") << 404 << QByteArray(R"({"error":"No such job."})") << 0;
        QTest::newRow("forbidden") << 403 << QByteArray(R"({"error":"Not yours."})") << 0;
        QTest::newRow("signed out") << 401 << QByteArray("{}") << 1;
        QTest::newRow("unreadable") << 200 << QByteArray(R"({"state":1})") << 0;
    }
    void endsOnRefusal() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, notices);
        Fixture f;
        QSignalSpy posted(&f.net.notices, &Notices::posted);
        f.service.on("GET", jobPath, FakeService::Response::json(body, status));
        LiveJob* job = f.jobs->job(QStringLiteral("job-1"));
        f.jobs->follow(QStringLiteral("job-1"), &f.card);
        QVERIFY(waitUntil([&] { return job->endedBy().has_value(); }));
        QVERIFY(!job->waiting());
        QVERIFY(!job->endedBy()->isEmpty());
        QCOMPARE(f.clock.nextAlarmDelay(), -1);
        f.clock.advance(60000);
        QVERIFY(f.quiet());
        QCOMPARE(f.reads().size(), 1);
        QCOMPARE(int(posted.count()), notices);
    }

    // A job that cannot be reached is asked for again every 1.5 s, for as long as it is followed.
    void keepsItsPaceOnNetworkFailures() {
        Fixture f(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
        LiveJob* job = f.jobs->job(QStringLiteral("job-1"));
        f.jobs->follow(QStringLiteral("job-1"), &f.card);
        QList<qint64> waits;
        for (int i = 0; i < 7; ++i) {
            QVERIFY(waitUntil([&] { return f.clock.nextAlarmDelay() > 0; }));
            waits.append(f.clock.nextAlarmDelay());
            f.clock.advance(waits.last());
        }
        QCOMPARE(waits, (QList<qint64>{1500, 1500, 1500, 1500, 1500, 1500, 1500}));
        QVERIFY(job->waiting());
        QVERIFY(!job->endedBy());
    }

    void stopsThenReadsOnce_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("postStatus");
        QTest::newRow("cancel taken") << "job-1" << 200;
        QTest::newRow("cancel fails") << "job-1" << 500;
        QTest::newRow("no id") << "" << 200;
    }
    void stopsThenReadsOnce() {
        QFETCH(QString, id);
        QFETCH(int, postStatus);
        Fixture f;
        const QString path = QStringLiteral("/api/world/home-jobs/") + id;
        f.service.on("POST", path, FakeService::Response::json("{}", postStatus));
        f.service.on("GET", path, FakeService::Response::json(record("canceled")));
        LiveJob* job = f.jobs->job(id);
        QSignalSpy changed(job, &LiveJob::changed);
        // Nobody follows the job (its card went away): the stop still runs to its end.
        f.jobs->stop(id);
        // Stopping while the cancel is out (with no id nothing is sent, so it is over at once).
        QCOMPARE(job->stopping(), !id.isEmpty());
        QVERIFY(waitUntil([&] { return job->live().has_value(); }));
        QVERIFY(!job->stopping());
        QCOMPARE(f.service.count("POST", path), id.isEmpty() ? 0 : 1);
        if (!id.isEmpty())
            QCOMPARE(f.service.requests("POST", path).first().body, QByteArray(R"({"action":"cancel"})"));
        QCOMPARE(f.reads(), QStringList{path + "?since=0"});
        QCOMPARE(job->live()->state, QStringLiteral("canceled"));
        QVERIFY(!job->waiting());
    }

    void oneRequestForTwoCards() {
        Fixture f;
        f.service.on("GET", jobPath, FakeService::Response::json(record("claimed")));
        QObject second;
        f.jobs->follow(QStringLiteral("job-1"), &f.card);
        f.jobs->follow(QStringLiteral("job-1"), &second);
        QVERIFY(f.settled(1));
        f.clock.advance(LiveJobs::pollMs);
        QVERIFY(f.settled(2));
        QCOMPARE(f.jobs->job(QStringLiteral("job-1"))->followers(), 2);
        // Off screen: the wait that runs ends, and then no request and no timer until a card shows again.
        f.jobs->unfollow(QStringLiteral("job-1"), &f.card);
        f.jobs->unfollow(QStringLiteral("job-1"), &second);
        f.clock.advance(LiveJobs::pollMs);
        QVERIFY(f.quiet());
        QCOMPARE(f.reads().size(), 2);
        QCOMPARE(f.clock.nextAlarmDelay(), -1);
        {
            QObject shortLived;
            f.jobs->follow(QStringLiteral("job-1"), &shortLived);
            QVERIFY(f.settled(3));
        }
        QCOMPARE(f.jobs->job(QStringLiteral("job-1"))->followers(), 0);
    }
};

QL_TEST(TestLiveJobs)
#include "tst_LiveJobs.moc"
