/*
 * Drives AskStore through a ChatWorld whose service gives scripted answers, first for turns typed
 * while a reply is still being worked on, then for stopping a reply. Queued turns are offered as
 * follow-ups to the running reply, stay in the queue when the offer is not taken, and can later be
 * taken out as one combined turn per bot. The stop tests check that the shown text freezes at once
 * while the request to the service waits for the reply's service id. Service answers that must
 * stay out are held on a hold object, and the stop's waits run on the world's manual clock, so a
 * test decides the order of events by releasing holds and advancing the clock. Each test gets a
 * new world.
 */
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString threadPath = QStringLiteral("/api/world/ask/thread");
const QString followUpPath = QStringLiteral("/api/world/ask/thread/follow-up");
const QString stopPath = QStringLiteral("/api/world/ask/thread/stop");

// The type and data are the same for each file, so the tests tell files apart by name alone.
AskTurnBody::File file(const QString& name) { return {name, QStringLiteral("image/jpeg"), QStringLiteral("AAAA")}; }

QStringList names(const QList<AskTurnBody::File>& files) {
    QStringList out;
    for (const auto& f : files) out << f.name;
    return out;
}

// With no bot given, the employeeId key is left out altogether rather than sent as null, which
// makes the reply one of the main chat.
AskThreadMessage workingReply(const QString& id, qint64 seq, const std::optional<QString>& bot = std::nullopt) {
    QJsonObject extra;
    if (bot) extra.insert(QStringLiteral("employeeId"), *bot);
    return chatMessage(id, seq, QStringLiteral("assistant"), QStringLiteral("working"), QString(), extra);
}

}

// Covers when a chat counts as busy, what happens to a turn queued behind a working reply, and how
// waiting turns are merged. The tests call the store directly and read its state back.
class TestAskQueue : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    AskStore& store() { return *world->store; }

    // A bot turn whose post stays out, so its rows stay in lastAgentTurn.
    void heldBotTurn(const QString& bot) {
        // The hold is a temporary that no test keeps, so nothing can release it and the turn stays
        // in its sending state until the world goes away. The result of send is ignored for the
        // same reason: waiting for it would not end in the test's time.
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}").held(FakeService::hold()));
        AskStore::Turn turn{QStringLiteral("Hi")};
        turn.agentId = bot;
        store().send(turn);
    }

