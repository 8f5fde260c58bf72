#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

// The home base's status: the engine routes the model store reads are the tools a connected computer
// reported in its heartbeat, ready only when signed in.
class TestHomeBaseStatusRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanupTestCase() {
        close();
    }

    // The home base's engine routes of one computer, in their order.
    static QJsonArray enginesOf(const QJsonObject& homeBase, const char* machine) {
        QJsonArray out;
        for (const QJsonValue& engine : homeBase.value("engines").toArray())
            if (engine.toObject().value("machine").toString() == QLatin1String(machine)) out.append(engine);
        return out;
    }

    void enginesFollowTheHeartbeat() {
        const QString path = QStringLiteral("/api/world/home-base");
        QCOMPARE(client->send("GET", path).status, 401);
        // Before "Desk" connects: a list (the demo's other computers' tools), none of them Desk's.
        const Answer before = client->send("GET", path, token);
        QCOMPARE(before.status, 200);
        QVERIFY(before.json().value("engines").isArray());
        QCOMPARE(enginesOf(before.json(), "Desk").size(), 0);

        const Answer connected = client->send("POST", QStringLiteral("/api/world/home-base/machines"), token,
                                              QJsonObject{{"machine", "Desk"}, {"platform", "linux"}});
        QCOMPARE(connected.status, 201);
        const QString machineToken = connected.json().value("token").toString();
        const QJsonArray engines{QJsonObject{{"provider", "claude-code"}, {"signedIn", true}},
                                 QJsonObject{{"provider", "codex-cli"}, {"signedIn", false}},
                                 QJsonObject{{"version", "1.0"}}};
        QCOMPARE(client->send("POST", QStringLiteral("/api/home-base/heartbeat"), machineToken,
                              QJsonObject{{"runnerVersion", "2.0.0"}, {"engines", engines}})
                     .status,
                 200);

        const QJsonObject after = client->send("GET", path, token).json();
        QVERIFY(after.value("online").isBool());
        QVERIFY(after.value("health").isObject());
        const QJsonArray listed = enginesOf(after, "Desk");
        QCOMPARE(listed.size(), 2);  // the entry without a provider is left out
        QCOMPARE(listed.at(0).toObject().value("id").toString(), QStringLiteral("sub:claude-code@Desk"));
        QCOMPARE(listed.at(0).toObject().value("state").toString(), QStringLiteral("ready"));
        QCOMPARE(listed.at(0).toObject().value("machine").toString(), QStringLiteral("Desk"));
        QCOMPARE(listed.at(1).toObject().value("state").toString(), QStringLiteral("signed_out"));
        QVERIFY(after.value("queue").isObject());
        QVERIFY(after.value("runs").isArray());

        // The computers list carries the same tools for that computer.
        const QJsonArray machines = client->send("GET", QStringLiteral("/api/world/machines"), token).json().value("machines").toArray();
        bool found = false;
        for (const QJsonValue& machine : machines) {
            if (machine.toObject().value("name").toString() != QLatin1String("Desk")) continue;
            found = true;
            QCOMPARE(machine.toObject().value("engines").toArray().size(), 2);
        }
        QVERIFY(found);
    }
};

QL_TEST(TestHomeBaseStatusRoutes)
#include "tst_HomeBaseStatusRoutes.moc"
