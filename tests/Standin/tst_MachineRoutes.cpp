#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

namespace {

QJsonObject named(const QJsonArray& rows, const QString& key, const QString& name) {
    for (const QJsonValue& row : rows)
        if (row.toObject().value(key).toString() == name) return row.toObject();
    return {};
}

}

// The stand-in's routes of the workspace's computers: the home base, the tokens and install codes, a
// new computer coming online, a first job and signing a tool in again.
class TestMachineRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanupTestCase() {
        close();
    }

    void listsTheDemoComputers() {
        const QJsonArray machines = client->send("GET", "/api/world/machines", token).json().value("machines").toArray();
        QCOMPARE(named(machines, "name", "Office PC").value("online"), QJsonValue(false));
        QCOMPARE(named(machines, "name", "Office PC").value("platform"), QJsonValue("windows"));
        QCOMPARE(named(machines, "name", "build-server").value("online"), QJsonValue(true));

        const Answer home = client->send("GET", "/api/world/home-base", token);
        QCOMPARE(home.status, 200);
        QVERIFY(home.json().value("queue").isObject());
        QVERIFY(home.json().value("runs").isArray());
        // The ops tasks hold what waits on the owner and the failed runs that have a proposed fix.
        const QJsonObject ops = client->send("GET", "/api/world/ops-tasks", token).json();
        QCOMPARE(ops.value("needsYouCount").toInt(), ops.value("needsYou").toArray().size());
        QVERIFY(ops.value("needsYouCount").toInt() >= 1);
        QCOMPARE(named(ops.value("done").toArray(), "id", "job-t10").value("state"), QJsonValue("failed"));
        QCOMPARE(client->send("GET", "/api/world/home-base", {}).status, 401);
    }

    // Every route that says whether a computer is online says the same for each computer: the
    // sessions list, the computers list and the model keys' computers.
    void everyRouteAgreesWhichComputersAreOnline() {
        const QJsonArray machines = client->send("GET", "/api/world/machines", token).json().value("machines").toArray();
        const QJsonArray sessionMachines = client->send("GET", "/api/world/sessions", token).json().value("machines").toArray();
        QVERIFY(!sessionMachines.isEmpty());
        for (const QJsonValue& value : sessionMachines) {
            const QString name = value.toObject().value("name").toString();
            const QJsonObject listed = named(machines, "name", name);
            QVERIFY2(!listed.isEmpty(), qPrintable(name));
            QCOMPARE(value.toObject().value("online"), listed.value("online"));
        }
        QCOMPARE(named(sessionMachines, "name", "build-server").value("online"), QJsonValue(true));
    }

    // The computer's "Working now" counts what the running list shows running.
    void theHomeBaseCountsWhatRuns() {
        const QJsonObject home = client->send("GET", "/api/world/home-base", token).json();
        const QJsonArray working = client->send("GET", "/api/world/ops-tasks", token).json().value("working").toArray();
        int running = 0;
        for (const QJsonValue& item : working) {
            const QString state = item.toObject().value("state").toString();
            running += state == QLatin1String("running") || state == QLatin1String("claimed");
        }
        QCOMPARE(home.value("queue").toObject().value("running").toInt(), running);
    }

    // Home's getting-started card and its "Running now" show the same running job: the card names the
    // bot at work and the running rows bear the main bot's face, so the job is the main bot's (Juno,
    // the name the demo gave it), and it is listed as working.
    void theQuickStartsRunningJobIsTheMainBots() {
        const QJsonArray tasks = client->send("GET", "/api/world/setup", token).json().value("quickStart").toObject().value("tasks").toArray();
        const QJsonObject running = named(tasks, "state", "running");
        QCOMPARE(running.value("agent"), QJsonValue("Juno"));
        const QJsonArray working = client->send("GET", "/api/world/ops-tasks", token).json().value("working").toArray();
        QCOMPARE(named(working, "title", running.value("title").toString()).value("state"), QJsonValue("running"));
    }

    void aCodesComputerComesOnline() {
        const Answer code = client->send("POST", "/api/world/home-base/machines/codes", token,
                                         QJsonObject{{"machine", " Lab PC "}, {"platform", "windows"}});
        QCOMPARE(code.status, 201);
        QVERIFY(code.json().value("commands").toObject().value("windows").toString().contains(code.json().value("code").toString()));
        QVERIFY(!code.json().value("expiresAt").toString().isEmpty());
        const QJsonArray tokens = client->send("GET", "/api/world/home-base/machines", token).json().value("machines").toArray();
        QCOMPARE(named(tokens, "machine", "Lab PC").value("install"), QJsonValue("waiting"));

        // Listed once its computer reported in, at the third look at the list.
        QJsonObject lab;
        for (int look = 1; look <= 3; ++look) {
            lab = named(client->send("GET", "/api/world/machines", token).json().value("machines").toArray(), "name", "Lab PC");
            if (look < 3) QVERIFY(lab.isEmpty());
        }
        QCOMPARE(lab.value("online"), QJsonValue(true));
        QVERIFY(named(client->send("GET", "/api/world/home-base/machines", token).json().value("machines").toArray(), "machine", "Lab PC")
                    .value("install")
                    .isUndefined());

        QCOMPARE(client->send("POST", "/api/world/home-base/machines/codes", token, QJsonObject{{"machine", "x"}, {"platform", "mac"}}).status,
                 400);
    }

    void firstJobAndSignIn() {
        const Answer job = client->send("POST", "/api/world/machines/jobs", token,
                                        QJsonObject{{"prompt", "How much disk space is free on this computer?"}, {"machine", "build-server"}});
        QCOMPARE(job.status, 201);
        QCOMPARE(job.json().value("job").toObject().value("machine"), QJsonValue("build-server"));
        QCOMPARE(client->send("POST", "/api/world/machines/jobs", token, QJsonObject{{"prompt", "x"}, {"machine", "nobody"}}).status, 404);

        const Answer start = client->send("POST", "/api/world/machines/sign-in", token, QJsonObject{{"machine", "build-server"}, {"engine", "chatgpt"}});
        QCOMPARE(start.status, 201);
        const QString id = start.json().value("job").toObject().value("id").toString();
        const QString follow = "/api/world/machines/sign-in?job=" + QString::fromLatin1(QUrl::toPercentEncoding(id));
        QCOMPARE(client->send("GET", follow, token).json().value("state"), QJsonValue("waiting_for_you"));
        QCOMPARE(client->send("GET", follow, token).json().value("state"), QJsonValue("waiting_for_you"));
        QCOMPARE(client->send("GET", follow, token).json().value("state"), QJsonValue("signed_in"));
        const QJsonObject server = named(client->send("GET", "/api/world/machines", token).json().value("machines").toArray(), "name", "build-server");
        QCOMPARE(named(server.value("engines").toArray(), "provider", "codex-cli").value("signedIn"), QJsonValue(true));
        QCOMPARE(client->send("POST", "/api/world/machines/sign-in", token, QJsonObject{{"machine", "build-server"}, {"engine", "x"}}).status, 400);
    }
};

QL_TEST(TestMachineRoutes)
#include "tst_MachineRoutes.moc"
