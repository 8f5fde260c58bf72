#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/MacRunner.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

const QString heartbeat = QStringLiteral("/api/home-base/heartbeat");
const QString claim = QStringLiteral("/api/home-base/jobs/claim");
const QString localModels = QStringLiteral("/api/home-base/local-models");

// The sleeps of the claim loop: everything but the heartbeat's minute and the report's five minutes.
QList<double> claimWaits(const ManualClock& clock) {
    QList<double> waits;
    for (double seconds : clock.requested())
        if (seconds < 60) waits << seconds;
    return waits;
}

}

class TestMacRunner : public QObject, RunnerRig {
    Q_OBJECT
private:

    MacRunner::Config config(const QString& token = QStringLiteral("qlm_token")) const {
        return MacRunner::Config{service->base(), QStringLiteral("Studio"), token, {}};
    }
    QList<MacRunner::Phase::Kind> kinds() const {
        QList<MacRunner::Phase::Kind> made;
        for (const auto& phase : phases) made << phase.kind;
        return made;
    }

private Q_SLOTS:
    void init() {
        setUp();
    }
    void cleanup() { tearDown(); }

    void heartbeatSaysWhoIsHereAndGoesOnline() {
        runner->start(config());
        QCOMPARE(kinds(), QList<MacRunner::Phase::Kind>{MacRunner::Phase::Kind::connecting});
        QVERIFY(waitUntil([&] { return kinds().contains(MacRunner::Phase::Kind::online); }));
        const FakeService::Request sent = service->requests("POST", heartbeat).first();
        QCOMPARE(sent.header("Authorization"), QStringLiteral("Bearer qlm_token"));
        QCOMPARE(sent.header("Content-Type"), QStringLiteral("application/json"));
        QVERIFY(!sent.hasHeader("x-quorlith-business"));
        QVERIFY(!sent.hasHeader("X-QL-Cards"));
        const QJsonObject body = RunnerTest::jsonOf(sent.body);
        QCOMPARE(body, (QJsonObject{{"name", "Studio"},
                                    {"runner", "quorlith-mac 0"},
                                    {"stoppedSeen", false},
                                    {"platform", "mac"},
                                    {"runnerVersion", "0+read"},
                                    {"engines", QJsonArray()}}));
        // The local-models report went out at the start too, with both servers "not installed".
        QVERIFY(waitUntil([&] { return service->count("POST", localModels) == 1; }));
        QCOMPARE(RunnerTest::jsonOf(service->requests("POST", localModels).first().body).value("notes").toArray().size(), 2);
        QVERIFY(waitUntil([&] { return clock->requested().contains(300.0); }));

        // The next heartbeat comes a minute after the first one ended.
        const int beats = service->count("POST", heartbeat);
        clock->advance(59000);
        QVERIFY(waitUntil([&] { return world->settled(); }));
        QCOMPARE(service->count("POST", heartbeat), beats);
        clock->advance(1000);
        QVERIFY(waitUntil([&] { return service->count("POST", heartbeat) == beats + 1; }));

        // The local-models report comes every five minutes, whatever the heartbeat does.
        clock->advance(239000);
        QVERIFY(waitUntil([&] { return world->settled(); }));
        QCOMPARE(service->count("POST", localModels), 1);
        clock->advance(1000);
        QVERIFY(waitUntil([&] { return service->count("POST", localModels) == 2; }));
    }

    void sameRunnerTakesNewFoldersWithoutARestart() {
        runner->start(config());
        QVERIFY(waitUntil([&] { return service->count("POST", heartbeat) == 1; }));
        MacRunner::Config changed = config();
        changed.folders = {QStringLiteral("/srv/a")};
        phases.clear();
        runner->start(changed);
        QVERIFY(phases.isEmpty());
        QCOMPARE(runner->config()->folders, changed.folders);
        QCOMPARE(service->count("POST", heartbeat), 1);

        runner->start(config(QStringLiteral("qlm_other")));
        QCOMPARE(kinds().first(), MacRunner::Phase::Kind::connecting);
        QVERIFY(waitUntil([&] { return service->count("POST", heartbeat) == 2; }));
        QCOMPARE(service->requests("POST", heartbeat).last().header("Authorization"), QStringLiteral("Bearer qlm_other"));
    }

    void pauseBeforeTheStartAndResume() {
        runner->setPaused(true);
        QVERIFY(phases.isEmpty());
        runner->start(config());
        QCOMPARE(kinds(), QList<MacRunner::Phase::Kind>{MacRunner::Phase::Kind::paused});
        QVERIFY(waitUntil([&] { return clock->requested().contains(3.0); }));
        QCOMPARE(service->count("POST", claim), 0);  // paused: no claims, a look every 3 seconds
        runner->setPaused(false);
        QCOMPARE(kinds().last(), MacRunner::Phase::Kind::online);
        clock->advance(3000);
        QVERIFY(waitUntil([&] { return service->count("POST", claim) >= 1; }));
        runner->stop();
        runner->stop();  // stopping a stopped runner still reports it
        QCOMPARE(kinds().mid(kinds().size() - 2),
                 (QList<MacRunner::Phase::Kind>{MacRunner::Phase::Kind::notConnected, MacRunner::Phase::Kind::notConnected}));
    }

