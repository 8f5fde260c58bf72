/*
 * Drives three groups of routes over one open session: deciding proposed fixes, taking a process
 * audit from its first question to a checklist, and running tools by name. Answers are read as
 * plain JSON, where a missing member comes back as an undefined value, so a wrong shape fails a
 * comparison instead of crashing. Within a test the requests build on each other, so their order
 * matters.
 */
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

// The stand-in's tool belt, process audits and proposed fixes: what the demo shows and how each step
// answers.
class TestToolRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanupTestCase() { close(); }

    void fixesAreDecidedOnce() {
        const QJsonArray proposals = client->send("GET", "/api/world/heal", token).json().value("proposals").toArray();
        QCOMPARE(proposals.size(), 3);
        QCOMPARE(proposals.at(2).toObject().value("diagnoseState"), QJsonValue("working"));
        const Answer reconnect = client->send("POST", "/api/world/heal/fix-2", token, QJsonObject{{"action", "approve"}});
        QCOMPARE(reconnect.status, 200);
        QCOMPARE(reconnect.json().value("state"), QJsonValue("approved"));
        QCOMPARE(reconnect.json().value("open"), QJsonValue("connections"));
        // Dismiss is a valid action, so the conflict comes from the approval above: a decided fix
        // does not take a second decision, not even a different one.
        QCOMPARE(client->send("POST", "/api/world/heal/fix-2", token, QJsonObject{{"action", "dismiss"}}).status, 409);
        // Uses fix-1, which has not been decided here, so that the 400 can only come from the
        // unknown action and not from an earlier decision.
        QCOMPARE(client->send("POST", "/api/world/heal/fix-1", token, QJsonObject{{"action", "maybe"}}).status, 400);
        QCOMPARE(client->send("POST", "/api/world/heal/nope", token, QJsonObject{{"action", "dismiss"}}).status, 404);
    }

    void anAuditAsksFiveThenMakesAChecklist() {
        const Answer made = client->send("POST", "/api/world/process-audits", token, QJsonObject{{"process", "Invoicing"}});
        QCOMPARE(made.status, 200);
        const QString id = made.json().value("id").toString();
        QCOMPARE(made.json().value("total"), QJsonValue(5));
        QCOMPARE(made.json().value("next").toObject().value("key"), QJsonValue("q1"));
        // Each later step is posted to the audit just made, so its id has to come from the answer
        // above.
        const QString path = QStringLiteral("/api/world/process-audits/") + id;
        QCOMPARE(client->send("POST", path, token, QJsonObject{{"answer", "A customer emails"}}).json().value("asked"), QJsonValue(1));
        const QJsonObject skipped = client->send("POST", path, token, QJsonObject{{"skip", true}}).json();
        // The first question was answered, so the skip falls on the second, at index 1. A skipped
        // question carries no "answer" member at all, not an empty text.
        QVERIFY(!skipped.value("answers").toArray().at(1).toObject().contains("answer"));
        // Two members at once is not a step.
        QCOMPARE(client->send("POST", path, token, QJsonObject{{"skip", true}, {"finish", true}}).status, 400);
        // Finishing is allowed early: of five questions, one was answered and one skipped. The
        // refused request before this one must not have ended the audit.
        const QJsonObject done = client->send("POST", path, token, QJsonObject{{"finish", true}}).json();
        QCOMPARE(done.value("state"), QJsonValue("done"));
        QVERIFY(!done.contains("next"));
        // Only the given answer becomes an item; the skipped question and those not reached add
        // none.
        QCOMPARE(done.value("checklist").toArray().at(0).toObject().value("items").toArray(), QJsonArray{"A customer emails"});
        const QJsonArray audits = client->send("GET", "/api/world/process-audits", token).json().value("audits").toArray();
        // The audit just made is expected at the front of the list.
        QCOMPARE(audits.at(0).toObject().value("id"), QJsonValue(id));
    }

    void toolsRunWithTheirArguments() {
        const QJsonArray tools = client->send("GET", "/api/world/tools", token).json().value("tools").toArray();
        QCOMPARE(tools.size(), 4);
        const Answer audit = client->send("POST", "/api/world/tools/website_audit", token, QJsonObject{{"args", QJsonObject{{"url", "example.com"}}}});
        QCOMPARE(audit.status, 200);
        QCOMPARE(audit.json().value("data").toObject().value("findings").toArray().size(), 3);
        // The time taken differs from run to run, so only its sign is checked.
        QVERIFY(audit.json().value("ms").toDouble() > 0);
        const Answer speed = client->send("POST", "/api/world/tools/page_speed", token,
                                          QJsonObject{{"args", QJsonObject{{"url", "example.com"}, {"device", "desktop"}}}});
        // The device comes back in the data, which shows that the arguments reached the tool.
        QCOMPARE(speed.json().value("data").toObject().value("device"), QJsonValue("desktop"));
        // The arguments are well formed, so the 404 is down to the tool's name.
        QCOMPARE(client->send("POST", "/api/world/tools/unknown", token, QJsonObject{{"args", QJsonObject{{"url", "x"}}}}).status, 404);
        QCOMPARE(client->send("GET", "/api/world/tools", {}).status, 401);
    }
};

QL_TEST(TestToolRoutes)
#include "tst_ToolRoutes.moc"
