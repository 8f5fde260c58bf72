/*
 * Drives an AskStore against a scripted fake service and checks what loading, catching up and
 * switching chats leave in its messages, cursor, note and error. Before each test, init() builds a
 * fresh ChatWorld, empties the snapshot cache and gives the chat list an empty answer. A test then
 * scripts the thread path, starts a store call and compares the outcome. Some calls are awaited to
 * their end; others are left running while a hold keeps their answer back, so that two requests
 * cross in a chosen order. Answers have to be scripted before the call that asks for them.
 */
#include "Quorlith/Service/SnapshotCache.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QTest>
#include <QUrlQuery>

namespace {

// Answers are registered and requests looked up by these bare paths, while a recorded request's
// own path carries its query too, as in "/api/world/ask/thread?since=0".
const QString threadPath = QStringLiteral("/api/world/ask/thread");
const QString chatsPath = QStringLiteral("/api/world/ask/chats");

// The cursor a request asked from: "10" for "/api/world/ask/thread?since=10", and an empty string
// when the query has no such item.
QString since(const FakeService::Request& request) {
    return QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("since"));
}

// A test that wants the answer to arrive keeps its own pointer to the hold and calls release() on
// it. One that passes a new hold and keeps no pointer gets an answer that stays out for the whole
// test.
FakeService::Response held(const QByteArray& body, std::shared_ptr<FakeService::Hold> until) {
    return FakeService::Response::json(body).held(std::move(until));
}

}

class TestAskLoad : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    // Declared after preferences, so it is destroyed first and the store goes before the settings
    // do.
    std::unique_ptr<ChatWorld> world;
    // Goes through world on each call, so it still finds the right store after a test has replaced
    // world. A reference kept from before the replacement would dangle.
    AskStore& store() { return *world->store; }