    void refusedTokenRevokesAndEndsTheLoops() {
        service->on("POST", heartbeat, FakeService::Response::json(R"({"error":"no"})", 401));
        runner->start(config());
        QVERIFY(waitUntil([&] { return kinds().contains(MacRunner::Phase::Kind::revoked); }));
        QVERIFY(!runner->config());
        const int claims = service->count("POST", claim);
        clock->advance(120000);
        QVERIFY(waitUntil([&] { return world->settled(); }));
        QCOMPARE(service->count("POST", claim), claims);
        QCOMPARE(service->count("POST", heartbeat), 1);
    }

    void failedClaimsBackOff() {
        service->on("POST", claim, FakeService::Response::json(R"({"error":"busy"})", 503));
        runner->start(config());
        const QList<double> expected{2, 4, 8, 15, 15};
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY(waitUntil([&] { return claimWaits(*clock).size() == i + 1; }));
            const double wait = claimWaits(*clock).at(i);
            QVERIFY2(wait >= expected.at(i) && wait <= expected.at(i) * 1.25, qPrintable(QString::number(wait)));
            clock->advance(qint64(wait * 1000) + 1);
            QVERIFY(waitUntil([&] { return service->count("POST", claim) == i + 2; }));
        }
    }

    void emptyAnswersPauseOnlyWhenNotHeld() {
        // Held for the whole wait (the service lets the clock pass it before it answers empty): the next
        // claim goes out at once. A claim of this runner that is still in the service when it stops must
        // not move the clock under the next start, so the holding ends first, under the service's lock.
        // Shared with the handler, which outlives the case when a check below fails.
        struct Hold {
            QMutex lock;
            bool holding = true;
        };
        const auto hold = std::make_shared<Hold>();
        service->on("POST", claim, [this, hold](const FakeService::Request&) {
            QMutexLocker locker(&hold->lock);
            if (hold->holding) clock->advance(20000);
            return FakeService::Response::json(R"({"jobs":[]})");
        });
        service->on("POST", heartbeat, FakeService::Response::json("{}", 500));
        runner->start(config());
        QVERIFY(waitUntil([&] { return service->count("POST", claim) >= 3; }));
        QVERIFY(claimWaits(*clock).isEmpty());
        {
            QMutexLocker locker(&hold->lock);
            hold->holding = false;
        }
        runner->stop();

        // Answered at once with nothing: a short pause of 0.5 to 0.625 s; a 204 is no held poll either.
        // Each start claims under a token of its own, so a late claim of an earlier one is not counted.
        int start = 0;
        for (const FakeService::Response& quick : {FakeService::Response::json(R"({"jobs":[]})"), FakeService::Response::empty(204)}) {
            clock->clearRequested();
            service->on("POST", claim, quick);
            MacRunner::Config quickConfig = config();
            quickConfig.token = QStringLiteral("qlm_quick%1").arg(++start);
            const auto claims = [&] {
                int made = 0;
                for (const auto& request : service->requests("POST", claim))
                    if (request.header("Authorization") == QStringLiteral("Bearer ") + quickConfig.token) ++made;
                return made;
            };
            runner->start(quickConfig);
            QVERIFY(waitUntil([&] { return claimWaits(*clock).size() == 1; }));
            const double wait = claimWaits(*clock).first();
            QVERIFY(wait >= 0.5 && wait <= 0.625);
            QCOMPARE(claims(), 1);
            runner->stop();
        }
    }

    void requestToASilentServiceGivesNoStatus() {
        // Held past the 0.3 s limit, however slow the machine: the answer never comes in time.
        service->on("POST", QStringLiteral("/api/home-base/usage"), FakeService::Response::json("{}").held(FakeService::hold()));
        const auto outcome = await(runner->post(config(), QStringLiteral("/api/home-base/usage"), {}, 0.3));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->status, 0);
        QVERIFY(!outcome.value->body);
        // A path off the service's origin is never sent.
        const auto off = await(runner->post(config(), QStringLiteral("//elsewhere.invalid/x"), {}, 5));
        QCOMPARE(off.value->status, 0);
        // Nor one that walks up the service's paths, encoded or not.
        service->on("POST", QStringLiteral("/api/home-base"), FakeService::Response::json("{}"));
        for (const char* path : {"/api/home-base/jobs/%2E%2E", "/api/home-base/jobs/.."})
            QCOMPARE(await(runner->post(config(), QString::fromLatin1(path), {}, 5)).value->status, 0);
        QCOMPARE(service->count("POST", QStringLiteral("/api/home-base")), 0);
    }

    // A tool only the user's shell start-up files know is found through the login shell: its lines are
    // tried from the last, so a greeting before the path does not matter.
    void loginShellFindsToolsOutsideTheToolFolders() {
        const QString tool = RunnerTest::writeScript(RunnerTest::home(QStringLiteral("opt/grok/grok")), QStringLiteral("exit 0\n"));
        const QString shell = RunnerTest::writeScript(
            RunnerTest::home(QStringLiteral("bin/greeting-shell")),
            QStringLiteral("echo 'Welcome back!'\ncase \"$3\" in *grok) echo '%1';; *muse) echo 'alias muse=x';; esac\n").arg(tool));
        qputenv("SHELL", shell.toUtf8());
        QCOMPARE(await(findExecutable(QStringLiteral("grok"))).value->value_or(QString()), tool);
        QVERIFY(!await(findExecutable(QStringLiteral("muse"))).value->has_value());
        const auto engines = *await(findEngines()).value;
        QCOMPARE(engines.size(), 1);
        QCOMPARE(engines.first().provider, QStringLiteral("grok-cli"));
        QCOMPARE(engines.first().signedIn, std::optional<bool>(false));
        RunnerTest::useQuietShell();
    }

    // The states that no status command gives: Gemini CLI's key counts whatever its value and it is never
    // known signed out; a tool without a check is undetermined; Claude Code's status must be its JSON.
    void signInStatesWithoutACommand() {
        const QString path = RunnerTest::writeTool(QStringLiteral("gemini"), QStringLiteral("exit 0\n"));
        qunsetenv("GEMINI_API_KEY");
        QCOMPARE(*await(signInState(QStringLiteral("gemini-cli"), path)).value, std::optional<bool>());
        qputenv("GEMINI_API_KEY", "");
        QCOMPARE(*await(signInState(QStringLiteral("gemini-cli"), path)).value, std::optional<bool>(true));
        qunsetenv("GEMINI_API_KEY");
        QDir().mkpath(RunnerTest::home(QStringLiteral(".gemini")));
        QFile creds(RunnerTest::home(QStringLiteral(".gemini/oauth_creds.json")));
        QVERIFY(creds.open(QIODevice::WriteOnly));
        creds.close();
        QCOMPARE(*await(signInState(QStringLiteral("gemini-cli"), path)).value, std::optional<bool>(true));
        QFile::remove(creds.fileName());
        QCOMPARE(*await(signInState(QStringLiteral("muse-code"), path)).value, std::optional<bool>());
        QCOMPARE(claudeSignInStatus(QStringLiteral("Logged in")), std::optional<bool>());
        QCOMPARE(claudeSignInStatus(QStringLiteral("{\"loggedIn\":\"yes\"}")), std::optional<bool>());
        QCOMPARE(claudeSignInStatus(QStringLiteral("{\"loggedIn\":true}")), std::optional<bool>(true));
    }

    void enginesAreLookedForWhenOldOrEmpty() {
        const QString log = RunnerTest::record(QStringLiteral("status.log"));
        RunnerTest::writeTool(QStringLiteral("claude"), QStringLiteral("echo x >> \"%1\"\necho '{\"loggedIn\":false}'\n").arg(log));
        RunnerTest::writeTool(QStringLiteral("gemini"), QStringLiteral("exit 0\n"));
        runner->start(config());
        QVERIFY(waitUntil([&] { return service->count("POST", heartbeat) == 1; }));
        const QJsonArray engines = RunnerTest::jsonOf(service->requests("POST", heartbeat).first().body).value("engines").toArray();
        QCOMPARE(engines, (QJsonArray{QJsonObject{{"provider", "claude-code"}, {"signedIn", false}},
                                      QJsonObject{{"provider", "gemini-cli"}, {"signedIn", QJsonValue::Null}}}));
        // The runner's start empties the folders runs share with the application, where the log lies:
        // once that is over, the log counts the looks from then on.
        QVERIFY(waitUntil([&] { return runner->fenced().has_value(); }));
        QFile::remove(log);

        const auto minutes = [&] { return int(clock->requested().count(60.0)); };
        QVERIFY(waitUntil([&] { return minutes() == 1; }));
        clock->advance(60000);  // a minute later the list is kept
        QVERIFY(waitUntil([&] { return minutes() == 2; }));
        QCOMPARE(service->count("POST", heartbeat), 2);
        QVERIFY(!QFile::exists(log));
        for (int i = 0; i < 10; ++i) {  // more than 600 s after the look: searched again
            clock->advance(60000);
            QVERIFY(waitUntil([&] { return minutes() == 3 + i; }));
        }
        QCOMPARE(RunnerTest::readText(log).split('\n').size(), 1);
    }
};

QL_TEST(TestMacRunner)
#include "tst_MacRunner.moc"
