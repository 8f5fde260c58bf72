/*
 * Checks what the chat code reads from the service and what it sends. Some tests decode short JSON
 * texts straight into wire records to see which fields are required, which may be absent and which
 * bad values are passed over. The others run the store of a ChatWorld against its fake service and
 * compare the recorded requests or the paths it builds. A new world is made before each test, and
 * headers() replaces it with one of its own.
 */
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Wire/AskWire.h"
#include "Quorlith/Wire/CardActionRecords.h"
#include "Quorlith/Wire/ServerChat.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QTest>

namespace {

template <class T>
std::optional<T> decoded(const QByteArray& json) {
    // A DecodingError becomes an empty optional, so a refused record can be checked like a value;
    // other exceptions pass through.
    try {
        return T::fromJson(Json::parse(json));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}

class TestChatWire : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<ChatWorld> world;

private Q_SLOTS:
    void init() {
        // The stored key is removed before the world is made, so the new world cannot start from a
        // value an earlier test left under it.
        preferences.app().remove(QStringLiteral("quorlith.server-features.v1"));
        world = std::make_unique<ChatWorld>();
    }
    void cleanup() { world.reset(); }

    // A required text may be neither absent nor null, while extra keys are ignored and an empty
    // body is accepted. An optional field may be absent, but a wrong type, here the number 1 for
    // the state, refuses the whole record.
    void eventRecords() {
        QVERIFY(!decoded<AskWire::D>("{}"));
        QVERIFY(!decoded<AskWire::D>(R"({"text":null})"));
        QCOMPARE(decoded<AskWire::D>(R"({"text":"x","more":1})")->text, QStringLiteral("x"));
        QCOMPARE(decoded<AskWire::B>(R"({"body":""})")->body, QString());
        const auto done = decoded<AskWire::F>("{}");
        QVERIFY(done && !done->state && !done->body);
        QVERIFY(!decoded<AskWire::F>(R"({"state":1})"));
    }

    void followUpRecords() {
        const auto empty = decoded<AskWire::Took>("{}");
        QVERIFY(empty && !empty->accepted && !empty->userMessage);
        const auto refused = decoded<AskWire::Took>(R"({"accepted":false,"userMessage":null})");
        QCOMPARE(refused->accepted, std::optional<bool>(false));
        QVERIFY(!refused->userMessage);
        QVERIFY(!decoded<AskWire::Took>(R"({"userMessage":{"body":"no id"}})"));
        const AskWire::FollowUpBody body{QStringLiteral("r"), QStringLiteral("w"), QStringLiteral("C"), std::nullopt};
        // The fourth member is empty and its key is left out, not sent as null. QJsonObject keeps
        // its keys sorted, hence the alphabetical order.
        QCOMPARE(body.toJson().keys(), (QStringList{"clientId", "message", "replyId"}));
        QCOMPARE(AskWire::StopBody{QStringLiteral("a/1")}.toJson(), (QJsonObject{{QStringLiteral("answerId"), QStringLiteral("a/1")}}));
        QCOMPARE(Json::serialize(AskWire::StopBody{QStringLiteral("a/1")}.toJson()), QByteArray(R"({"answerId":"a/1"})"));
    }

    // In a list, the chat with a number for its id is dropped and the other stays, whereas a
    // single renamed chat without a title is refused. In the action answer, a cursor or note of
    // the wrong type reads as absent.
    void chatRecords() {
        const auto list = decoded<ServerChatList>(R"({"chats":[{"id":"a","title":"A","kind":null},{"id":5,"title":"B"}]})");
        QCOMPARE(list->chats.size(), 1);
        QVERIFY(!list->chats.first().kind);
        QVERIFY(!decoded<ServerChatRenamed>(R"({"chat":{"id":"a"}})"));
        const A2UIActionResponse answer =
            A2UIActionResponse::fromJson(Json::parse(R"({"stored":"yes","cursor":"x","note":3})"), QStringLiteral("c"));
        QVERIFY(answer.stored && !answer.cursor && !answer.note);
    }

    // Every chat request carries the common headers; the content type only with a body.
    void headers() {
        world = std::make_unique<ChatWorld>(false, QStringLiteral("biz-1"));
        world->service->on(QStringLiteral("GET"), QStringLiteral("/api/world/ask/thread"), FakeService::Response::json(threadAnswer({}, 0)));
        world->service->on(QStringLiteral("POST"), QStringLiteral("/api/world/ask/chats"), FakeService::Response::json("{}", 500));
        await(world->store->load());
        await(world->store->newChat());
        const auto get = world->sent("GET", "/api/world/ask/thread").first();
        const auto post = world->sent("POST", "/api/world/ask/chats").first();
        for (const auto& request : {get, post}) {
            QCOMPARE(request.header("authorization"), QStringLiteral("Bearer token-1"));
            QCOMPARE(request.header("x-ql-cards"), QStringLiteral("chat.v1"));
            QCOMPARE(request.header("x-quorlith-business"), QStringLiteral("biz-1"));
            QCOMPARE(request.header("accept"), QStringLiteral("application/json"));
        }
        QVERIFY(!get.hasHeader("content-type"));
        QVERIFY(get.body.isEmpty());
        QCOMPARE(post.header("content-type"), QStringLiteral("application/json"));
        // A new chat has nothing to say yet still sends an empty object, which is why this request
        // has a content type.
        QCOMPARE(post.body, QByteArray("{}"));
    }

    // A stop answered with an HTML page: the service has no stop, and the feature is marked missing.
    void htmlOnTheStopPath() {
        world->service->on(QStringLiteral("POST"), QStringLiteral("/api/world/ask/thread/stop"), FakeService::Response::html(200));
        world->store->apply({chatMessage("r", 2, "assistant", "working", "x")}, false);
        world->store->stop();
        QVERIFY(waitUntil([&] { return world->features->isMissing(ServerFeatures::Feature::askStop); }));
        QCOMPARE(world->sent("POST", "/api/world/ask/thread/stop").size(), 1);  // not tried again
        QVERIFY(waitUntil([&] { return !world->store->localNotes().isEmpty(); }));
        QCOMPARE(world->store->localNotes().first().text, QStringLiteral("The stop did not reach quorlith, so the bot may still be working on this reply."));
    }

    // Left as they are, "&" would start another parameter, "#" would end the query and "+" could
    // be read as a space. With no chat chosen the thread parameter is left out altogether.
    void threadPathEncodesTheChat() {
        world->store->switchChat(QStringLiteral("a/b?c#d&e=f+g"));
        QCOMPARE(world->store->threadPath(12), QStringLiteral("/api/world/ask/thread?since=12&thread=a%2Fb%3Fc%23d%26e%3Df%2Bg"));
        world->store->switchChat(std::nullopt);
        QCOMPARE(world->store->threadPath(0), QStringLiteral("/api/world/ask/thread?since=0"));
    }
};

QL_TEST(TestChatWire)
#include "tst_ChatWire.moc"
