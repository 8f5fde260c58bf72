/*
 * Answers cards through AskStore::answerCard against a local fake service, then checks both the
 * outcome the caller gets and what the store keeps. The usual path is to register a canned reply
 * on the card's action route, send the request built by a helper, await the outcome, then read the
 * store's messages, answered cards, cursor and streaming set. Helpers build cards as JSON and wrap
 * them in a chat message, so the same shapes serve as chat content and as service replies. Most
 * tests share a ChatWorld that is rebuilt around each run; the catalog test signs in to a whole
 * AppWorld instead.
 */
#include "tests/Cards/CardFixtures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

const QString threadPath = QStringLiteral("/api/world/ask/thread");

// The smallest card the client draws: a root column alone.
QJsonObject card(const QString& id, const QString& state) {
    return CardFixtures::surface({CardFixtures::part(QStringLiteral("root"), QStringLiteral("Column"))}, {}, state,
                                 QStringLiteral("test"), id);
}

// The cards travel in the extra fields of chatMessage and keep their list order, so surfaces.at(0)
// in a test is the first card passed here.
AskThreadMessage holder(const QString& id, qint64 seq, const QList<QJsonObject>& cards) {
    QJsonArray surfaces;
    for (const QJsonObject& c : cards) surfaces.append(c);
    return chatMessage(id, seq, QStringLiteral("assistant"), QStringLiteral("done"), QStringLiteral("Pick one"),
                       {{QStringLiteral("surfaces"), surfaces}});
}

// The default message id matches the "h1" that the tests give to holder(), so the request points
// at a message the store may already have. The surface id comes first as a parameter but last in
// the struct.
A2UIActionRequest request(const QString& surfaceId, const QString& messageId = QStringLiteral("h1")) {
    return {messageId, QStringLiteral("choose.pick"), QStringLiteral("picker"), QStringLiteral("2026-03-01T09:00:00.000Z"),
            QJsonObject{{QStringLiteral("optionId"), QStringLiteral("tue")}}, QStringLiteral("ca_0123456789abcdef0123456789abcdef"),
            surfaceId};
}

// Gives an empty string when the surface is not an object or has no state, so a comparison with a
// real state then fails rather than crashes.
QString stateOf(const JSONValue& surface) { return surface.json().toObject().value(QStringLiteral("state")).toString(); }

using Kind = A2UIActionResult::Kind;

}

// Qt Test runs init() and cleanup() around each test function and each data row, so no answered
// card, cursor or canned reply carries over from one row to the next.
class TestAskCards : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    AskStore& store() { return *world->store; }
    // Covers the single card id "card 1", whose space is %20 in the path. A test that answers a
    // card with another id needs its own route.
    void answerWith(const FakeService::Response& response) {
        world->service->on(QStringLiteral("POST"), QStringLiteral("/api/world/ask/surfaces/card%201/action"), response);
    }

