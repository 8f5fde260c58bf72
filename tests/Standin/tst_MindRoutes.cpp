#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

// The stand-in's routes of Mind's records: the memory and forgetting a fact, a bot's spirit, and the
// workspace document with an edit of the rules held for approval.
class TestMindRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // open() reports trouble as text, so an empty string means the session is up. When this
        // check fails, Qt Test runs none of the test functions.
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanupTestCase() {
        close();
    }

    void memoryListsAndForgets() {
        const QJsonObject memory = client->send("GET", "/api/world/memory", token).json();
        QCOMPARE(memory.value("on"), QJsonValue(true));
        // The count is taken before the delete so that the later check is relative: with 4 facts
        // here, 3 must remain.
        const int before = int(memory.value("facts").toArray().size());
        QVERIFY(before >= 4);
        QCOMPARE(client->send("DELETE", "/api/world/memory?slug=refunds", token).status, 204);
        QCOMPARE(client->send("GET", "/api/world/memory", token).json().value("facts").toArray().size(), before - 1);
        // Forgetting the same slug twice is told apart by status: 204 for the first delete, 404
        // once the fact is gone.
        QCOMPARE(client->send("DELETE", "/api/world/memory?slug=refunds", token).status, 404);
        QCOMPARE(client->send("GET", "/api/world/memory", {}).status, 401);
    }

    void spiritReadsAndSaves() {
        const QJsonObject main = client->send("GET", "/api/world/spirit?agent=main", token).json();
        QVERIFY(!main.value("text").toString().isEmpty());
        QVERIFY(main.value("max").isDouble());
        // A bot without a spirit yet has an empty one with the limit.
        const QJsonObject other = client->send("GET", "/api/world/spirit?agent=a%26b", token).json();
        // In the query %26 keeps the ampersand inside the value. A bare one would end the agent
        // value at "a" and start another parameter.
        QCOMPARE(other.value("agentId"), QJsonValue("a&b"));
        QCOMPARE(other.value("text"), QJsonValue(""));
        const Answer saved = client->send("PUT", "/api/world/spirit", token, QJsonObject{{"agentId", "a&b"}, {"text", "Kind."}});
        QCOMPARE(saved.status, 200);
        QCOMPARE(saved.json().value("text"), QJsonValue("Kind."));
        QCOMPARE(client->send("GET", "/api/world/spirit?agent=a%26b", token).json().value("text"), QJsonValue("Kind."));
        // The text of 700 characters is refused as a whole, not cut down to the limit.
        QCOMPARE(client->send("PUT", "/api/world/spirit", token, QJsonObject{{"agentId", "x"}, {"text", QString(700, 'a')}}).status, 400);
    }

    void workspaceEditsAndRulesWaitForApproval() {
        const QJsonArray sections = client->send("GET", "/api/world/docs/workspace", token).json().value("sections").toArray();
        QCOMPARE(sections.size(), 8);
        int generated = 0;
        for (const QJsonValue& s : sections) generated += s.toObject().value("generated").toBool() ? 1 : 0;
        QCOMPARE(generated, 4);

        const Answer about = client->send("PUT", "/api/world/docs/workspace", token, QJsonObject{{"key", "about"}, {"text", "New about"}});
        QCOMPARE(about.status, 200);
        // The key has to be absent: a null or an empty approvalId would not count as undefined.
        QVERIFY(about.json().value("approvalId").isUndefined());
        const Answer rules = client->send("PUT", "/api/world/docs/workspace", token, QJsonObject{{"key", "rules"}, {"text", "New rules"}});
        QVERIFY(!rules.json().value("approvalId").toString().isEmpty());
        const QJsonArray after = client->send("GET", "/api/world/docs/workspace", token).json().value("sections").toArray();
        for (const QJsonValue& s : after) {
            if (s.toObject().value("key") == QJsonValue("about")) QCOMPARE(s.toObject().value("text"), QJsonValue("New about"));
            if (s.toObject().value("key") == QJsonValue("rules")) QVERIFY(s.toObject().value("text") != QJsonValue("New rules"));
        }
        // This section takes no direct edit and answers 409, unlike "about", which is saved at
        // once, and "rules", which is held.
        QCOMPARE(client->send("PUT", "/api/world/docs/workspace", token, QJsonObject{{"key", "team"}, {"text", "x"}}).status, 409);
    }
};

QL_TEST(TestMindRoutes)
#include "tst_MindRoutes.moc"
