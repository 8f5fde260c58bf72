#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace StandinHarness;

// The stand-in's routes for provider keys, subscription sign-ins and routing rules.
class TestModelKeyRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanupTestCase() {
        close();
    }

    // Qt Test calls providerKey once for each row here. The ok column is compared just for rows
    // with status 200, so a refused row can leave it as an empty QJsonValue.
    void providerKey_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("ok");
        const QString mistral = QStringLiteral("/api/world/models/providers/mistral/key");
        QTest::newRow("good") << mistral << QJsonObject{{"values", QJsonObject{{"token", "sk-1"}}}} << 200 << QJsonValue(true);
        // A key that is turned down is still a handled request: the status stays 200 and "ok"
        // carries the verdict.
        QTest::newRow("bad") << mistral << QJsonObject{{"values", QJsonObject{{"token", "bad"}}}} << 200 << QJsonValue(false);
        QTest::newRow("blank only") << mistral << QJsonObject{{"values", QJsonObject{{"token", " "}}}} << 200 << QJsonValue(false);
        // A missing "values" object makes the request malformed and gives 400, whereas the blank
        // token above is well formed and merely gets ok false.
        QTest::newRow("no values") << mistral << QJsonObject{} << 400 << QJsonValue();
        // %2F decodes to a slash. If the path were decoded before it is split, "a/b c" would
        // become two segments and the key route would no longer match.
        QTest::newRow("an encoded id is one segment") << QStringLiteral("/api/world/models/providers/a%2Fb%20c/key")
                                                      << QJsonObject{{"values", QJsonObject{{"token", "sk-1"}}}} << 200 << QJsonValue(true);
    }
    void providerKey() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QJsonValue, ok);
        const Answer answer = client->send("POST", path, token, body);
        QCOMPARE(answer.status, status);
        if (status == 200) QCOMPARE(answer.json().value("ok"), ok);
        // The row with the empty body gets 401 here as well, not its 400, so the caller is checked
        // before the body.
        QCOMPARE(client->send("POST", path, {}, body).status, 401);
    }

    void subscriptionSignIn() {
        const QString path = QStringLiteral("/api/world/home-base/engines/sign-in");
        const QJsonObject toStudio{{"engine", "claude"}, {"machine", "Studio"}};
        // The machine has to be connected first. The same body gives 400 here and 200 once
        // "Studio" has been added below.
        QCOMPARE(client->send("POST", path, token, toStudio).status, 400);
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/home-base/machines"), token, QJsonObject{{"machine", "Studio"}}).status, 201);
        const Answer sent = client->send("POST", path, token, toStudio);
        QCOMPARE(sent.status, 200);
        QVERIFY(!sent.json().value("job").toObject().value("id").toString().isEmpty());
        // The machine is known by now, so this 400 comes from the missing engine.
        QCOMPARE(client->send("POST", path, token, QJsonObject{{"machine", "Studio"}}).status, 400);
    }

    // A save over older rules is refused; the rule the application cannot read survives a save.
    void routing() {
        const QString path = QStringLiteral("/api/world/models/routing");
        const Answer first = client->send("GET", path, token);
        QCOMPARE(first.status, 200);
        QJsonObject rules = first.json().value("routing").toObject();
        // updatedAt acts as the version of the rules: a save must send back the value it loaded.
        // It is kept aside because the next step overwrites it.
        const QString loadedAt = rules.value("updatedAt").toString();
        QVERIFY(!loadedAt.isEmpty());
        QVERIFY(rules.value("kinds").toObject().contains("research"));
        QCOMPARE(first.json().value("taskKinds").toArray().size(), 4);
        QVERIFY(first.json().value("engines").toArray().size() >= 3);

        rules.remove("updatedBy");
        rules.insert("updatedAt", "2020-01-01T00:00:00.000Z");
        // The refused save must leave the stored rules and their time alone, or the save with
        // loadedAt below would be refused too.
        QCOMPARE(client->send("PUT", path, token, rules).status, 409);

        rules.insert("updatedAt", loadedAt);
        QJsonObject bots{{"b1", QJsonObject{{"fallbacks", QJsonArray{}}}}};
        rules.insert("bots", bots);
        const Answer saved = client->send("PUT", path, token, rules);
        QCOMPARE(saved.status, 200);
        const QJsonObject now = saved.json().value("routing").toObject();
        // A successful save gives the rules a new time, which is what makes the copy held here
        // outdated for the next request.
        QVERIFY(now.value("updatedAt").toString() != loadedAt);
        QCOMPARE(now.value("bots").toObject(), bots);
        QCOMPARE(now.value("kinds").toObject().value("research"), rules.value("kinds").toObject().value("research"));

        // The rules saved a moment ago are now the older ones.
        QCOMPARE(client->send("PUT", path, token, rules).status, 409);
        // An array in the place of the bots object gives 400, not the 409 of an outdated save.
        QCOMPARE(client->send("PUT", path, token, QJsonObject{{"bots", QJsonArray{}}}).status, 400);
    }
};

QL_TEST(TestModelKeyRoutes)
#include "tst_ModelKeyRoutes.moc"