private Q_SLOTS:
    // Gives the stream and thread routes a reply up front: the thread is an empty chat at cursor
    // 0. A test that needs other chat content registers threadPath again.
    void init() {
        world = std::make_unique<ChatWorld>();
        world->service->stream(QStringLiteral("GET"), QStringLiteral("/api/world/ask/stream"));
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({}, 0)));
    }
    void cleanup() { world.reset(); }

    // The kind is stored as an int, which needs no metatype, and cast back for comparison. Words
    // are empty for ok and expired rows; failed rows carry the sentence the user is shown.
    void outcomes_data() {
        QTest::addColumn<FakeService::Response>("response");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("words");
        using R = FakeService::Response;
        QTest::newRow("stored") << R::json(R"({"stored":true})") << int(Kind::ok) << QString();
        QTest::newRow("no stored key counts as stored") << R::json("{}") << int(Kind::ok) << QString();
        QTest::newRow("not stored with a note") << R::json(R"({"stored":false,"note":"Too late for that."})") << int(Kind::failed)
                                                << QStringLiteral("Too late for that.");
        QTest::newRow("not stored without a note") << R::json(R"({"stored":false})") << int(Kind::failed) << QStringLiteral("That did not send. Try again.");
        QTest::newRow("404") << R::json("{}", 404) << int(Kind::expired) << QString();
        QTest::newRow("410") << R::json("{}", 410) << int(Kind::expired) << QString();
        // A web page with status 200 is no answer from the action route, so it must end like a 404
        // and not pass as stored.
        QTest::newRow("missing route") << R::html(200) << int(Kind::expired) << QString();
        QTest::newRow("400 with words") << R::json(R"({"error":"Pick a day first."})", 400) << int(Kind::failed)
                                        << QStringLiteral("Pick a day first.");
        // The fallback sentence for a 400 differs from the one for 403 and 500, so the statuses
        // cannot share one default.
        QTest::newRow("400 without words") << R::json("{}", 400) << int(Kind::failed)
                                           << QStringLiteral("The server could not do that right now. Try again.");
        QTest::newRow("403") << R::json("{}", 403) << int(Kind::failed) << QStringLiteral("That did not send. Try again.");
        QTest::newRow("500") << R::json("{}", 500) << int(Kind::failed) << QStringLiteral("That did not send. Try again.");
        // Cut-off JSON: the reply arrives, but nothing in it confirms the answer was stored, so it
        // counts as failed. Compare the "{}" row, which is readable and counts as ok.
        QTest::newRow("unreadable") << R::json("[1") << int(Kind::failed) << QStringLiteral("That did not send. Try again.");
        // An answer that never comes in the test's time: only the time-out ends the wait.
        QTest::newRow("time-out") << R::json("{}").held(FakeService::hold()) << int(Kind::failed)
                                  << QStringLiteral("That did not send. Check your connection and try again.");
    }
    void outcomes() {
        QFETCH(FakeService::Response, response);
        QFETCH(int, kind);
        QFETCH(QString, words);
        // A short limit only where the time-out is the outcome: an answer that comes waits as long as
        // a loaded machine needs.
        const bool timesOut = response.hold != nullptr;
        // The limits must be in place before answerCard() starts. The held row gets 0.3 as its
        // second value and the others get 60.
        store().setTimeouts(AskWire::Timeouts{20, timesOut ? 0.3 : 60, 15, 15});
        answerWith(response);
        const auto outcome = await(store().answerCard(request(QStringLiteral("card 1")), std::nullopt));
        // Even a 500 or a time-out comes back as a value, so callers read kind and words instead
        // of handling an error.
        QVERIFY(outcome.ok());
        QCOMPARE(int(outcome.value->kind), kind);
        QCOMPARE(outcome.value->words, words);
        const auto sent = world->service->requests();
        QCOMPARE(sent.first().path, QStringLiteral("/api/world/ask/surfaces/card%201/action"));
        const QJsonObject body = bodyOf(sent.first());
        // QJsonObject returns its keys sorted, hence the alphabetical list. The comparison is
        // exact: request() fills seven fields, six go into the body, and the surface id travels in
        // the path alone.
        QCOMPARE(body.keys(), (QStringList{"clientId", "context", "messageId", "name", "sourceComponentId", "timestamp"}));
        // A failed or expired answer must leave no mark: a card remembered as answered would later
        // show as submitted even where the chat says open.
        if (kind != int(Kind::ok)) QVERIFY(store().answeredCards().isEmpty());
    }

    // Answered elsewhere: the card hears it only once the chat has been caught up.
    void conflictCatchesUpFirst() {
        answerWith(FakeService::Response::json("{}", 409));
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({}, 0)));
        // Loads the empty chat first, so the message found at the end can have come from the
        // catch-up alone.
        await(store().load());
        const auto catchUp = FakeService::hold();
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({wireMessage("late", 5)}, 5)).held(catchUp));
        // Kept as a running task rather than awaited, so the test can look at it while the
        // catch-up is held.
        auto answering = store().answerCard(request(QStringLiteral("card 1")), QStringLiteral("bot-1"));
        QVERIFY(QTest::qWaitFor([&] { return catchUp->waiting() == 1; }, QLTest::waitMs));
        // The held thread request shows that the 409 has been handled, yet the caller must still
        // be waiting.
        QVERIFY(!answering.isReady());
        catchUp->release();
        const auto outcome = await(std::move(answering));
        QCOMPARE(outcome.value->kind, Kind::answeredElsewhere);
        QCOMPARE(store().messages().size(), 1);  // caught up before the answer came back
    }

    void storedAnswerIsApplied() {
        // Two cards in one message, so the test can see that answering one leaves its neighbour
        // open.
        store().apply({holder("h1", 3, {card("card 1", "open"), card("other", "open")})}, false);
        const QJsonObject answered = card("card 1", "submitted");
        answerWith(FakeService::Response::json(jsonBytes(
            {{QStringLiteral("stored"), true},
             {QStringLiteral("surface"), answered},
             {QStringLiteral("userMessage"), wireMessage("u1", 4, "user", "done", "You chose Tuesday.")},
             {QStringLiteral("assistantMessage"), wireMessage("a1", 5, "assistant", "working", "")},
             {QStringLiteral("cursor"), 5}})));
        QCOMPARE(await(store().answerCard(request(QStringLiteral("card 1")), std::nullopt)).value->kind, Kind::ok);
        // The held message h1 plus u1 and a1 from the reply make three.
        QCOMPARE(store().messages().size(), 3);
        QCOMPARE(stateOf(store().messages().first().surfaces.at(0)), QStringLiteral("submitted"));
        QCOMPARE(stateOf(store().messages().first().surfaces.at(1)), QStringLiteral("open"));
        QCOMPARE(store().cursor(), 5);
        // a1 arrived in state "working", so the store treats it as a reply still being written.
        QVERIFY(store().streaming().contains("a1"));
        QVERIFY(store().answeredCards().contains("card 1"));

        // An older copy of the message, sent before the service saw the answer, keeps the card answered;
        // the service's own later state is shown as it comes.
        store().apply({holder("h1", 3, {card("card 1", "open"), card("other", "open")})}, true);
        QCOMPARE(stateOf(store().messages().first().surfaces.at(0)), QStringLiteral("submitted"));
        // The remembered answer overrides "open" but not "expired": it corrects stale copies
        // without hiding a later state.
        store().apply({holder("h1", 3, {card("card 1", "expired"), card("other", "open")})}, true);
        QCOMPARE(stateOf(store().messages().first().surfaces.at(0)), QStringLiteral("expired"));
    }

    // The first reply names a message the store does not have: the card is remembered by its own
    // id, and no message is made up for it. When that message arrives with the card still open, it
    // shows as submitted.
    void answerForAnUnseenMessageOrWithoutACard() {
        answerWith(FakeService::Response::json(jsonBytes({{QStringLiteral("surface"), card("card 1", "submitted")}, {QStringLiteral("cursor"), 2}})));
        QCOMPARE(await(store().answerCard(request(QStringLiteral("card 1"), QStringLiteral("not-here")), std::nullopt)).value->kind, Kind::ok);
        QVERIFY(store().answeredCards().contains("card 1"));
        QVERIFY(store().messages().isEmpty());
        store().apply({holder("not-here", 1, {card("card 1", "open")})}, false);
        QCOMPARE(stateOf(store().messages().first().surfaces.first()), QStringLiteral("submitted"));

        answerWith(FakeService::Response::json(jsonBytes({{QStringLiteral("stored"), true},
                                                          {QStringLiteral("surface"), QJsonObject{{QStringLiteral("state"), QStringLiteral("open")}}},
                                                          {QStringLiteral("cursor"), 1},
                                                          {QStringLiteral("userMessage"), wireMessage("u2", 9, "user")}})));
        QCOMPARE(await(store().answerCard(request(QStringLiteral("card 1")), std::nullopt)).value->kind, Kind::ok);
        QCOMPARE(store().answeredCards().size(), 1);  // a surface without an id is no card
        // "not-here" from the first half and u2 from this reply. The user message is taken in even
        // though the surface beside it is ignored.
        QCOMPARE(store().messages().size(), 2);
        QCOMPARE(store().cursor(), 2);  // 1 is below what the store had
    }

    // An updated copy the client cannot draw counts as absent: the card stays as the chat has it.
    void refusedCopyKeepsTheCard_data() {
        // Each row starts from a submitted copy with the right card id and spoils one thing, so
        // the refusal can be traced to that one thing.
        QTest::addColumn<QJsonObject>("copy");
        QJsonObject newer = card(QStringLiteral("card 1"), QStringLiteral("submitted"));
        newer.insert(QStringLiteral("version"), QStringLiteral("2.0"));
        QTest::newRow("another version") << newer;
        QJsonObject noRoot = card(QStringLiteral("card 1"), QStringLiteral("submitted"));
        QJsonObject create = noRoot.value(QStringLiteral("createSurface")).toObject();
        // The sole component is now called "top", so no component has the id "root" to start
        // drawing from.
        create.insert(QStringLiteral("components"), QJsonArray{CardFixtures::part(QStringLiteral("top"), QStringLiteral("Column"))});
        noRoot.insert(QStringLiteral("createSurface"), create);
        QTest::newRow("no root") << noRoot;
        QJsonObject foreign = card(QStringLiteral("card 1"), QStringLiteral("submitted"));
        // value() returns a copy of the nested object, so the edited one has to be inserted back
        // or the row would carry the unchanged catalog.
        create = foreign.value(QStringLiteral("createSurface")).toObject();
        create.insert(QStringLiteral("catalogId"), QStringLiteral("https://elsewhere.example/a2ui/catalogs/chat/v1/catalog.json"));
        foreign.insert(QStringLiteral("createSurface"), create);
        QTest::newRow("another catalog") << foreign;
    }
    void refusedCopyKeepsTheCard() {
        QFETCH(QJsonObject, copy);
        store().apply({holder("h1", 3, {card("card 1", "open")})}, false);
        answerWith(FakeService::Response::json(jsonBytes({{QStringLiteral("stored"), true}, {QStringLiteral("surface"), copy}})));
        // The outcome is still ok, because the service did store the answer; refusing the copy
        // affects the display alone.
        QCOMPARE(await(store().answerCard(request(QStringLiteral("card 1")), std::nullopt)).value->kind, Kind::ok);
        QCOMPARE(store().messages().first().surfaces.size(), 1);
        // Compares the whole card, not just its state, so a partly merged copy would fail as well.
        QCOMPARE(store().messages().first().surfaces.first().json().toObject(), card("card 1", "open"));
        QVERIFY(!store().answeredCards().contains("card 1"));
    }

    // A signed-in account reads cards against the catalog of its own service: a card that service
    // names by its origin is drawn, one naming a placeholder origin is not.
    void theAccountsCatalogIsItsServicesOwn() {
        AppWorld app;
        AccountSession* account = app.signIn();
        QVERIFY(account);
        // Dropping the path from the service's base address leaves its scheme, host and port, on
        // which the catalog id is built.
        const QString origin = app.service().base().adjusted(QUrl::RemovePath).toString();
        const QString catalog = origin + QStringLiteral("/a2ui/catalogs/chat/v1/catalog.json");
        QCOMPARE(account->ask().cardCatalogId(), catalog);
        // The placeholder must come first. Both rounds use the same account and card id, so once
        // the accepted copy has marked "card 1" as answered, a refused one could no longer be told
        // apart.
        for (const QString& named : {QStringLiteral("https://app.quorlith.invalid/a2ui/catalogs/chat/v1/catalog.json"), catalog}) {
            QJsonObject copy = card(QStringLiteral("card 1"), QStringLiteral("submitted"));
            QJsonObject create = copy.value(QStringLiteral("createSurface")).toObject();
            create.insert(QStringLiteral("catalogId"), named);
            copy.insert(QStringLiteral("createSurface"), create);
            app.service().on(QStringLiteral("POST"), QStringLiteral("/api/world/ask/surfaces/card%201/action"),
                             FakeService::Response::json(jsonBytes({{QStringLiteral("stored"), true}, {QStringLiteral("surface"), copy}})));
            QCOMPARE(await(account->ask().answerCard(request(QStringLiteral("card 1")), std::nullopt)).value->kind, Kind::ok);
            QCOMPARE(account->ask().answeredCards().contains(QStringLiteral("card 1")), named == catalog);
        }
    }

    // With a bot id given, the two messages go to lastAgentTurn() and the main chat stays
    // untouched: its cursor remains 0 although the reply says 5, and a1 does not join its
    // streaming set.
    void inABotsConversation() {
        answerWith(FakeService::Response::json(jsonBytes({{QStringLiteral("stored"), true},
                                                          {QStringLiteral("userMessage"), wireMessage("u1", 4, "user", "done", "Yes")},
                                                          {QStringLiteral("assistantMessage"), wireMessage("a1", 5, "assistant", "working", "")},
                                                          {QStringLiteral("cursor"), 5}})));
        QCOMPARE(await(store().answerCard(request(QStringLiteral("card 1")), QStringLiteral("bot-1"))).value->kind, Kind::ok);
        QCOMPARE(store().lastAgentTurn().size(), 2);
        QVERIFY(store().messages().isEmpty());
        QCOMPARE(store().cursor(), 0);
        QVERIFY(store().streaming().isEmpty());
        // The working reply still gets a live text entry, so its text can be followed outside the
        // main chat.
        QVERIFY(store().live().entryFor("a1"));
    }
};

// The moc include below must stay: the class declares Q_OBJECT inside a source file, so its
// meta-object code has to be compiled here.
QL_TEST(TestAskCards)
#include "tst_AskCards.moc"
