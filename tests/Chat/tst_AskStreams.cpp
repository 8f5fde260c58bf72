#include "Quorlith/Stores/Chat/AnswerStream.h"
#include "Quorlith/Stores/Chat/MarkdownMemo.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QUrlQuery>

namespace {

const QString threadPath = QStringLiteral("/api/world/ask/thread");
const QString eventsPath = QStringLiteral("/api/world/ask/events");
const QString streamPath = QStringLiteral("/api/world/ask/stream");

QString query(const FakeService::Request& request, const QString& key) {
    return QUrlQuery(QUrl(request.path).query()).queryItemValue(key, QUrl::FullyDecoded);
}

}

// The answer stream of one reply.
class TestAnswerStream : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    AskStore& store() { return *world->store; }

    bool streamGone(const QString& id) { return waitUntil([&] { return !store().streaming().contains(id); }); }
    // The text the reply's open stream has taken in; empty when no stream of it is open.
    QString running(const QString& id) {
        for (const AnswerStream* answer : store().findChildren<AnswerStream*>())
            if (answer->replyId() == id && answer->state() == AnswerStream::State::open) return answer->runningText();
        return {};
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<ChatWorld>();
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({}, 0)));
    }
    void cleanup() { world.reset(); }

    // "after" is the UTF-16 length of the text held: five letters and one emoji outside the BMP are 7.
    void resumesAfterTheHeldText() {
        store().apply({chatMessage("r 1/x", 3, "assistant", "working", QStringLiteral("abcde\U0001F600"))}, false);
        auto stream = world->service->stream(QStringLiteral("GET"), streamPath);
        store().streamReply(QStringLiteral("r 1/x"));
        store().streamReply(QStringLiteral("r 1/x"));  // already streaming: nothing more opens
        QVERIFY(waitUntil([&] { return stream->opened(); }));
        const auto sent = world->sent("GET", streamPath);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().path.endsWith(QLatin1String("?message=r%201%2Fx&after=7")));
        QCOMPARE(sent.first().header("accept"), QStringLiteral("text/event-stream"));
        QVERIFY(!sent.first().hasHeader("last-event-id"));
    }

    void deltasResetsAndDone() {
        QVERIFY(await(store().load()).ok());  // a catch-up needs a loaded chat
        store().apply({chatMessage("r", 3, "assistant", "working", QStringLiteral("Hel"))}, false);
        auto stream = world->service->stream(QStringLiteral("GET"), streamPath);
        store().streamReply(QStringLiteral("r"));
        const qint64 version = store().messagesVersion();
        stream->push(sse("delta", {{QStringLiteral("text"), QStringLiteral("lo")}}, QStringLiteral("5")));
        QVERIFY(waitUntil([&] { return store().streamBodies().value("r") == QStringLiteral("Hello"); }));
        QCOMPARE(store().live().entryFor("r")->rounds, QStringList{QStringLiteral("Hello")});
        stream->push(sse("delta", {{QStringLiteral("nope"), 1}}));  // undecodable: skipped
        stream->push(sse("reset", {{QStringLiteral("body"), QStringLiteral("Hi")}}));
        QVERIFY(waitUntil([&] { return store().streamBodies().value("r") == QStringLiteral("Hi"); }));
        stream->push(sse("message", {{QStringLiteral("text"), QStringLiteral("ignored")}}));
        stream->push(sse("delta", {{QStringLiteral("text"), QStringLiteral(" there")}}));
        QVERIFY(waitUntil([&] { return store().streamBodies().value("r") == QStringLiteral("Hi there"); }));
        QCOMPARE(store().messagesVersion(), version);  // streaming never rewrote the list

        world->service->clearRequests();
        stream->push(sse("done", {}));  // no state, no body
        QVERIFY(streamGone("r"));
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
        QCOMPARE(store().messages().first().body, QStringLiteral("Hel"));  // the message's own body stays
        QVERIFY(!store().streamBodies().contains("r"));
        QVERIFY(waitUntil([&] { return !world->sent("GET", threadPath).isEmpty(); }));  // then a catch-up
        QVERIFY(waitUntil([&] { return stream->clientGone(); }));
    }

    void deltasBeforeTheMessageWait() {
        auto stream = world->service->stream(QStringLiteral("GET"), streamPath);
        store().streamReply(QStringLiteral("r"));
        stream->push(sse("delta", {{QStringLiteral("text"), QStringLiteral("One ")}}));
        stream->push(sse("reset", {{QStringLiteral("body"), QStringLiteral("Two ")}}));
        QVERIFY(waitUntil([&] { return stream->opened(); }));
        QVERIFY(waitUntil([&] { return running("r") == QStringLiteral("Two "); }));  // both taken in
        QVERIFY(store().streamBodies().isEmpty());
        store().apply({chatMessage("r", 3, "assistant", "working", QString())}, false);
        stream->push(sse("delta", {{QStringLiteral("text"), QStringLiteral("three")}}));
        QVERIFY(waitUntil([&] { return store().streamBodies().value("r") == QStringLiteral("Two three"); }));
        // A longer text that already begins with the running text stays.
        store().apply({chatMessage("r", 3, "assistant", "working", QStringLiteral("Two three four five"))}, false);
        stream->push(sse("delta", {{QStringLiteral("text"), QStringLiteral(" four")}}));
        QVERIFY(waitUntil([&] { return running("r") == QStringLiteral("Two three four"); }));
        QCOMPARE(store().streamBodies().value("r"), QStringLiteral("Two three four five"));
    }

    void doneAppliesTheFinalState() {
        store().apply({chatMessage("r", 3, "assistant", "working", QStringLiteral("x"))}, false);
        auto stream = world->service->stream(QStringLiteral("GET"), streamPath);
        store().streamReply(QStringLiteral("r"));
        stream->push(sse("done", {{QStringLiteral("state"), QStringLiteral("failed")}, {QStringLiteral("body"), QStringLiteral("It broke.")}}));
        QVERIFY(streamGone("r"));
        QCOMPARE(store().messages().first().state, QStringLiteral("failed"));
        QCOMPARE(store().messages().first().body, QStringLiteral("It broke."));
    }

    // "again" asks for a reconnect when the service closes: from the held text, with the last event id.
    void againReopens() {
        store().apply({chatMessage("r", 3, "assistant", "working", QString())}, false);
        auto first = world->service->stream(QStringLiteral("GET"), streamPath);
        store().streamReply(QStringLiteral("r"));
        first->push(sse("delta", {{QStringLiteral("text"), QStringLiteral("abc")}}, QStringLiteral("ev-3")));
        first->push(sse("again", {}));
        QVERIFY(waitUntil([&] { return store().streamBodies().value("r") == QStringLiteral("abc"); }));
        auto second = world->service->stream(QStringLiteral("GET"), streamPath);
        first->finish();
        QVERIFY(waitUntil([&] { return second->opened(); }));
        const auto sent = world->sent("GET", streamPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(query(sent.at(1), "after"), QStringLiteral("3"));
        QCOMPARE(sent.at(1).header("last-event-id"), QStringLiteral("ev-3"));
        // A plain close without "again" ends it, with no catch-up.
        world->service->clearRequests();
        second->finish();
        QVERIFY(streamGone("r"));
        QVERIFY(world->settle());
        QVERIFY(world->sent("GET", threadPath).isEmpty());
        QVERIFY(!store().streamUnavailable());
    }

    // Past what a reply shows, the store holds its head and one character more (the row shows the
    // notice); the stream keeps the whole, resumes after the held text, and the finished reply is whole.
    void aReplyPastWhatShowsIsHeldAtItsHead() {
        const qsizetype shown = MarkdownText::maxShownBytes;
        store().apply({chatMessage("r", 3, "assistant", "working", QString())}, false);
        auto first = world->service->stream(QStringLiteral("GET"), streamPath);
        store().streamReply(QStringLiteral("r"));
        const QString head(shown - 10, u'a');
        first->push(sse("delta", {{QStringLiteral("text"), head}}));
        QVERIFY(waitUntil([&] { return store().streamBodies().value("r") == head; }));
        first->push(sse("delta", {{QStringLiteral("text"), QString(100, u'b')}}));
        QVERIFY(waitUntil([&] { return running("r").size() == shown + 90; }));
        const QString held = head + QString(11, u'b');
        QCOMPARE(store().streamBodies().value("r"), held);
        QCOMPARE(store().live().entryFor("r")->rounds, QStringList{held});
        first->push(sse("delta", {{QStringLiteral("text"), QStringLiteral("ccc")}}));
        first->push(sse("again", {}));
        QVERIFY(waitUntil([&] { return running("r").endsWith(QLatin1String("ccc")); }));
        QCOMPARE(store().streamBodies().value("r"), held);
        QCOMPARE(store().live().entryFor("r")->rounds, QStringList{held});

        auto second = world->service->stream(QStringLiteral("GET"), streamPath);
        first->finish();
        QVERIFY(waitUntil([&] { return second->opened(); }));
        QCOMPARE(query(world->sent("GET", streamPath).at(1), "after"), QString::number(held.size()));
        const QString whole = head + QString(100, u'b') + QStringLiteral("ccc");
        second->push(sse("done", {{QStringLiteral("state"), QStringLiteral("done")}, {QStringLiteral("body"), whole}}));
        QVERIFY(streamGone("r"));
        QCOMPARE(store().messages().first().body, whole);
    }

    void failures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("unavailable");
        QTest::newRow("404") << 404 << QByteArray("application/json") << true;
        QTest::newRow("405") << 405 << QByteArray("application/json") << true;
        QTest::newRow("200 that is not a stream") << 200 << QByteArray("text/plain") << true;
        QTest::newRow("HTML page") << 200 << QByteArray("text/html") << true;
        QTest::newRow("401") << 401 << QByteArray("application/json") << false;
        QTest::newRow("503") << 503 << QByteArray("application/json") << false;
    }
    void failures() {
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(bool, unavailable);
        world->service->on(QStringLiteral("GET"), streamPath, FakeService::Response{status, "{}", type});
        store().apply({chatMessage("r", 3, "assistant", "working", QString())}, false);
        store().streamReply(QStringLiteral("r"));
        QVERIFY(streamGone("r"));
        QCOMPARE(store().streamUnavailable(), unavailable);
        world->service->clearRequests();
        store().streamReply(QStringLiteral("r"));
        if (unavailable) QVERIFY(store().streaming().isEmpty() && world->service->requests().isEmpty());
        else QVERIFY(store().streaming().contains("r"));
    }
};

