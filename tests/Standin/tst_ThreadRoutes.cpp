// The stand-in's routes of the chat screen's leaves: the computers list and its switches, a bot's own
// thread detail and seen mark, and the account's businesses. Answers are read with the client's own
// records, so a shape the client cannot read fails here.

#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/BusinessRecords.h"
#include "Quorlith/Wire/ChatRecords.h"
#include "Quorlith/Wire/MachineRecords.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

class TestThreadRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    WorldMachines machines() {
        const auto answer = client->send("GET", QStringLiteral("/api/world/machines"), token);
        // QCOMPARE leaves its function with a bare return when it fails, which does not compile in
        // a function that returns a value. The lambda gives it a void function to leave. A wrong
        // status is still recorded as a failure, but the answer is parsed all the same.
        [&] { QCOMPARE(answer.status, 200); }();
        return WorldMachines::fromJson(answer.json());
    }
    std::optional<WorldMachine> machine(const QString& name) {
        for (const WorldMachine& m : machines().list())
            if (m.name == name) return m;
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase() {
        // An empty string from open() means the session stands; any other text is the reason it
        // does not, and is shown as the failure message. A failure here makes Qt Test skip the
        // slots that follow.
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void cleanupTestCase() {
        close();
    }

    void listsComputersWithTheDefault() {
        // The two computers seen before, and the demo's Windows PC and Linux server.
        const WorldMachines listed = machines();
        QCOMPARE(listed.list().size(), 4);
        // The expected value is wrapped in an optional because QCOMPARE wants the same type on
        // both sides. It also makes a missing member fail, where a plain default might pass.
        QCOMPARE(listed.defaultMachine, std::optional<QString>(QStringLiteral("Studio")));
        const std::optional<WorldMachine> studio = machine(QStringLiteral("Studio"));
        QVERIFY(studio);
        QCOMPARE(studio->platform, std::optional<QString>(QStringLiteral("darwin")));
        QCOMPARE(studio->enabled, std::optional<bool>(true));
        QVERIFY(studio->lastSeenAt);
        // Seen three hours ago: off.
        QCOMPARE(machine(QStringLiteral("roastery-server"))->online, false);
    }

    void switchesAndPrefersAComputer() {
        auto answer = client->send("PUT", QStringLiteral("/api/world/machines/roastery-server"), token,
                                   QJsonObject{{QStringLiteral("enabled"), false}});
        QCOMPARE(answer.status, 200);
        QCOMPARE(machine(QStringLiteral("roastery-server"))->enabled, std::optional<bool>(false));

        // One default at most: preferring one takes it from the other.
        answer = client->send("PUT", QStringLiteral("/api/world/machines/roastery-server"), token,
                              QJsonObject{{QStringLiteral("preferred"), true}});
        QCOMPARE(answer.status, 200);
        // The computer was switched off a moment ago and this request does not switch it on, yet
        // it is expected to become the default: the two switches are separate.
        QCOMPARE(machines().defaultMachine, std::optional<QString>(QStringLiteral("roastery-server")));
        QCOMPARE(machine(QStringLiteral("Studio"))->preferred, std::optional<bool>(false));

        // Puts the starting state back for later slots: roastery-server on and no longer
        // preferred, then Studio preferred again. These two statuses are not compared; the check
        // of the default below shows that the last request took effect.
        client->send("PUT", QStringLiteral("/api/world/machines/roastery-server"), token,
                     QJsonObject{{QStringLiteral("enabled"), true}, {QStringLiteral("preferred"), false}});
        client->send("PUT", QStringLiteral("/api/world/machines/Studio"), token, QJsonObject{{QStringLiteral("preferred"), true}});
        QCOMPARE(machines().defaultMachine, std::optional<QString>(QStringLiteral("Studio")));
    }

    // The 404 row pairs an unknown computer with a good body, and the 400 rows pair a known
    // computer with a bad one, so each row has a single reason to be refused.
    void refusesBadSwitches_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        // Qt Test stores a streamed string literal as a QString, which is what the path column
        // holds.
        QTest::newRow("unknown computer") << "/api/world/machines/nowhere" << QJsonObject{{"enabled", true}} << 404;
        QTest::newRow("text for a switch") << "/api/world/machines/Studio" << QJsonObject{{"enabled", "yes"}} << 400;
        QTest::newRow("nothing to change") << "/api/world/machines/Studio" << QJsonObject{{"name", "x"}} << 400;
    }
    void refusesBadSwitches() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QCOMPARE(client->send("PUT", path, token, body).status, status);
        // A refused request must change nothing. QJsonValue's toBool() gives false for text, so a
        // route that read "yes" that way would have switched Studio off, and this check would show
        // it.
        QCOMPARE(machine(QStringLiteral("Studio"))->enabled, std::optional<bool>(true));
    }

    // The unread check below needs a finance thread that has not been marked seen, so no earlier
    // slot may post its seen mark.
    void servesABotsOwnThreadAndItsWaitingApproval() {
        const auto thread = client->send("GET", QStringLiteral("/api/world/ask/thread?since=0&agentId=finance"), token);
        QCOMPARE(thread.status, 200);
        const AskThreadView view = AskThreadView::fromJson(thread.json());
        QVERIFY(view.messages.size() >= 3);
        for (const AskThreadMessage& message : view.messages)
            if (message.role != QLatin1String("user")) QCOMPARE(message.employeeId, std::optional<QString>(QStringLiteral("finance")));
        // One and the same message has to be pending and shown in the chat; two messages that each
        // meet one half do not pass.
        QVERIFY(std::any_of(view.messages.begin(), view.messages.end(), [](const AskThreadMessage& m) {
            return m.approvalStatus == QLatin1String("pending") && m.showsInChat();
        }));

        const auto detailAnswer = client->send("GET", QStringLiteral("/api/world/threads/finance"), token);
        QCOMPARE(detailAnswer.status, 200);
        const AgentThreadDetail detail = AgentThreadDetail::fromJson(detailAnswer.json());
        QCOMPARE(detail.thread.agentId, QStringLiteral("finance"));
        // The thread's own count is checked here and the approvals are counted by status below, so
        // the two must agree on one.
        QCOMPARE(detail.thread.pendingApprovals, 1);
        QCOMPARE(detail.thread.unread, true);
        // One approval waits; the others were settled before.
        QList<Approval> waiting;
        for (const Approval& approval : detail.approvals)
            if (approval.status == QLatin1String("pending")) waiting.append(approval);
        // This also guards the next line: a failed QCOMPARE leaves the slot, so first() is not
        // called on an empty list.
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().id, QStringLiteral("apr-1001"));

        // The seen mark answers with an empty object and clears "unread".
        const auto seen = client->send("POST", QStringLiteral("/api/world/threads/finance/seen"), token, QJsonObject{});
        QCOMPARE(seen.status, 200);
        QCOMPARE(seen.json(), QJsonObject{});
        // Fetched again because `detail` was parsed before the mark was posted and still says
        // unread.
        QCOMPARE(AgentThreadDetail::fromJson(client->send("GET", QStringLiteral("/api/world/threads/finance"), token).json()).thread.unread,
                 false);

        // Scout's thread has history and nothing waiting.
        const AgentThreadDetail scout =
            AgentThreadDetail::fromJson(client->send("GET", QStringLiteral("/api/world/threads/research"), token).json());
        // The whole list is empty here, settled approvals included, not just the pending ones.
        QCOMPARE(scout.approvals.size(), 0);
        QVERIFY(AskThreadView::fromJson(client->send("GET", QStringLiteral("/api/world/ask/thread?since=0&agentId=research"), token).json())
                    .messages.size() >= 3);

        QCOMPARE(client->send("GET", QStringLiteral("/api/world/threads/nobody"), token).status, 404);
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/threads/nobody/seen"), token, QJsonObject{}).status, 404);
    }

    void listsBothBusinesses_data() {
        QTest::addColumn<QByteArray>("business");
        QTest::addColumn<QString>("current");
        QTest::newRow("the default business") << QByteArray() << "biz_harbor";
        QTest::newRow("the studio") << QByteArray("biz_annex") << "biz_annex";
    }
    void listsBothBusinesses() {
        QFETCH(QByteArray, business);
        QFETCH(QString, current);
        // The nullopt fills the body's place, as a GET sends none, so that the header can follow.
        // The header decides which business is current; the names expected below are the same for
        // both rows.
        const auto answer = client->send("GET", QStringLiteral("/api/world/businesses"), token, std::nullopt, {{"x-quorlith-business", business}});
        QCOMPARE(answer.status, 200);
        const BusinessesView view = BusinessesView::fromJson(answer.json());
        QCOMPARE(view.current, current);
        QStringList names;
        for (const BusinessCard& card : view.businesses) names << card.name;
        // Sorting keeps the check free of the order in which the businesses are answered.
        names.sort();
        // The parentheses are needed: the preprocessor would otherwise split the braced list at
        // its comma and hand the macro three arguments.
        QCOMPARE(names, (QStringList{QStringLiteral("Annex Studio"), QStringLiteral("Harbor & Pine Coffee")}));
    }
};

// A Q_OBJECT class in a .cpp file needs its moc output included in that same file, after the
// class, or its meta-object is not defined.
QL_TEST(TestThreadRoutes)
#include "tst_ThreadRoutes.moc"
