/*
 * Decodes bot records strictly and checks the path reported for the first failure: a required
 * member that is missing or a member of the wrong type fails the whole record, and a failure
 * inside a nested record or array fails its owner too. LenientList is the exception, dropping just
 * the entries that fail. outcome gives "ok" or the failing path, while decode gives the record for
 * tests that look at its fields. Several tests then write records back with toJson and compare
 * keys, equality and hashes after the round trip.
 */
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/HomeRecords.h"
#include "tests/Wire/WireTest.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace WireTest;

class TestBotRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void agentDecoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The three required members without their braces, so that a row can append more keys
        // before it closes the object.
        const QByteArray head = R"("id":"a1","name":"Ada","status":"on")";
        QTest::newRow("minimal") << "{" + head + "}" << "ok";
        QTest::newRow("no status") << QByteArray(R"({"id":"a1","name":"Ada"})") << "$.status";
        // For a required member null is the same failure as a missing key. The optional spendKnown
        // further down accepts null as absent.
        QTest::newRow("status null") << QByteArray(R"({"id":"a1","name":"Ada","status":null})") << "$.status";
        // Text is not converted to a number, even when it holds digits.
        QTest::newRow("claimedToday as text") << "{" + head + R"(,"claimedToday":"3"})" << "$.claimedToday";
        QTest::newRow("budget as text") << "{" + head + R"(,"budgetMonthlyUsd":"12"})" << "$.budgetMonthlyUsd";
        // Zero does not stand for false: a boolean member takes a JSON boolean or null.
        QTest::newRow("spendKnown 0") << "{" + head + R"(,"spendKnown":0})" << "$.spendKnown";
        QTest::newRow("spendKnown null") << "{" + head + R"(,"spendKnown":null})" << "ok";
        // The path runs through the nested record and names the member that failed, not just
        // guard.
        QTest::newRow("guard limit as text")
            << "{" + head + R"(,"guard":{"maxActionsPerDay":"5"}})" << "$.guard.maxActionsPerDay";
        // The JSON key is "guard"; guard_ is only the name of the C++ member. As an unknown key it
        // is ignored, whatever its type.
        QTest::newRow("guard_ is an unknown key") << "{" + head + R"(,"guard_":"whatever"})" << "ok";
        QTest::newRow("not an object") << QByteArray(R"(["a1"])") << "$";
        // A large object is searched another way than a small one; both find the same members.
        QByteArray many;
        // Adds extra0 to extra59, so together with the three members in head the object has 63
        // keys.
        for (int i = 0; i < 60; ++i) many += ",\"extra" + QByteArray::number(i) + "\":" + QByteArray::number(i);
        QTest::newRow("many other keys") << "{" + head + many + "}" << "ok";
        QTest::newRow("many other keys, status missing")
            << QByteArray(R"({"id":"a1","name":"Ada")") + many + "}" << "$.status";
        // The bad member comes after all the extra keys and must still be found and reported with
        // the same path as in a small object.
        QTest::newRow("many other keys, budget as text")
            << "{" + head + many + R"(,"budgetMonthlyUsd":"12"})" << "$.budgetMonthlyUsd";
    }
    void agentDecoding() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome<Agent>(Json::parse(body)), expected);
    }

    void guardKeyAndEncoding() {
        const Agent agent = decode<Agent>(
            R"({"id":"a1","name":"Ada","status":"on","guard":{"actionsToday":2,"maxActionsPerDay":10},"guard_":{"text":"x"}})");
        // Both keys are in the input, but only "guard" fills the member. The text under "guard_"
        // must not leak into it, as the check on text below shows.
        QVERIFY(agent.guard_.has_value());
        QCOMPARE(agent.guard_->actionsToday, 2.0);
        QVERIFY(!agent.guard_->text && !agent.guard_->tripped);
        QVERIFY(!agent.job && !agent.kind && !agent.claimedToday);

        const QJsonObject written = agent.toJson();
        // Absent optional members are left out of the written object and not written as null. Both
        // sides are sorted, so key order plays no part.
        QCOMPARE(keys(written), sorted({"id", "name", "status", "guard"}));
        QCOMPARE(keys(written.value("guard").toObject()), sorted({"actionsToday", "maxActionsPerDay"}));
        QCOMPARE(Agent::fromJson(written), agent);

        // With "guard_" as the only key of the two, the member stays empty.
        const Agent none = decode<Agent>(R"({"id":"a1","name":"Ada","status":"on","guard_":{"text":"x"}})");
        QVERIFY(!none.guard_);
    }

    void fullBotWritesEveryDeclaredKeyAndHashesByEveryField() {
        const Agent full = decode<Agent>(R"({"id":"a1","name":"Ada","job":"j","lane":"l","status":"on",
            "lastRunAt":"2026-01-01T00:00:00Z","lastRunSummary":"s","claimedToday":3,"verifiedToday":2,
            "verifiedRecorded":true,"budgetMonthlyUsd":10,"spentMonthUsd":1.5,"spendKnown":false,"role":"Ops",
            "schedule":"daily","guard":{"tripped":"t","actionsToday":1,"maxActionsPerDay":4,"text":"x"},"kind":"user"})");
        // The literal above sets all 17 keys. A new member changes this count, a signal to add it
        // to the literal as well, since the key comparison below relies on every optional being
        // set.
        QCOMPARE(Agent::codingKeys().size(), 17);
        QCOMPARE(keys(full.toJson()), sorted(Agent::codingKeys()));
        const Agent again = Agent::fromJson(full.toJson());
        QCOMPARE(again, full);
        QCOMPARE(qHash(again), qHash(full));

        Agent otherGuard = full;
        // Only the guard's limit changes, from 4 to 5, so equality and the hash must both look
        // inside the nested record.
        otherGuard.guard_->maxActionsPerDay = 5;
        QVERIFY(!(otherGuard == full) && qHash(otherGuard) != qHash(full));
        Agent noKind = full;
        noKind.kind.reset();
        // Unequal values may share a hash in general. This pair is expected to differ, which shows
        // that kind takes part in the hash.
        QVERIFY(qHash(noKind) != qHash(full));

        const AgentThread thread = decode<AgentThread>(
            R"({"agentId":"a1","pendingApprovals":1,"unread":true,"lastEvent":{"id":"e","at":"t","agentId":"a1",
                "actionClass":"c","summary":"s","outcome":"ok","detail":["one"]}})");
        AgentThread otherEvent = thread;
        // The change lies two levels down, in the list inside the thread's last event, and must
        // still reach the thread's hash.
        otherEvent.lastEvent->detail = QStringList{QStringLiteral("two")};
        QCOMPARE(qHash(AgentThread::fromJson(thread.toJson())), qHash(thread));
        QVERIFY(qHash(otherEvent) != qHash(thread));
        // The members are set by position, and two of the four are left absent.
        const AgentIdentityOverride look{QStringLiteral("#112233"), std::nullopt, QStringLiteral("Zed"), std::nullopt};
        QVERIFY(qHash(look) != qHash(AgentIdentityOverride{}));
        // The notes differ in their last member alone.
        QVERIFY(qHash(StaffNote{"n", "b", "t", "x"}) != qHash(StaffNote{"n", "b", "t", "y"}));
    }

    void worldStateIsStrictAboutItsBots() {
        const QJsonValue state = json(
            R"({"enabled":true,"agents":[{"id":"a","name":"A","status":"on"},{"id":"b","name":"B"}]})");
        // The first bot is valid, but the second has no status and fails the whole state. Array
        // positions in a path count from zero, hence [1].
        QCOMPARE(outcome<WorldState>(state), QStringLiteral("$.agents[1].status"));

        const WorldState empty = decode<WorldState>(R"({"enabled":true,"agents":[]})");
        // established stays absent when its key is missing, and it is not written back either.
        QVERIFY(!empty.established);
        QCOMPARE(keys(empty.toJson()), sorted({"enabled", "agents"}));
    }

    void roleKey_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("role");
        // A text column cannot carry an absent value, so this flag tells an absent role from an
        // empty one.
        QTest::addColumn<bool>("hasRole");
        QTest::addColumn<QString>("expected");
        QTest::newRow("role lower-cased") << "a1" << "Ops" << true << "ops";
        // An empty role counts as no role: the key falls back to the id, which is lower-cased as
        // well.
        QTest::newRow("empty role") << "Hire-ZED" << "" << true << "hire-zed";
        QTest::newRow("no role") << "hire-AbC" << "" << false << "hire-abc";
        QTest::newRow("spaces kept") << "x" << "Head Of Sales" << true << "head of sales";
        QTest::newRow("non-Latin letters") << "x" << QStringLiteral("ÄRZTIN") << true << QStringLiteral("ärztin");
        // The full mapping: a dotted capital I becomes two code points, "i" and the combining dot.
        QTest::newRow("full mapping") << "x" << QStringLiteral("\u0130STANBUL") << true << QStringLiteral("i\u0307stanbul");
    }
    void roleKey() {
        QFETCH(QString, id);
        QFETCH(QString, role);
        QFETCH(bool, hasRole);
        QFETCH(QString, expected);
        // The bot is built by hand with just an id and perhaps a role, the two members that these
        // rows vary.
        Agent agent;
        agent.id = id;
        if (hasRole) agent.role = role;
        QCOMPARE(agent.roleKey(), expected);
    }

    void botsListDropsEntriesThatFail() {
        const auto list = LenientList<AgentThread>::fromJson(json(R"([
            {"agentId":"a","pendingApprovals":2,"unread":true,
             "lastEvent":{"id":"e","at":"t","agentId":"a","actionClass":"c","summary":"s"}},
            {"agentId":"b","pendingApprovals":1,"unread":false,"lastEvent":null},
            {"agentId":"c","pendingApprovals":2.5,"unread":false},
            {"agentId":"d","pendingApprovals":3.0},
            {"agentId":"e","pendingApprovals":3.0,"unread":false}
        ])"));
        // Entry a is dropped because its event has no outcome, c because 2.5 is not a whole number
        // and d because unread is missing. That leaves b and e, in their original order.
        QCOMPARE(list.items.size(), 2);
        QCOMPARE(list.items.at(0).agentId, QStringLiteral("b"));
        // A null event reads as no event, whereas the incomplete event in the first entry cost
        // that entry its place.
        QVERIFY(!list.items.at(0).lastEvent);
        // 3.0 is accepted as the whole number 3.
        QCOMPARE(list.items.at(1).pendingApprovals, 3);
    }

    void eventKeepsFractionalDuration() {
        const AgentEvent event = decode<AgentEvent>(
            R"({"id":"e","at":"t","agentId":"a","actionClass":"c","summary":"s","outcome":"done","durationMs":1234.5})");
        // The duration keeps its fraction, where pendingApprovals above refuses one.
        QCOMPARE(event.durationMs, 1234.5);
        QCOMPARE(AgentEvent::fromJson(event.toJson()), event);
    }

    void detailListsMustDecodeWhole_data() {
        // The end of the body, closing brace included. The rows with notes start with a comma
        // because they follow the approvals key.
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no notes") << QByteArray("}") << "ok";
        QTest::newRow("notes null") << QByteArray(R"(,"notes":null})") << "ok";
        QTest::newRow("notes empty") << QByteArray(R"(,"notes":[]})") << "ok";
        // The first note is complete, so the failure is reported at position 1.
        QTest::newRow("note without by")
            << QByteArray(R"(,"notes":[{"id":"n","by":"Ana","at":"t","text":"x"},{"id":"n2","at":"t","text":"x"}]})")
            << "$.notes[1].by";
    }
    void detailListsMustDecodeWhole() {
        QFETCH(QByteArray, tail);
        QFETCH(QString, expected);
        const QByteArray body = R"({"thread":{"agentId":"a","pendingApprovals":0,"unread":false},"events":[],"approvals":[])" + tail;
        QCOMPARE(outcome<AgentThreadDetail>(Json::parse(body)), expected);
        if (expected == QLatin1String("ok")) {
            const AgentThreadDetail detail = AgentThreadDetail::fromJson(Json::parse(body));
            // Null and a missing key both give no notes, while an empty array gives a list that is
            // present but empty. Of the rows that succeed, only that one has "[]" in its tail. The
            // tail is searched and not the body, which holds an empty events list in every row.
            QCOMPARE(detail.notes.has_value(), tail.contains("[]"));
        }
        // One approval that fails fails the whole detail.
        const QByteArray badApproval =
            R"({"thread":{"agentId":"a","pendingApprovals":0,"unread":false},"events":[],"approvals":[{"id":"x"}]})";
        // The id is there, so the first member reported missing is agentId, at position 0 of the
        // approvals.
        QCOMPARE(outcome<AgentThreadDetail>(Json::parse(badApproval)), QStringLiteral("$.approvals[0].agentId"));
    }

    void identityView() {
        const AgentIdentityView empty = decode<AgentIdentityView>("{}");
        // None of the three members is required, so an empty object decodes with all of them
        // absent.
        QVERIFY(!empty.stored && !empty.overrides && !empty.note);
        QCOMPARE(decode<AgentIdentityOverride>("{}"), AgentIdentityOverride());
        QCOMPARE(outcome<AgentGuard>(json("{}")), QStringLiteral("ok"));
        QCOMPARE(outcome<StaffNote>(json("{}")), QStringLiteral("$.id"));
        // A bot also needs name and status, but only the first missing member is reported.
        QCOMPARE(outcome<Agent>(json("{}")), QStringLiteral("$.id"));
        QCOMPARE(outcome<AgentEvent>(json("{}")), QStringLiteral("$.id"));
        QCOMPARE(outcome<AgentThread>(json("{}")), QStringLiteral("$.agentId"));
        QCOMPARE(outcome<AgentThreadDetail>(json("{}")), QStringLiteral("$.thread"));

        const AgentIdentityView view = decode<AgentIdentityView>(
            R"({"stored":true,"overrides":{"ops":{"name":"Zed","color":"orange"},"sales":{}},"note":"n"})");
        // The empty object under "sales" still counts as an entry, equal to an override with
        // nothing set.
        QCOMPARE(view.overrides->size(), 2);
        QCOMPARE(view.overrides->value("ops").name, QStringLiteral("Zed"));
        QCOMPARE(view.overrides->value("sales"), AgentIdentityOverride());
        const AgentIdentityView again = AgentIdentityView::fromJson(view.toJson());
        QCOMPARE(again.overrides, view.overrides);

        // The valid entry for "ops" does not save the map: one bad value fails the whole view. The
        // path names the entry by its key, where an array would show a position.
        QCOMPARE(outcome<AgentIdentityView>(json(R"({"overrides":{"ops":{"name":"Zed"},"sales":"red"}})")),
                 QStringLiteral("$.overrides.sales"));
        // When the entry is an object with a bad member, the path goes one step further and names
        // that member.
        QCOMPARE(outcome<AgentIdentityView>(json(R"({"overrides":{"ops":{"name":3}}})")),
                 QStringLiteral("$.overrides.ops.name"));
    }
};

QL_TEST(TestBotRecords)
#include "tst_BotRecords.moc"