private Q_SLOTS:
    // load() paints from a snapshot before the network answers, so one left by an earlier test
    // would upset the message counts. The writes are waited for so that the cache has settled
    // before the test begins. The chat list gets a default answer because switching chats can ask
    // for it as well.
    void init() {
        world = std::make_unique<ChatWorld>();
        world->snapshots.clear();
        world->snapshots.waitForWrites();
        world->service->on(QStringLiteral("GET"), chatsPath, FakeService::Response::json(R"({"chats":[]})"));
    }
    // Some tests end with a request still held; dropping the whole world keeps it out of the next
    // test.
    void cleanup() { world.reset(); }

    void firstLoadFillsTheChat() {
        world->service->on(QStringLiteral("GET"), threadPath,
                           FakeService::Response::json(threadAnswer({wireMessage("a", 1), wireMessage("b", 2)}, 9,
                                                                    {{QStringLiteral("threadId"), QStringLiteral("t-main")}})));
        // The cursor comes from the answer and not from the messages: the two are numbered 1 and
        // 2, yet the store ends at 9.
        QVERIFY(await(store().load()).ok());
        QCOMPARE(store().messages().size(), 2);
        QCOMPARE(store().cursor(), 9);
        QVERIFY(store().loaded());
        QCOMPARE(store().openThreadId(), std::optional<QString>(QStringLiteral("t-main")));
        QCOMPARE(world->sent("GET", threadPath).first().path, QStringLiteral("/api/world/ask/thread?since=0"));
    }

    // The main chat paints from the launch snapshot before the network answers.
    void snapshotFirst() {
        // The snapshot is filed under the full request path with its query, so this has to be
        // exactly what a first load of the main chat asks for.
        world->snapshots.write(threadAnswer({wireMessage("s", 1, "assistant", "done", "from before")}, 4),
                               QStringLiteral("/api/world/ask/thread?since=0"), world->snapshots.generation());
        // Without this wait, load() could look for the snapshot before it is written and find
        // none.
        world->snapshots.waitForWrites();
        const auto reading = FakeService::hold();
        world->service->on(QStringLiteral("GET"), threadPath, held(threadAnswer({wireMessage("s", 1), wireMessage("n", 5)}, 6), reading));
        bool done = false;
        // The pointers are parameters and not captures on purpose: a coroutine copies its
        // parameters into its own frame, while captures live in the lambda object, a temporary
        // that is gone once this statement ends. The returned task is dropped and the load runs on
        // by itself; the test must not return before done is set, because the coroutine writes to
        // it.
        [](AskStore* store, bool* done) -> QCoro::Task<> {
            co_await store->load();
            *done = true;
        }(world->store.get(), &done);
        // The snapshot alone makes the chat loaded, with 1 message and cursor 4, while load()
        // itself is still waiting for the network.
        QVERIFY(waitUntil([&] { return store().loaded(); }));
        QVERIFY(!done);
        QCOMPARE(store().messages().size(), 1);
        QCOMPARE(store().messages().first().body, QStringLiteral("from before"));
        QCOMPARE(store().cursor(), 4);
        // Makes sure the request has reached the service, so that the release frees an answer that
        // is really being waited for.
        QVERIFY(waitUntil([&] { return reading->waiting() == 1; }));
        QVERIFY(!done);
        reading->release();
        QVERIFY(waitUntil([&] { return done; }));
        // The network's copy of "s" replaces the painted one instead of standing beside it: "s"
        // and "n" make 2.
        QCOMPARE(store().messages().size(), 2);
        QCOMPARE(store().cursor(), 6);
    }

    void namedChatNeverUsesTheSnapshot() {
        // This snapshot belongs to the main chat. If the named chat painted it, "s" would show up
        // in the messages below.
        world->snapshots.write(threadAnswer({wireMessage("s", 1)}, 4), QStringLiteral("/api/world/ask/thread?since=0"),
                               world->snapshots.generation());
        world->snapshots.waitForWrites();
        // The id holds a slash and a space so that the request path at the end also checks the
        // escaping.
        preferences.app().setString(QStringLiteral("quorlith.ask.chat.v1"), QStringLiteral("chat/1 x"));
        // The store from init() was built before the preference was written, so a new world is
        // made whose store starts in the named chat. The fake service is new as well, which is why
        // the thread answer is scripted after this.
        world = std::make_unique<ChatWorld>(true);
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({wireMessage("c", 3)}, 3)));
        QCOMPARE(store().chatId(), std::optional<QString>(QStringLiteral("chat/1 x")));
        QVERIFY(await(store().load()).ok());
        QCOMPARE(store().messages().size(), 1);
        QCOMPARE(store().messages().first().id, QStringLiteral("c"));
        // "/" is sent as %2F and the space as %20; a bare slash or space would change how the
        // query reads.
        QCOMPARE(world->sent("GET", threadPath).first().path, QStringLiteral("/api/world/ask/thread?since=0&thread=chat%2F1%20x"));
    }

    void notStored_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("note");
        // With no note in the answer the store supplies this text itself; in the other row the
        // service's own words win.
        QTest::newRow("no note") << QByteArray(R"({"stored":false,"messages":[],"cursor":0})") << QStringLiteral("Chat is not set up on this workspace yet.");
        QTest::newRow("a note") << QByteArray(R"({"stored":false,"note":"Off here.","messages":[],"cursor":0})")
                                << QStringLiteral("Off here.");
    }
    void notStored() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, note);
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(answer));
        await(store().load());
        QCOMPARE(store().note(), std::optional<QString>(note));
        // Catching up waits while the note stands.
        world->service->clearRequests();
        // The requests were cleared just before, so anything recorded now could only come from
        // this catch-up.
        await(store().fetchNewer());
        QVERIFY(world->service->requests().isEmpty());
        // A stored answer clears it.
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({}, 0)));
        // Unlike fetchNewer(), load() still goes out while a note stands, and that is how the chat
        // comes back once the service stores it.
        await(store().load());
        QVERIFY(!store().note());
    }

    void catchUpAsksForWhatIsNewer() {
        await(store().fetchNewer());
        QVERIFY(world->service->requests().isEmpty());  // nothing before the first load
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({wireMessage("a", 1)}, 10)));
        await(store().load());
        // The answer brings "b" but a cursor of 7, below the 10 already reached. The message is
        // taken and the cursor stays at 10; moving back would make the next catch-up ask again for
        // what is already here.
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({wireMessage("b", 11)}, 7)));
        await(store().fetchNewer());
        // The list still holds the request of the first load, so the catch-up is the last one, not
        // the first.
        QCOMPARE(since(world->sent("GET", threadPath).last()), QStringLiteral("10"));
        QCOMPARE(store().messages().size(), 2);
        QCOMPARE(store().cursor(), 10);  // a smaller cursor in the answer changes nothing
        // A failed catch-up changes nothing.
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json("{}", 500));
        // A failed catch-up is silent: no error line appears and the messages stay, in contrast to
        // a failed first load.
        await(store().fetchNewer());
        QCOMPARE(store().messages().size(), 2);
        QVERIFY(!store().error());
    }

    void twoTimeoutsOnTheFirstLoad() {
        store().setTimeouts(AskWire::Timeouts{0.3, 0.3, 0.3, 0.3});
        // Held past the 0.3 s limits, however slow the machine.
        world->service->on(QStringLiteral("GET"), threadPath, held(threadAnswer({}, 0), FakeService::hold()));
        // One load sends the request, gives up on it after 0.3 s, tries once more and then reports
        // the error, which makes two requests on the path.
        await(store().load());
        QCOMPARE(world->sent("GET", threadPath).size(), 2);
        QCOMPARE(store().error(), std::optional<QString>(QStringLiteral("The server took too long to answer.")));
        // A failed first load still counts as loaded. Catching up depends on this, since
        // fetchNewer() sends nothing before the first load.
        QVERIFY(store().loaded());
        // A later failing load of the loaded chat leaves the error as it is.
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json("{}", 500));
        await(store().load());
        QCOMPARE(store().error(), std::optional<QString>(QStringLiteral("The server took too long to answer.")));
    }

    // The first load failed: a catch-up adds what is newer but leaves the load's error line; only a
    // load that succeeds takes it away.
    void aCatchUpLeavesTheFirstLoadsError() {
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(R"({"error":"Down."})", 500));
        await(store().load());
        // Kept as a value, so the later comparison shows that the very same error is still there
        // and not just some error.
        const auto failed = store().error();
        QVERIFY(failed);
        QVERIFY(store().loaded());
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({wireMessage("a", 1)}, 4)));
        await(store().fetchNewer());
        QCOMPARE(store().messages().size(), 1);
        // The failed load left nothing behind, so both the message and the cursor of 4 come from
        // the catch-up.
        QCOMPARE(store().cursor(), 4);
        QCOMPARE(store().error(), failed);
        QVERIFY(store().loaded());

        await(store().load());
        QCOMPARE(store().error(), std::nullopt);
    }

    // A named chat the service no longer knows brings the store back to the main chat, quietly.
    void goneChatFallsBackToMain() {
        // One handler plays both chats: a request with a thread item in its query names a chat and
        // gets 404, and one without it is for the main chat.
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Handler([](const FakeService::Request& r) {
                               if (r.path.contains(QLatin1String("thread=")))
                                   return FakeService::Response::json(R"({"error":"That chat is gone."})", 404);
                               return FakeService::Response::json(threadAnswer({wireMessage("m", 1)}, 1));
                           }));
        store().switchChat(QStringLiteral("gone"));
        // Two separate effects are waited for: the chat id is dropped, and the chat list is read
        // again.
        QVERIFY(waitUntil([&] { return !store().chatId() && !world->sent("GET", chatsPath).isEmpty(); }));
        QVERIFY(!store().error());
        // With the key gone, a store built later does not start in the chat that no longer exists.
        QVERIFY(!preferences.app().contains(QStringLiteral("quorlith.ask.chat.v1")));
        QVERIFY(waitUntil([&] { return store().messages().size() == 1; }));
    }

    void lateAnswerAfterASwitchChangesNothing() {
        const auto old = FakeService::hold();
        // The handler outlives this statement, so it holds its own shared pointer to the hold.
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Handler([old](const FakeService::Request& r) {
                               if (r.path.contains(QLatin1String("thread=")))
                                   return FakeService::Response::json(threadAnswer({wireMessage("n", 1)}, 1));
                               return held(threadAnswer({wireMessage("old", 1)}, 50), old);
                           }));
        bool done = false;
        [](AskStore* store, bool* done) -> QCoro::Task<> {
            co_await store->load();
            *done = true;
        }(world->store.get(), &done);
        // The main chat's request has to be out before the switch, or no late answer would be left
        // to ignore.
        QVERIFY(waitUntil([&] { return old->waiting() == 1; }));
        store().switchChat(QStringLiteral("named"));
        QVERIFY(waitUntil([&] { return store().messages().size() == 1; }));
        old->release();
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(store().messages().first().id, QStringLiteral("n"));
        // Had the late answer been applied, the cursor would be 50, and the named chat's next
        // catch-up would ask only for what lies beyond 50.
        QCOMPARE(store().cursor(), 1);
    }

    // Two reloads of one chat (F5 twice): the older's thread, landing last, sets no reply back to how it was.
    void anOlderLoadLandingLastTakesNothingBack() {
        const auto late = FakeService::hold();
        // Answers go out in the order the requests arrive: the first is held with the older copy,
        // the second is answered at once with the finished one.
        world->service->onSequence(QStringLiteral("GET"), threadPath,
                                   {held(threadAnswer({wireMessage("r", 1, "assistant", "working", "Half")}, 1), late),
                                    FakeService::Response::json(threadAnswer({wireMessage("r", 1, "assistant", "done", "Whole")}, 1))});
        // The task is kept to be awaited later, but the load is already running from this call on.
        QCoro::Task<> older = store().load();
        // Fixes which request is first in the sequence; if the second load overtook it, the two
        // answers would change places.
        QVERIFY(waitUntil([&] { return late->waiting() == 1; }));
        QVERIFY(await(store().load()).ok());
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
        late->release();
        QVERIFY(await(std::move(older)).ok());
        QCOMPARE(store().messages().size(), 1);
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
        QCOMPARE(store().messages().first().body, QStringLiteral("Whole"));
    }

    // A whole-thread load and a catch-up from the cursor cross on the wire: whichever left first and
    // lands last brings an older copy of a reply the other one brought finished, and takes nothing back.
    void aReadLandingAfterANewerOneTakesNoChangeBack_data() {
        QTest::addColumn<bool>("loadIsLate");
        QTest::newRow("the load lands after a later catch-up") << true;
        QTest::newRow("a catch-up lands after a later load") << false;
    }
    void aReadLandingAfterANewerOneTakesNoChangeBack() {
        QFETCH(bool, loadIsLate);
        world->service->on(QStringLiteral("GET"), threadPath,
                           FakeService::Response::json(threadAnswer({wireMessage("r", 1, "assistant", "working", "Half")}, 1)));
        // Brings the cursor to 1, so that a later catch-up asks with since=1 while a full load
        // asks with since=0. The handler below tells the two apart by that.
        QVERIFY(await(store().load()).ok());
        const QByteArray older = threadAnswer({wireMessage("r", 1, "assistant", "working", "Half and more"),
                                               wireMessage("q", 2, "user", "done", "Older read")}, 2);
        const QByteArray newer = threadAnswer({wireMessage("r", 1, "assistant", "done", "Whole")}, 3);
        const auto late = FakeService::hold();
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Handler([=](const FakeService::Request& r) {
                               const bool whole = since(r) == QLatin1String("0");
                               // Holds back whichever request the row calls late. With loadIsLate
                               // true, a load gives true == true and is held, and a catch-up gives
                               // false == true and is answered at once; with false it is the other
                               // way round.
                               return whole == loadIsLate ? held(older, late) : FakeService::Response::json(newer);
                           }));
        QCoro::Task<> first = loadIsLate ? store().load() : store().fetchNewer();
        QVERIFY(waitUntil([&] { return late->waiting() == 1; }));
        // Sent second and answered first, so the finished reply is in place before the older copy
        // lands.
        QVERIFY(await(loadIsLate ? store().fetchNewer() : store().load()).ok());
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
        late->release();
        QVERIFY(await(std::move(first)).ok());
        QCOMPARE(store().messages().first().id, QStringLiteral("r"));
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
        QCOMPARE(store().messages().first().body, QStringLiteral("Whole"));
        // What only the late read holds still comes.
        QCOMPARE(store().messages().size(), 2);
        // "q" is numbered 2 and the cursor already stands at 3, so a later catch-up would ask only
        // from 3 on. If the late answer were thrown away whole, "q" would be lost until the next
        // full load.
        QCOMPARE(store().messages().last().id, QStringLiteral("q"));
        // The late answer carries cursor 2 and does not pull it back.
        QCOMPARE(store().cursor(), 3);
    }

    // Switching keeps each chat's messages: coming back shows them at once, then catches up.
    void switchingRestoresFromTheCache() {
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({wireMessage("a", 1)}, 5)));
        await(store().load());
        store().addLocalNote(QStringLiteral("hello"), QStringLiteral("info.circle"));
        store().switchChat(QStringLiteral("chat-2"));
        QCOMPARE(preferences.app().string(QStringLiteral("quorlith.ask.chat.v1")), std::optional<QString>(QStringLiteral("chat-2")));
        // No event loop has run since the switch, so these checks see what switchChat() sets at
        // once, before an answer can come in. Chat-2 was not open before, so it starts empty with
        // cursor 0.
        QVERIFY(store().messages().isEmpty());
        QCOMPARE(store().cursor(), 0);
        QVERIFY(store().loaded());
        QVERIFY(store().localNotes().isEmpty());
        QVERIFY(store().catchingUp());  // an empty chat shows the indicator at once
        // Lets the catch-up of chat-2 finish, so that its requests do not mix with those counted
        // after the list is cleared.
        QVERIFY(waitUntil([&] { return !store().catchingUp(); }));

        world->service->clearRequests();
        store().switchChat(std::nullopt);
        // The main chat has no id of its own to remember: it is stored as the key being absent.
        QVERIFY(!preferences.app().contains(QStringLiteral("quorlith.ask.chat.v1")));
        QCOMPARE(store().messages().size(), 1);
        QCOMPARE(store().cursor(), 5);
        QVERIFY(waitUntil([&] { return !world->sent("GET", threadPath).isEmpty(); }));
        // The cursor came back with the messages, so only what is newer than 5 is asked for and
        // not the whole thread again.
        QCOMPARE(since(world->sent("GET", threadPath).first()), QStringLiteral("5"));

        const qint64 version = store().messagesVersion();
        store().switchChat(std::nullopt);  // the same chat: nothing
        QCOMPARE(store().messagesVersion(), version);
    }

    void refreshIndicatorWaitsAQuarterSecond() {
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({wireMessage("a", 1)}, 1)));
        await(store().load());
        // Quick: the answer comes before the clock reaches 0.25 s.
        await(store().refreshThread());
        // A full second after the answer the indicator is still off, so the quick refresh left no
        // pending delay that could switch it on.
        world->clock.advance(1000);
        QVERIFY(!store().catchingUp());
        // Slow: the clock passes 0.25 s while the catch-up is out.
        const auto catchingUp = FakeService::hold();
        world->service->on(QStringLiteral("GET"), threadPath, held(threadAnswer({}, 1), catchingUp));
        bool done = false;
        [](AskStore* store, bool* done) -> QCoro::Task<> {
            co_await store->refreshThread();
            *done = true;
        }(world->store.get(), &done);
        // 249 ms is still too early and the next one reaches exactly 250. The test's clock moves
        // only by these calls, so the speed of the machine plays no part.
        world->clock.advance(249);
        QVERIFY(!store().catchingUp());
        world->clock.advance(1);
        QVERIFY(store().catchingUp());
        QVERIFY(waitUntil([&] { return catchingUp->waiting() == 1; }));
        QVERIFY(store().catchingUp());
        catchingUp->release();
        QVERIFY(waitUntil([&] { return done; }));
        // The end of the refresh takes the indicator away, with no further step of the clock.
        QVERIFY(!store().catchingUp());
    }

    void newChat() {
        world->service->on(QStringLiteral("POST"), chatsPath,
                           FakeService::Response::json(R"({"id":"chat-new","title":"New chat","updatedAt":"2026-03-01T10:00:00Z"})", 201));
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({}, 0)));
        QVERIFY(*await(store().newChat()).value);
        QCOMPARE(store().chatId(), std::optional<QString>(QStringLiteral("chat-new")));
        // The chat enters the shared list from the answer to the POST; the list request is still
        // scripted to return no chats.
        QCOMPARE(world->chats->chats().first().id, QStringLiteral("chat-new"));
        const auto request = world->sent("POST", chatsPath).first();
        QCOMPARE(request.body, QByteArray("{}"));
        QCOMPARE(request.header("content-type"), QStringLiteral("application/json"));
    }

    // A failed start leaves the reader in the same chat with one line of explanation. The second
    // failure adds no second line, in keeping with the rule tested in localNotes().
    void failedNewChatSaysSoOnce() {
        world->service->on(QStringLiteral("POST"), chatsPath, FakeService::Response::json("{}", 500));
        QVERIFY(!*await(store().newChat()).value);
        QVERIFY(!*await(store().newChat()).value);
        QVERIFY(!store().chatId());
        QCOMPARE(store().localNotes().size(), 1);
        QCOMPARE(store().localNotes().first().text, QStringLiteral("A new chat could not be started, so you are still in this one. Nothing changed."));
        QCOMPARE(store().localNotes().first().symbol, QStringLiteral("exclamationmark.circle"));
        // The thread is empty here, so the note is placed after number 0, ahead of whatever comes
        // later.
        QCOMPARE(store().localNotes().first().afterSeq, 0);
    }

    // A note counts as a repeat only when both text and symbol match. Of the four calls the second
    // differs in symbol and the third in text, while the fourth equals the first and is dropped,
    // which leaves 3.
    void localNotes() {
        store().apply({chatMessage("a", 3)}, false);
        store().addLocalNote(QStringLiteral("one"), QStringLiteral("x"));
        store().addLocalNote(QStringLiteral("one"), QStringLiteral("y"));
        store().addLocalNote(QStringLiteral("two"), QStringLiteral("x"), 1);
        store().addLocalNote(QStringLiteral("one"), QStringLiteral("x"));
        QCOMPARE(store().localNotes().size(), 3);
        // Given no position, a note takes the number of the last message at that moment, here 3.
        QCOMPARE(store().localNotes().at(0).afterSeq, 3);
        QCOMPARE(store().localNotes().at(1).afterSeq, 1);
    }

    void conversations() {
        world->service->on(QStringLiteral("GET"), chatsPath, FakeService::Response::json(
            R"({"chats":[{"id":"c1","title":"One","userTitle":"Mine","updatedAt":"2026-03-01T08:00:00Z"},{"id":"c2","title":"Two"},{"id":"c3","title":"Three"}]})"));
        await(world->chats->load());
        // Gives the main chat a message, whose time its entry in the list then shows.
        store().apply({chatMessage("a", 3)}, false);
        const QList<AskStore::Conversation> list = store().conversations();
        // Three chats from the service and the main chat, which comes last under an id and title
        // that are not in the answer.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(0), (AskStore::Conversation{"c1", "One", "2026-03-01T08:00:00Z"}));
        // "c2" has no updatedAt, which gives an empty time and does not drop the chat.
        QCOMPARE(list.at(1).at, QString());
        QCOMPARE(list.last().id, QStringLiteral("main"));
        QCOMPARE(list.last().title, QStringLiteral("Earlier"));
        QCOMPARE(list.last().at, store().messages().last().at);
    }

    void mergeAgentThread() {
        // No agent turn has been sent yet, so there are no rows to update, and the message is not
        // added as one.
        store().mergeAgentThread({chatMessage("x", 1)});
        QVERIFY(store().lastAgentTurn().isEmpty());
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}").held(FakeService::hold()));
        AskStore::Turn turn{QStringLiteral("Hi")};
        turn.agentId = QStringLiteral("bot-1");
        // Not awaited, because the post never answers here. The local rows are read straight
        // after, so send() must add them before it first waits.
        store().send(turn);
        // A copy taken before the merge, with the question at 0 and the reply at 1, to compare
        // against afterwards.
        const QList<AskThreadMessage> rows = store().lastAgentTurn();
        AskThreadMessage newer = rows.at(1);
        newer.body = QStringLiteral("Updated");
        // Three cases in one batch: a known id is updated, an unknown id is ignored, and a second
        // message with the same id does not undo the first.
        store().mergeAgentThread({newer, chatMessage("extra", 9), chatMessage(rows.at(1).id, 2)});
        QCOMPARE(store().lastAgentTurn().size(), 2);
        QCOMPARE(store().lastAgentTurn().at(1).body, QStringLiteral("Updated"));
        QCOMPARE(store().lastAgentTurn().at(0), rows.at(0));
    }
};

QL_TEST(TestAskLoad)
#include "tst_AskLoad.moc"