// The thread event feed and the poll loop.
class TestThreadFeed : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    AskStore& store() { return *world->store; }

    void loadMain(qint64 cursor = 10) {
        world->service->on(QStringLiteral("GET"), threadPath,
                           FakeService::Response::json(threadAnswer({wireMessage("m1", 1)}, cursor,
                                                                    {{QStringLiteral("threadId"), QStringLiteral("t-main")}})));
        QVERIFY(await(store().load()).ok());
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<ChatWorld>();
        world->service->on(QStringLiteral("GET"), QStringLiteral("/api/world/ask/chats"),
                           FakeService::Response::json(R"({"chats":[{"id":"c-2","title":"Other"}]})"));
        world->service->stream(QStringLiteral("GET"), streamPath);
    }
    void cleanup() { world.reset(); }

    void messagesOfTheOpenChatAndOfOthers() {
        loadMain();
        await(world->chats->load());
        auto feed = world->service->stream(QStringLiteral("GET"), eventsPath);
        store().pollWhileOpen();
        QVERIFY(waitUntil([&] { return feed->opened(); }));
        QCOMPARE(query(world->sent("GET", eventsPath).first(), "after"), QStringLiteral("10"));
        QCOMPARE(store().feedState(), AskStore::FeedState::opening);

        feed->push(sse("message", wireMessage("m2", 12, "assistant", "done", "Hi", {{QStringLiteral("threadId"), QStringLiteral("t-main")}}),
                       QStringLiteral("12")));
        QVERIFY(waitUntil([&] { return store().messages().size() == 2; }));
        QVERIFY(store().eventsLive());
        QCOMPARE(store().feedState(), AskStore::FeedState::live);
        QCOMPARE(store().cursor(), 12);
        QVERIFY(!store().messages().last().threadId);

        // Another chat's question: not shown, that chat moves up and is named by it.
        world->chats->putFirst(ServerChat{QStringLiteral("c-3"), std::nullopt, QStringLiteral("New chat")});
        feed->push(sse("message", wireMessage("x1", 13, "user", "done", "Budget for May",
                                              {{QStringLiteral("threadId"), QStringLiteral("c-2")}, {QStringLiteral("kind"), QStringLiteral("question")}})));
        QVERIFY(waitUntil([&] { return world->chats->chats().first().id == QStringLiteral("c-2"); }));
        QCOMPARE(store().messages().size(), 2);
        QCOMPARE(store().streamCursor(), 13);

        // A question from a chat the list does not know reloads the list.
        world->service->clearRequests();
        feed->push(sse("message", wireMessage("x2", 14, "user", "done", "?",
                                              {{QStringLiteral("threadId"), QStringLiteral("c-9")}, {QStringLiteral("kind"), QStringLiteral("question")}})));
        QVERIFY(waitUntil([&] { return !world->sent("GET", "/api/world/ask/chats").isEmpty(); }));

        // No thread: always the open chat. A working message starts its answer stream.
        feed->push(sse("message", wireMessage("w1", 15, "assistant", "working", "")));
        QVERIFY(waitUntil([&] { return store().streaming().contains("w1"); }));
        QCOMPARE(store().messages().size(), 3);

        // Other events move only the position.
        feed->push(sse("ping", {{QStringLiteral("x"), 1}}, QStringLiteral("42")));
        feed->push(sse("message", {{QStringLiteral("bad"), true}}, QStringLiteral("not-a-number")));
        QVERIFY(waitUntil([&] { return store().streamCursor() == 42; }));
        QCOMPARE(store().messages().size(), 3);

        store().stopPolling();
        QVERIFY(waitUntil([&] { return feed->clientGone(); }));
        QCOMPARE(store().feedState(), AskStore::FeedState::off);
    }

    void reopensWhereItStopped() {
        loadMain(10);
        auto first = world->service->stream(QStringLiteral("GET"), eventsPath);
        store().pollWhileOpen();
        first->push(sse("message", wireMessage("m2", 30, "assistant", "done", "", {}), QStringLiteral("31")));
        QVERIFY(waitUntil([&] { return store().streamCursor() == 31; }));
        // A normal close reopens at once (on the next turn of the clock).
        auto second = world->service->stream(QStringLiteral("GET"), eventsPath);
        first->finish();
        QVERIFY(waitUntil([&] { return store().feedState() == AskStore::FeedState::opening && !store().eventsLive(); }));
        world->clock.advance(0);
        QVERIFY(waitUntil([&] { return second->opened(); }));
        auto sent = world->sent("GET", eventsPath);
        QCOMPARE(query(sent.at(1), "after"), QStringLiteral("31"));
        QCOMPARE(sent.at(1).header("last-event-id"), QStringLiteral("31"));

        // A dropped connection waits 3 s.
        second->push(sse("message", wireMessage("m3", 33, "assistant", "done", "", {}), QStringLiteral("33")));
        QVERIFY(waitUntil([&] { return store().streamCursor() == 33; }));
        auto third = world->service->stream(QStringLiteral("GET"), eventsPath);
        second->cut();
        QVERIFY(waitUntil([&] { return store().feedState() == AskStore::FeedState::waiting; }));
        QVERIFY(store().eventsLive());
        world->clock.advance(2999);
        QCOMPARE(world->clock.nextDelay(), 1);  // the reopen still waits: nothing was sent early
        QCOMPARE(world->sent("GET", eventsPath).size(), 2);
        world->clock.advance(1);
        QVERIFY(!store().eventsLive());
        QVERIFY(waitUntil([&] { return third->opened(); }));
        sent = world->sent("GET", eventsPath);
        QCOMPARE(query(sent.at(2), "after"), QStringLiteral("33"));
        QCOMPARE(sent.at(2).header("last-event-id"), QStringLiteral("33"));
    }

    // No feed on the service: it is off for the store's life, and polling every 2 s keeps the chat.
    void unavailableFeedFallsBackToPolling() {
        loadMain();
        world->service->on(QStringLiteral("GET"), eventsPath, FakeService::Response::json(R"({"error":"no"})", 404));
        store().pollWhileOpen();
        QVERIFY(waitUntil([&] { return store().eventsUnavailable(); }));
        QCOMPARE(store().feedState(), AskStore::FeedState::unavailable);
        world->service->clearRequests();
        world->clock.advance(1999);
        QCOMPARE(world->clock.nextAlarmDelay(), 1);  // the loop still sleeps: nothing was fetched early
        QVERIFY(world->sent("GET", threadPath).isEmpty());
        world->clock.advance(1);
        QVERIFY(waitUntil([&] { return world->sent("GET", threadPath).size() == 1; }));
        QCOMPARE(query(world->sent("GET", threadPath).first(), "since"), QStringLiteral("10"));
        // The list is read with the first pass too (never loaded yet).
        QVERIFY(waitUntil([&] { return world->sent("GET", "/api/world/ask/chats").size() == 1; }));
        // A later screen does not try the feed again.
        store().stopPolling();
        world->service->clearRequests();
        store().pollWhileOpen();
        QVERIFY(world->settle());
        QVERIFY(world->sent("GET", eventsPath).isEmpty());
    }

    void intervals() {
        loadMain();
        auto feed = world->service->stream(QStringLiteral("GET"), eventsPath);
        store().pollWhileOpen();
        QCOMPARE(world->clock.nextAlarmDelay(), 2000);  // the feed is not live yet
        feed->push(sse("message", wireMessage("m2", 11, "assistant", "done", ""), QStringLiteral("11")));
        QVERIFY(waitUntil([&] { return store().eventsLive(); }));
        world->clock.advance(2000);
        QVERIFY(waitUntil([&] { return world->sent("GET", threadPath).size() == 2; }));
        QVERIFY(waitUntil([&] { return world->clock.nextAlarmDelay() == 15000; }));

        // A reply being written: every 0.3 s, live feed or not.
        store().apply({chatMessage("w", 12, "assistant", "working", "")}, false);
        world->clock.advance(15000);
        QVERIFY(waitUntil([&] { return world->clock.nextAlarmDelay() == 300; }));
        const int before = int(world->sent("GET", threadPath).size());
        world->clock.advance(300);
        QVERIFY(waitUntil([&] { return world->sent("GET", threadPath).size() == before + 1; }));

        // In the background the loop asks nothing and keeps no timer: the wait already set ends, and
        // then nothing wakes the process until the window is back.
        QVERIFY(waitUntil([&] { return world->clock.nextAlarmDelay() == 300; }));
        store().setForeground(false);
        world->service->clearRequests();
        world->clock.advance(300);
        QVERIFY(waitUntil([&] { return world->clock.nextAlarmDelay() == -1; }));
        world->clock.advance(3 * 60 * 1000);
        QCOMPARE(world->clock.nextAlarmDelay(), -1);
        QVERIFY(world->settle());
        QVERIFY(world->sent("GET", threadPath).isEmpty());
        // Back in the foreground the cadence goes on from a full interval: the reply is still being
        // written, however long it has been, so every 0.3 s.
        store().setForeground(true);
        QCOMPARE(world->clock.nextAlarmDelay(), 300);
        QVERIFY(world->settle());
        QVERIFY(world->sent("GET", threadPath).isEmpty());
        world->clock.advance(300);
        QVERIFY(waitUntil([&] { return world->sent("GET", threadPath).size() == 1; }));
        // Once it is done, the live feed's pace holds again.
        QVERIFY(waitUntil([&] { return world->clock.nextAlarmDelay() == 300; }));
        store().apply({chatMessage("w", 12, "assistant", "done", "")}, false);
        world->clock.advance(300);
        QVERIFY(waitUntil([&] { return world->sent("GET", threadPath).size() == 2; }));
        QVERIFY(waitUntil([&] { return world->clock.nextAlarmDelay() == 15000; }));
        // Hidden and shown again before the wait ends: still one catch-up per interval.
        store().setForeground(false);
        store().setForeground(true);
        QCOMPARE(world->clock.nextAlarmDelay(), 15000);
    }

    // A wait ends inside ring() itself (a stopped loop is over when stop returns, with no event loop
    // pass needed), when its time comes, or when the alarm is deleted unrung.
    void alarmEndsItsWaitAtOnce() {
        auto sleeper = [](ChatAlarm* alarm, bool* woke) -> QCoro::Task<> {
            co_await alarm->wait();
            *woke = true;
        };
        ManualClock clock;
        bool cut = false, timed = false, gone = false;
        ChatAlarm* first = ChatAlarm::set(clock, 1000);
        sleeper(first, &cut);
        first->ring();
        QVERIFY(cut);
        sleeper(ChatAlarm::set(clock, 500), &timed);
        clock.advance(499);
        QVERIFY(!timed);
        clock.advance(1);
        QVERIFY(timed);
        ChatAlarm* third = ChatAlarm::set(clock, 500);
        sleeper(third, &gone);
        delete third;
        QVERIFY(gone);
    }

    void workingMessage() {
        store().apply({chatMessage("z", 0, "assistant", "working", ""), chatMessage("a", 2, "assistant", "working", ""),
                       chatMessage("b", 5, "assistant", "working", ""), chatMessage("c", 6)},
                      false);
        QCOMPARE(store().workingMessage()->id, QStringLiteral("b"));
        QVERIFY(store().hasWorkingMessage());
        store().apply({chatMessage("a", 2), chatMessage("b", 5)}, false);
        QVERIFY(!store().workingMessage());
        QVERIFY(store().hasWorkingMessage());  // the one at sequence 0 still counts here
    }

    // After a visit to another chat, the main chat still tells its own messages from other chats'.
    void mainChatKeepsItsThreadAcrossSwitches() {
        loadMain();
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({}, 10)));
        store().switchChat(QStringLiteral("c-2"));
        store().switchChat(std::nullopt);
        QCOMPARE(store().openThreadId(), std::optional<QString>(QStringLiteral("t-main")));
        auto feed = world->service->stream(QStringLiteral("GET"), eventsPath);
        store().pollWhileOpen();
        feed->push(sse("message", wireMessage("o1", 20, "assistant", "done", "elsewhere", {{QStringLiteral("threadId"), QStringLiteral("t-x")}})));
        feed->push(sse("message", wireMessage("m5", 21, "assistant", "done", "here", {{QStringLiteral("threadId"), QStringLiteral("t-main")}})));
        QVERIFY(waitUntil([&] { return store().messages().size() == 2; }));
        QCOMPARE(store().messages().last().id, QStringLiteral("m5"));
    }
};

QL_TEST(TestAnswerStream)
QL_TEST(TestThreadFeed)
#include "tst_AskStreams.moc"
