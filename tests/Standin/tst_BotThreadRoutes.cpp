// The stand-in's routes of a bot's detail screen: the demo's detail (events of every outcome, settled
// approvals, notes), notes people leave, and letting a bot go. Answers are read with the client's records.

#include "Quorlith/Wire/BotRecords.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

// One session serves the whole class, so what a test changes stays for the next. Qt Test runs the
// slots in the order they are declared: the demo's detail is read first, while it is untouched,
// and the test that removes the writer bot comes last.
class TestBotThreadRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    AgentThreadDetail detail(const QString& id) {
        const auto answer = client->send("GET", QStringLiteral("/api/world/threads/") + id, token);
        // On failure QCOMPARE executes a plain return, which would not compile in a function that
        // returns a value. Inside the lambda it leaves only the lambda: the failure is recorded
        // and detail() goes on to parse the body.
        [&] { QCOMPARE(answer.status, 200); }();
        return AgentThreadDetail::fromJson(answer.json());
    }
    // The ids are fetched afresh on every call, so a caller sees the bots as they are after its
    // last request.
    QStringList botIds() {
        const auto answer = client->send("GET", QStringLiteral("/api/world/state"), token);
        QStringList ids;
        for (const QJsonValue& agent : answer.json().value(QStringLiteral("agents")).toArray())
            ids << Agent::fromJson(agent).id;
        return ids;
    }

private Q_SLOTS:
    // If the session does not open, Qt Test runs none of the test functions.
    void initTestCase() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanupTestCase() { close(); }

    void demoDetailHasEveryKind() {
        QSet<QString> outcomes, statuses;
        bool costed = false;
        for (const QString& id : botIds()) {
            const AgentThreadDetail d = detail(id);
            for (const AgentEvent& event : d.events) {
                // A handoff is recognised by its action class, so it is filed under that word and
                // its own outcome is left out of the set.
                outcomes.insert(event.actionClass == QLatin1String("handoff") ? QStringLiteral("handoff") : event.outcome);
                costed = costed || event.estimatedCostUsd.has_value();
            }
            for (const Approval& approval : d.approvals) statuses.insert(approval.status);
        }
        // The sets gather values over all bots, so the kinds may be spread out; no single bot
        // needs to have them all.
        for (const char* outcome : {"done", "failed", "pending", "handoff"}) QVERIFY2(outcomes.contains(outcome), outcome);
        for (const char* status : {"pending", "approved", "rejected", "expired", "cancelled"}) QVERIFY2(statuses.contains(status), status);
        QVERIFY(costed);
        QVERIFY(!detail(QStringLiteral("finance")).notes->isEmpty());
    }

    void notesAreKeptInOrder() {
        // The count is taken beforehand because the demo already has notes; the check is for one
        // more, whatever the starting number.
        const qsizetype before = detail(QStringLiteral("support")).notes->size();
        auto answer = client->send("POST", QStringLiteral("/api/world/threads/support/notes"), token,
                                   QJsonObject{{QStringLiteral("text"), QStringLiteral("  Password renewed  ")}});
        QCOMPARE(answer.status, 200);
        const QList<StaffNote> notes = *detail(QStringLiteral("support")).notes;
        QCOMPARE(notes.size(), before + 1);
        QCOMPARE(notes.last().text, QStringLiteral("Password renewed"));
        QCOMPARE(notes.last().by, QStringLiteral("Avery"));

        // A text of one space is empty after the trimming seen above, so it is refused instead of
        // being kept as a blank note.
        answer = client->send("POST", QStringLiteral("/api/world/threads/support/notes"), token, QJsonObject{{QStringLiteral("text"), QStringLiteral(" ")}});
        QCOMPARE(answer.status, 400);
        answer = client->send("POST", QStringLiteral("/api/world/threads/nobody/notes"), token, QJsonObject{{QStringLiteral("text"), QStringLiteral("x")}});
        QCOMPARE(answer.status, 404);
    }

    void letsGoOnlyBotsTheOwnerMade() {
        // The two refusals differ: ops exists but may not be let go, which is 403, while an
        // unknown bot is 404.
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/hires/ops/let-go"), token, QJsonObject{}).status, 403);
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/hires/nobody/let-go"), token, QJsonObject{}).status, 404);
        QVERIFY(botIds().contains(QStringLiteral("writer")));
        // A lambda, so that each call asks the route again and the same check works before and
        // after the removal.
        const auto overrides = [this] {
            return client->send("GET", QStringLiteral("/api/world/agent-identity"), token).json().value(QStringLiteral("overrides")).toObject();
        };
        // The override has to exist first, or finding it gone later would prove nothing.
        QVERIFY(overrides().contains(QStringLiteral("writer")));
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/hires/writer/let-go"), token, QJsonObject{}).status, 200);
        QVERIFY(!botIds().contains(QStringLiteral("writer")));
        // Its look and name go with it.
        QVERIFY(!overrides().contains(QStringLiteral("writer")));
        // This also shows that the list was not simply empty when writer was missing from it.
        QVERIFY(botIds().contains(QStringLiteral("ops")));
    }
};

QL_TEST(TestBotThreadRoutes)
#include "tst_BotThreadRoutes.moc"