private Q_SLOTS:
    void init() { world = std::make_unique<ChatWorld>(); }
    void cleanup() { world.reset(); }

    // An idle store is busy for nobody. One post in flight is enough to make the main chat and an
    // unrelated bot busy, because sending is a state of the whole store and not of one chat.
    void busyTruthTable() {
        QVERIFY(!store().isBusy(std::nullopt));
        QVERIFY(!store().isBusy(QStringLiteral("bot-1")));
        heldBotTurn(QStringLiteral("bot-1"));  // sending: busy for every bot and for the main chat
        QVERIFY(store().isBusy(std::nullopt));
        QVERIFY(store().isBusy(QStringLiteral("bot-2")));
    }

    void busyFromWorkingReplies() {
        // A working reply in the main chat blocks the main chat only; bot-1 may still be written
        // to.
        store().apply({workingReply("w", 3)}, false);
        QVERIFY(store().isBusy(std::nullopt));
        QVERIFY(!store().isBusy(QStringLiteral("bot-1")));
        // The same id and seq arrive again with the default state, which is not a working one, so
        // this row takes the place of the working one and the chat is free again.
        store().apply({chatMessage("w", 3)}, false);
        QVERIFY(!store().isBusy(std::nullopt));
        // A working bot reply without a bot id makes every bot busy.
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json(jsonBytes(
            {{QStringLiteral("stored"), true}, {QStringLiteral("assistantMessage"), wireMessage("b", 4, "assistant", "working")}})));
        AskStore::Turn turn{QStringLiteral("Hi")};
        turn.agentId = QStringLiteral("bot-1");
        // Waiting for the send to finish matters here: while the post is out every chat is busy
        // anyway, and the checks below would not show what the reply itself does.
        QVERIFY(*await(store().send(turn)).value);
        QVERIFY(store().isBusy(QStringLiteral("bot-1")));
        QVERIFY(store().isBusy(QStringLiteral("bot-9")));
        // The bot's reply lies outside the main chat's messages, so the main chat stays free even
        // while all bots are blocked.
        QVERIFY(!store().isBusy(std::nullopt));
    }

    // A follow-up names the reply it belongs to by its service id. While the first post is held,
    // there is just a local placeholder without such an id, so the turn can only wait in the
    // queue.
    void queuedTurnWaitsWhileTheReplyHasNoServiceId() {
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}").held(FakeService::hold()));
        store().send(AskStore::Turn{QStringLiteral("First")});
        QVERIFY(store().isBusy(std::nullopt));
        store().enqueueTurn(QStringLiteral("  and then this \n"), {}, std::nullopt);
        QCOMPARE(store().queued().size(), 1);
        // Outer spaces and line breaks are trimmed when the turn is queued, not when it is sent.
        QCOMPARE(store().queued().first().words, QStringLiteral("and then this"));
        // Settling first gives a wrongly sent request the time to show up; without it the empty
        // list would prove nothing.
        QVERIFY(world->settle());
        QVERIFY(world->sent("POST", followUpPath).isEmpty());
    }

    // Each row gives the service's answer, whether the turn then leaves the queue, and whether the
    // store stops offering follow-ups. The last two are separate, since a plain refusal keeps the
    // turn but does not mean the route is missing.
    void followUps_data() {
        QTest::addColumn<FakeService::Response>("response");
        QTest::addColumn<bool>("leavesQueue");
        QTest::addColumn<bool>("unsupported");
        using R = FakeService::Response;
        QTest::newRow("accepted") << R::json(R"({"accepted":true})") << true << false;
        QTest::newRow("accepted absent counts as accepted") << R::json("{}") << true << false;
        QTest::newRow("not accepted") << R::json(R"({"accepted":false,"userMessage":null})") << false << false;
        QTest::newRow("404: no follow-ups here") << R::json("{}", 404) << false << true;
        QTest::newRow("405") << R::json("{}", 405) << false << true;
        // An HTML page with status 200 is not an answer from the route, so it is treated like 404
        // and 405.
        QTest::newRow("missing route") << R::html(200) << false << true;
        // An answer without a body tells neither yes nor no: the turn stays queued, yet the next
        // turn is still offered.
        QTest::newRow("204 is unreadable") << R::empty(204) << false << false;
        // An answer that never comes in the test's time: only the time-out ends the wait.
        QTest::newRow("time-out") << R::json("{}").held(FakeService::hold()) << false << false;
    }
    // Queues one turn behind a working reply, waits for the offer to end, then checks the queue,
    // the flag and the request body. A second turn at the end shows whether the flag has an effect
    // on later offers.
    void followUps() {
        QFETCH(FakeService::Response, response);
        QFETCH(bool, leavesQueue);
        QFETCH(bool, unsupported);
        // A short limit only where the time-out is the outcome: an answer that comes waits as long as
        // a loaded machine needs.
        store().setTimeouts(AskWire::Timeouts{20, 30, 15, response.hold ? 0.3 : 15});
        // The reply has a service id from the start, so the queued turn can be offered at once.
        store().apply({workingReply("svc-a", 3)}, false);
        world->service->on(QStringLiteral("POST"), followUpPath, response);
        store().enqueueTurn(QStringLiteral("Also the receipts"), {file("a.jpg")}, std::nullopt);
        QVERIFY(waitUntil([&] { return world->sent("POST", followUpPath).size() == 1; }));
        // In the rows that neither empty the queue nor set the flag, this condition is true before
        // the answer is handled. That is why the in-flight count is checked next and the state
        // compared once more.
        QVERIFY(waitUntil([&] { return store().queued().isEmpty() == leavesQueue && store().followUpsUnsupported() == unsupported; }, QLTest::waitMs));
        // The offer is over once its request is (answered, refused or timed out): the state is final.
        QTRY_COMPARE_WITH_TIMEOUT(world->scope.inFlight(), 0, QLTest::waitMs);
        QCOMPARE(store().queued().isEmpty(), leavesQueue);
        QCOMPARE(store().followUpsUnsupported(), unsupported);
        const QJsonObject body = bodyOf(world->sent("POST", followUpPath).first());
        QCOMPARE(body.value("replyId").toString(), QStringLiteral("svc-a"));
        QCOMPARE(body.value("message").toString(), QStringLiteral("Also the receipts"));
        QCOMPARE(body.value("attachments").toArray().size(), 1);
        // The client id is a UUID in text form with dashes and no braces, 36 characters, in upper
        // case.
        const QString clientId = body.value("clientId").toString();
        QCOMPARE(clientId.size(), 36);
        QCOMPARE(clientId, clientId.toUpper());
        // Once unsupported, later turns only wait.
        world->service->clearRequests();
        // Here the turn has no files, so its body must leave out the attachments key instead of
        // sending an empty list. Where follow-ups are unsupported, no request may go out at all.
        store().enqueueTurn(QStringLiteral("more"), {}, std::nullopt);
        if (unsupported) QVERIFY(world->settle());
        if (unsupported) QVERIFY(world->sent("POST", followUpPath).isEmpty());
        else QVERIFY(waitUntil([&] { return world->sent("POST", followUpPath).size() == 1; }));
        if (!world->sent("POST", followUpPath).isEmpty())
            QVERIFY(!bodyOf(world->sent("POST", followUpPath).first()).contains("attachments"));
    }

    // When the answer carries the stored user message, the store adds it to the chat: one working
    // reply plus this message makes two rows, and the queue is empty because the text now shows
    // there.
    void acceptedFollowUpShowsInTheChat() {
        store().apply({workingReply("svc-a", 3)}, false);
        world->service->on(QStringLiteral("POST"), followUpPath,
                           FakeService::Response::json(jsonBytes({{QStringLiteral("accepted"), true},
                                                                  {QStringLiteral("userMessage"), wireMessage("f1", 4, "user", "done", "Also")}})));
        store().enqueueTurn(QStringLiteral("Also"), {}, std::nullopt);
        QVERIFY(waitUntil([&] { return store().messages().size() == 2; }));
        QVERIFY(store().queued().isEmpty());
    }

    // Removing an id that is not in the queue still emits changed once, so listeners may not take
    // the signal as proof that something was removed.
    void removeAlwaysTells() {
        QSignalSpy changed(world->store.get(), &AskStore::changed);
        store().removeQueuedTurn(QUuid::createUuid());
        QCOMPARE(changed.count(), 1);
    }

    // Six files and two texts for bot-1 are spread over three turns, with turns for another bot
    // and for the main chat in between. Taking bot-1's turns must gather its own and leave those
    // two alone.
    void combiningWaitingTurns() {
        store().enqueueTurn(QStringLiteral("First"), {file("1")}, QStringLiteral("bot-1"));
        store().enqueueTurn(QStringLiteral("other bot"), {}, QStringLiteral("bot-2"));
        store().enqueueTurn(QString(), {file("2"), file("3")}, QStringLiteral("bot-1"));
        store().enqueueTurn(QStringLiteral("main"), {}, std::nullopt);
        store().enqueueTurn(QStringLiteral("Third"), {file("4"), file("5"), file("6")}, QStringLiteral("bot-1"));
        QCOMPARE(store().queued().size(), 5);

        QSignalSpy changed(world->store.get(), &AskStore::changed);
        // With nothing waiting for the bot, the result is empty and no signal is sent, unlike
        // removal of an unknown id.
        QVERIFY(!store().takeQueuedTurns(QStringLiteral("bot-3")));
        QCOMPARE(changed.count(), 0);

        const auto combined = store().takeQueuedTurns(QStringLiteral("bot-1"));
        QVERIFY(combined);
        // Texts are joined by a blank line. The second turn has files but no words, and it adds no
        // extra gap between the first and the third.
        QCOMPARE(combined->words, QStringLiteral("First\n\nThird"));
        // One turn carries at most four files, taken in queue order: 1 from the first turn, 2 and
        // 3 from the second, 4 from the third.
        QCOMPARE(names(combined->files), (QStringList{"1", "2", "3", "4"}));
        // The files beyond four wait as a further turn of that bot; the others keep their order.
        QCOMPARE(store().queued().size(), 3);
        QCOMPARE(store().queued().at(0).words, QStringLiteral("other bot"));
        QCOMPARE(store().queued().at(1).words, QStringLiteral("main"));
        QCOMPARE(store().queued().at(2).agentId, std::optional<QString>(QStringLiteral("bot-1")));
        QCOMPARE(names(store().queued().at(2).files), (QStringList{"5", "6"}));

        const auto rest = store().takeQueuedTurns(QStringLiteral("bot-1"));
        // The leftover turn has files and no words, because the words have already gone out with
        // the first four files. Taking it empties the queue of bot-1.
        QCOMPARE(rest->words, QString());
        QCOMPARE(names(rest->files), (QStringList{"5", "6"}));
        QCOMPARE(store().takeQueuedTurns(std::nullopt)->words, QStringLiteral("main"));
    }

    void queuedTurnEquality() {
        const QUuid id = QUuid::createUuid();
        // With the same id and words, two turns are equal although the file names and the bots
        // differ. One file against none makes them unequal, as the next check shows.
        QVERIFY((QueuedTurn{id, "a", {file("x")}, std::nullopt}) == (QueuedTurn{id, "a", {file("y")}, QStringLiteral("bot")}));
        QVERIFY(!((QueuedTurn{id, "a", {}, std::nullopt}) == (QueuedTurn{id, "a", {file("y")}, std::nullopt})));
    }
};

