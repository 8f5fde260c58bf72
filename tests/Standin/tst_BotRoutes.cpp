/*
 * Sends requests for listing, hiring, renaming and changing bots, then confirms each result
 * through a second route where one exists. A hire, for example, is looked for in the world state
 * and again in the identity overrides. Bodies are decoded into wire records where the shape
 * matters and read as plain JSON elsewhere. Each test runs in a session of its own, opened by init
 * and closed by cleanup.
 */
#include "Quorlith/Wire/BotPageRecords.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

namespace {

// For routes whose body is a bare array. A body that is not valid JSON gives an empty array, not
// an error.
QJsonArray arrayOf(const Answer& answer) { return QJsonDocument::fromJson(answer.body).array(); }

}

// The stand-in's routes of the bots list and the bots' pages: thread summaries, making a bot, the
// identity save, and a page with a change saved to it. Each answer is read with the client's own
// records, so a shape the client cannot read fails here first.
class TestBotRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void threadsSummariseEveryBot() {
        const Answer answer = client->send("GET", "/api/world/threads", token);
        QCOMPARE(answer.status, 200);
        const QList<AgentThread> threads = LenientList<AgentThread>::fromJson(Json::parse(answer.body)).items;
        // The typed list is held against the raw array, so a summary that was dropped while
        // decoding shows up as a difference in size.
        QCOMPARE(threads.size(), arrayOf(answer).size());  // every summary reads
        QVERIFY(threads.size() >= 5);
        bool someoneWaits = false;
        // One bot with a pending approval is enough; which one it is does not matter.
        for (const AgentThread& thread : threads) someoneWaits = someoneWaits || thread.pendingApprovals > 0;
        QVERIFY(someoneWaits);
        // The demo has a bot paused, one in trouble and one stopped by its guard.
        const QJsonArray agents = client->send("GET", "/api/world/state", token).json().value("agents").toArray();
        QStringList states;
        bool tripped = false;
        for (const QJsonValue& agent : agents) {
            states << Json::decode<Agent>(agent).status;
            // A bot without a guard record falls back to an empty one and so counts as not
            // tripped.
            tripped = tripped || Json::decode<Agent>(agent).guard_.value_or(AgentGuard{}).tripped.has_value();
        }
        QVERIFY(states.contains("paused") && states.contains("error"));
        QVERIFY(tripped);
    }

    void makingABot() {
        // The spaces around the name are deliberate: " Atlas " must be stored as "Atlas", which
        // the state check below confirms.
        const Answer made = client->send("POST", "/api/world/hires", token,
                                         QJsonObject{{"name", " Atlas "}, {"purpose", "Chase invoices"}, {"shape", "gem"}, {"color", "teal"}});
        QCOMPARE(made.status, 200);
        const QString id = made.json().value("id").toString();
        QVERIFY(id.startsWith("hire-"));
        const QJsonArray agents = client->send("GET", "/api/world/state", token).json().value("agents").toArray();
        // A new bot is appended, so it is the last agent in the state.
        QCOMPARE(Json::decode<Agent>(agents.last()).name, QStringLiteral("Atlas"));
        // The whole override object is compared, not single keys, so an extra entry such as the
        // name would fail. The overrides are keyed by the id that the hire answered.
        QCOMPARE(client->send("GET", "/api/world/agent-identity", token).json().value("overrides").toObject().value(id).toObject(),
                 (QJsonObject{{"shape", "gem"}, {"color", "teal"}}));
        // A taken name, in any letter case, is a conflict with words to show.
        const Answer taken = client->send("POST", "/api/world/hires", token, QJsonObject{{"name", "atlas"}});
        QCOMPARE(taken.status, 409);
        // The message must repeat the name as it was typed. The search is case-sensitive, so the
        // stored "Atlas" alone would not satisfy it.
        QVERIFY(taken.json().value("error").toString().contains("atlas"));
        // A name of spaces is empty once trimmed and is refused as bad input, not as a conflict.
        QCOMPARE(client->send("POST", "/api/world/hires", token, QJsonObject{{"name", "  "}}).status, 400);
    }

    void renaming() {
        // The bot is named by "key" in the body, not in the path, and the answer returns the
        // overrides of all bots, from which writer's is picked.
        const Answer renamed = client->send("PUT", "/api/world/agent-identity", token,
                                            QJsonObject{{"key", "writer"}, {"name", "Inkwell"}, {"color", "plum"}});
        QCOMPARE(renamed.status, 200);
        const QJsonObject writer = renamed.json().value("overrides").toObject().value("writer").toObject();
        QCOMPARE(writer.value("name").toString(), QStringLiteral("Inkwell"));
        QCOMPARE(writer.value("color").toString(), QStringLiteral("plum"));
        // A name of 25 characters is too long and gets a 400.
        QCOMPARE(client->send("PUT", "/api/world/agent-identity", token,
                              QJsonObject{{"key", "writer"}, {"name", QString(25, QLatin1Char('x'))}}).status,
                 400);
    }

    void aBotsPageAndItsChanges() {
        const Answer page = client->send("GET", "/api/world/bots/finance", token);
        QCOMPARE(page.status, 200);
        const BotPageView view = BotPageView::fromJson(Json::parse(page.body));
        QCOMPARE(view.id, QStringLiteral("finance"));
        QVERIFY(view.purpose && !view.learned.isEmpty() && !view.recentWork.isEmpty() && view.dailyLimit);
        // The page answers under the id "main", though the identity overrides hold the same bot as
        // "ops", as the look change below shows.
        QCOMPARE(client->send("GET", "/api/world/bots/main", token).json().value("id").toString(), QStringLiteral("main"));
        QCOMPARE(client->send("GET", "/api/world/bots/nobody", token).status, 404);

        // A look change is the identity's too; the answer carries words and the new page.
        const Answer saved = client->send("PATCH", "/api/world/bots/main", token,
                                          QJsonObject{{"change", QJsonObject{{"kind", "look"}, {"shape", "star"}, {"color", "amber"}}}});
        QCOMPARE(saved.status, 200);
        const BotPatchAnswer answer = BotPatchAnswer::fromJson(Json::parse(saved.body));
        // There is one entry of words per change: the single "change" gives 1 here, and the two in
        // "changes" give 2 further down.
        QCOMPARE(answer.words->size(), 1);
        QCOMPARE(answer.page->look->shape, std::optional<QString>(QStringLiteral("star")));
        // The change sent only a shape and a colour, so the look must come back without a head.
        QVERIFY(!answer.page->look->head);
        const QJsonObject ops = client->send("GET", "/api/world/agent-identity", token).json().value("overrides").toObject().value("ops").toObject();
        QCOMPARE(ops.value("color").toString(), QStringLiteral("amber"));

        // The plural form takes an array and applies all of it in one request; both the purpose
        // and the limit of 12 must be on the one page returned.
        const Answer many = client->send("PATCH", "/api/world/bots/finance", token,
                                         QJsonObject{{"changes", QJsonArray{BotChange::purpose("Books only").toJson(),
                                                                            BotChange::dailyLimit(12).toJson()}}});
        QCOMPARE(many.status, 200);
        const BotPatchAnswer both = BotPatchAnswer::fromJson(Json::parse(many.body));
        QCOMPARE(both.words->size(), 2);
        QCOMPARE(both.page->purpose, std::optional<QString>(QStringLiteral("Books only")));
        QCOMPARE(both.page->dailyLimit->max, std::optional<qint64>(12));
        // A change object without a kind is refused, even though the outer key is present.
        QCOMPARE(client->send("PATCH", "/api/world/bots/finance", token, QJsonObject{{"change", QJsonObject{}}}).status, 400);
    }
};

QL_TEST(TestBotRoutes)
#include "tst_BotRoutes.moc"