// Stopping a reply.
class TestAskStop : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    AskStore& store() { return *world->store; }

private Q_SLOTS:
    void init() {
        world = std::make_unique<ChatWorld>();
        // The store may open the stream or load the thread during these tests, so both routes have
        // an answer: an open stream, and an empty thread with cursor 0.
        world->service->stream(QStringLiteral("GET"), QStringLiteral("/api/world/ask/stream"));
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({}, 0)));
    }
    void cleanup() { world.reset(); }

    // Stopping acts on the store first and on the service second: the row is already stopped, cut
    // and no longer live before the request is seen.
    void stopFreezesTheShownTextAndTellsTheService() {
        world->service->on(QStringLiteral("POST"), stopPath, FakeService::Response::json(R"({"stopped":true})"));
        store().apply({chatMessage("svc-a", 3, "assistant", "working", QString(200, QLatin1Char('t')))}, false);
        // Advancing by zero lets work that is due now run without moving time on, so the 200
        // characters are not yet fully revealed when the stop comes.
        world->clock.advance(0);
        const QString shown = store().live().shownText(store().messages().first());
        const qint64 version = store().messagesVersion();
        store().stop();
        QCOMPARE(store().messages().first().state, QStringLiteral("stopped"));
        QCOMPARE(store().messages().first().body, shown.left(shown.size()));
        // The service had already sent all 200 characters. The row keeps the part the reader had
        // seen, not the whole body.
        QVERIFY(store().messages().first().body.size() < 200);
        // State and text change in a single step, so views that watch the version refresh once.
        QCOMPARE(store().messagesVersion(), version + 1);
        QVERIFY(!store().live().isLive(store().messages().first()));
        QVERIFY(waitUntil([&] { return world->sent("POST", stopPath).size() == 1; }));
        QCOMPARE(bodyOf(world->sent("POST", stopPath).first()), (QJsonObject{{QStringLiteral("answerId"), QStringLiteral("svc-a")}}));
        // Nothing works any more: a second stop does nothing.
        store().stop();
        // Both the count and the missing note are read after the world has settled, when a second
        // request or a late failure would have shown itself.
        QVERIFY(world->settle());
        QCOMPARE(world->sent("POST", stopPath).size(), 1);
        QVERIFY(store().localNotes().isEmpty());
    }

    // A placeholder has no id the service knows: the stop waits for the post to name the reply.
    void stopWaitsForTheServiceId() {
        world->service->on(QStringLiteral("POST"), stopPath, FakeService::Response::empty(204));
        // The hold lets the test choose the moment at which the post names the reply. The answer
        // is built by a handler because the service's question must carry the client id from the
        // request.
        const auto posting = FakeService::hold();
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Handler([posting](const FakeService::Request& r) {
                               const QString client = bodyOf(r).value(QStringLiteral("clientId")).toString();
                               return FakeService::Response::json(jsonBytes({{QStringLiteral("stored"), true},
                                                                            {QStringLiteral("userMessage"), wireMessage("svc-q", 5, "user", "done", "Go",
                                                                                                                        {{QStringLiteral("clientId"), client}})},
                                                                            {QStringLiteral("assistantMessage"), wireMessage("svc-a", 6, "assistant", "working", "More text than shown")}}))
                                   .held(posting);
                           }));
        store().send(AskStore::Turn{QStringLiteral("Go")});
        store().stop();
        // The placeholder is marked as stopped right away, although nothing can be sent yet.
        QCOMPARE(store().messages().last().state, QStringLiteral("stopped"));
        world->clock.advance(250);
        // The store looks for the id every 250 ms of clock time. The first look found none, so
        // another alarm is set for the same delay.
        QCOMPARE(world->clock.nextAlarmDelay(), 250);  // the stop waits again for the reply's service id
        QVERIFY(world->sent("POST", stopPath).isEmpty());
        // Once the post is known to be held, the missing stop request is due to the missing id and
        // not to a post that has yet to leave.
        QVERIFY(waitUntil([&] { return posting->waiting() == 1; }));
        QVERIFY(world->sent("POST", stopPath).isEmpty());
        posting->release();
        QVERIFY(waitUntil([&] { return !store().sending(); }));
        // The service's reply keeps the stop: its longer text is not shown.
        QCOMPARE(store().messages().last().id, QStringLiteral("svc-a"));
        QCOMPARE(store().messages().last().state, QStringLiteral("stopped"));
        // Nothing of the placeholder had been shown when it was stopped, so the frozen text is
        // empty and the words in the service's reply are dropped.
        QVERIFY(store().messages().last().body.isEmpty());
        // The id is known by now, but the stop notices it only at its next look, so the clock has
        // to move before the request can go out.
        world->clock.advance(250);
        QVERIFY(waitUntil([&] { return world->sent("POST", stopPath).size() == 1; }));
        QCOMPARE(bodyOf(world->sent("POST", stopPath).first()).value("answerId").toString(), QStringLiteral("svc-a"));
        QVERIFY(store().live().stopped().contains("svc-a"));
        QVERIFY(world->settle());
        QVERIFY(store().localNotes().isEmpty());
    }

    // There are two ways for a stop to be lost: the post fails, so there is no id to send, or the
    // service answers the stop itself with an error. The reader gets the same note for both.
    void stopThatNeverArrivesIsSaid_data() {
        QTest::addColumn<bool>("postFails");
        QTest::newRow("the post failed: no service id") << true;
        QTest::newRow("the stop failed") << false;
    }
    void stopThatNeverArrivesIsSaid() {
        QFETCH(bool, postFails);
        world->service->on(QStringLiteral("POST"), stopPath, FakeService::Response::json("{}", 500));
        if (postFails) {
            const auto posting = FakeService::hold();
            world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}", 500).held(posting));
            store().send(AskStore::Turn{QStringLiteral("Go")});
            store().stop();  // while the post is out
            // The stop has to be asked for while the post is still out, so the failure is released
            // only after the request has arrived.
            QVERIFY(waitUntil([&] { return posting->waiting() == 1; }));
            posting->release();
        } else {
            store().apply({chatMessage("svc-a", 3, "assistant", "working", QStringLiteral("Partly"))}, false);
            store().stop();
        }
        // The stop's waits run on the manual clock; it moves on while the event loop turns.
        QVERIFY(waitUntil([&] {
            // A single advance would not do: the failed answer comes through the event loop, and
            // the clock may move before it is there. Repeating the step gives the next look a
            // chance to see it.
            world->clock.advance(250);
            return !store().localNotes().isEmpty();
        }));
        QCOMPARE(store().localNotes().first().text, QStringLiteral("The stop did not reach quorlith, so the bot may still be working on this reply."));
        // Asked once, never again.
        QCOMPARE(world->sent("POST", stopPath).size(), postFails ? 0 : 1);
    }

    // A post that does not name its reply within 5 s: the stop gives up and sends nothing, even
    // when the post is answered later.
    void stopGivesUpAfterFiveSeconds() {
        world->service->on(QStringLiteral("POST"), stopPath, FakeService::Response::empty(204));
        const auto posting = FakeService::hold();
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Handler([posting](const FakeService::Request& r) {
                               const QString client = bodyOf(r).value(QStringLiteral("clientId")).toString();
                               return FakeService::Response::json(jsonBytes({{QStringLiteral("stored"), true},
                                                                            {QStringLiteral("userMessage"), wireMessage("svc-q", 5, "user", "done", "Go",
                                                                                                                        {{QStringLiteral("clientId"), client}})},
                                                                            {QStringLiteral("assistantMessage"), wireMessage("svc-a", 6, "assistant", "working", "")}}))
                                   .held(posting);
                           }));
        store().send(AskStore::Turn{QStringLiteral("Go")});
        store().stop();
        QVERIFY(waitUntil([&] { return posting->waiting() == 1; }));
        // Nineteen waits of 250 ms make 4750 ms, and each must set the next alarm. The advance
        // after the loop is the twentieth and brings the total to 5000 ms, where the stop gives
        // up.
        for (int wait = 0; wait < 19; ++wait) {
            QCOMPARE(world->clock.nextAlarmDelay(), 250);
            world->clock.advance(250);
            QVERIFY(world->settle());
        }
        QVERIFY(store().localNotes().isEmpty());  // still waiting at 4.75 s
        world->clock.advance(250);
        QVERIFY(waitUntil([&] { return !store().localNotes().isEmpty(); }));
        // No alarm is left, so the store has ended its waiting and does not merely show the note
        // while it goes on looking.
        QCOMPARE(world->clock.nextAlarmDelay(), -1);
        // The late answer does name a working reply. The stop has been given up by then, so even
        // now no request may follow.
        posting->release();
        QVERIFY(waitUntil([&] { return !store().sending(); }));
        QVERIFY(world->settle());
        QVERIFY(world->sent("POST", stopPath).isEmpty());
    }
};

// Both classes declare Q_OBJECT in a source file, so the moc output has to be included here, after
// the class definitions.
QL_TEST(TestAskQueue)
QL_TEST(TestAskStop)
#include "tst_AskQueue.moc"
