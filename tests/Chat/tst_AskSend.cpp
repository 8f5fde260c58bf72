/*
 * Exercises sending a chat turn from the local rows shown at once to the stored rows that replace
 * them, together with refusals, failures and retries. A test scripts the answer of the thread
 * route, calls send or retry on AskStore, and then reads both the store's state and the bodies the
 * service received. The client id made for a turn ties it all together: it is part of the local
 * row ids, goes out in the post, comes back on the stored question and is reused on a retry. The
 * one posting route serves the main chat, other chats and bots, so the body tells them apart.
 */
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QTest>

namespace {

const QString threadPath = QStringLiteral("/api/world/ask/thread");

// A stored turn: the service's question (with the client id) and a working reply.
QByteArray storedAnswer(const QJsonObject& posted, qint64 cursor = 20, const QJsonObject& extra = {}) {
    // The client id is echoed from the request, since it is what links the service's question to
    // the local row. The question gets seq 11 and the reply seq 12, numbers that tests below rely
    // on.
    const QString client = posted.value(QStringLiteral("clientId")).toString();
    QJsonObject json{{QStringLiteral("stored"), true},
                     {QStringLiteral("userMessage"), wireMessage(QStringLiteral("svc-q"), 11, QStringLiteral("user"), QStringLiteral("done"),
                                                                 posted.value(QStringLiteral("message")).toString(),
                                                                 {{QStringLiteral("clientId"), client}})},
                     {QStringLiteral("assistantMessage"), wireMessage(QStringLiteral("svc-a"), 12, QStringLiteral("assistant"),
                                                                      QStringLiteral("working"), QString(),
                                                                      {{QStringLiteral("replyTo"), QStringLiteral("svc-q")}})},
                     {QStringLiteral("cursor"), cursor}};
    // Extra keys are written last, so they can also replace one of the standard fields.
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return jsonBytes(json);
}

AskTurnBody::File photo() { return {QStringLiteral("Photo 1.jpg"), QStringLiteral("image/jpeg"), QStringLiteral("AAAA")}; }

}

// Covers the life of a sent turn. Rows for the main chat are read from messages, rows for a bot
// from lastAgentTurn, and turns that can be tried again from failed.
class TestAskSend : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    // Qt Test runs all the tests on one object, so the preferences member outlives each test while
    // the world is made anew. A test that needs preferences to be read at start has to write them
    // and then build another world.
    std::unique_ptr<ChatWorld> world;
    AskStore& store() { return *world->store; }

    void answerTurns(qint64 cursor = 20, const QJsonObject& extra = {}) {
        // A handler is needed instead of a fixed answer because the client id differs for each
        // turn and is known only when the request arrives.
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Handler([cursor, extra](const FakeService::Request& r) {
                               return FakeService::Response::json(storedAnswer(bodyOf(r), cursor, extra));
                           }));
    }
    // Needs at least one post to have arrived, because last may not be called on an empty list.
    // The callers wait for the send to finish first.
    QJsonObject lastPosted() { return bodyOf(world->sent(QStringLiteral("POST"), threadPath).last()); }

private Q_SLOTS:
    void init() {
        world = std::make_unique<ChatWorld>();
        // A stored turn with a working reply makes the store open the stream, so the route is
        // ready before a test starts. The thread itself is empty, with cursor 0.
        world->service->stream(QStringLiteral("GET"), QStringLiteral("/api/world/ask/stream"));
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({}, 0)));
    }
    void cleanup() { world.reset(); }

    // Words of nothing but white space, with no files, end the send with false before anything is
    // shown or requested. No error belongs to this: the result is a plain false.
    void nothingToSend() {
        const auto outcome = await(store().send(AskStore::Turn{QStringLiteral(" \n\t ")}));
        QCOMPARE(outcome.value, std::optional<bool>(false));
        QVERIFY(store().messages().isEmpty());
        QVERIFY(!store().sending());
        QVERIFY(world->service->requests().isEmpty());
    }

    void localRowsShowAtOnceAfterEverythingKnown() {
        store().apply({chatMessage("a", 4)}, false);
        // The held answer keeps the store between showing the local rows and hearing from the
        // service, which is the state this test looks at.
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}").held(FakeService::hold()));
        store().send(AskStore::Turn{QStringLiteral("  Book the flight \n")});
        QVERIFY(store().sending());
        QCOMPARE(store().messages().size(), 3);
        const AskThreadMessage question = store().messages().at(1);
        const AskThreadMessage placeholder = store().messages().at(2);
        QVERIFY(question.id.startsWith(QLatin1String("local-q-")));
        // The prefix local-q- has eight characters, so mid(8) is the client id. Question and
        // placeholder share it and differ only in the prefix.
        QCOMPARE(placeholder.id, QStringLiteral("local-a-") + question.id.mid(8));
        // The highest known seq is 4, so the question takes 5 and the placeholder 6 and both sort
        // after the known message.
        QCOMPARE(question.seq, 5);
        QCOMPARE(placeholder.seq, 6);
        QCOMPARE(question.body, QStringLiteral("Book the flight"));
        QCOMPARE(question.title, QStringLiteral("Question"));
        QCOMPARE(placeholder.state, QStringLiteral("working"));
        QVERIFY(QUuid::fromString(question.id.mid(8)).isNull() == false);
        // The id part parses as a UUID and is in upper case, the same form that goes out as
        // clientId.
        QCOMPARE(question.id.mid(8), question.id.mid(8).toUpper());
        QVERIFY(store().live().isLive(placeholder));
        // A second turn while the first posts is refused.
        QCOMPARE(await(store().send(AskStore::Turn{QStringLiteral("more")})).value, std::optional<bool>(false));
    }

    void filesOnlyAndLongWords() {
        answerTurns();
        // A file alone is enough for a turn. The blank words are replaced by a fixed sentence, so
        // the message is not empty.
        QVERIFY(*await(store().send(AskStore::Turn{QStringLiteral("  "), {photo()}})).value);
        QCOMPARE(lastPosted().value("message").toString(), QStringLiteral("(see the attached image)"));
        QCOMPARE(lastPosted().value("attachments").toArray().size(), 1);
        // Words are cut at 2000 characters: 2500 go in and the first post after that carries 2000.
        // The turn is still sent rather than refused.
        const QString longWords = QString(2500, QLatin1Char('w'));
        QVERIFY(*await(store().send(AskStore::Turn{longWords})).value);
        QCOMPARE(lastPosted().value("message").toString().size(), 2000);
        QVERIFY(!lastPosted().contains("attachments"));
    }

    // After the answer the service's rows stand in place of the local ones, so there are still two
    // rows and not four. The store takes the cursor and starts streaming the working reply.
    void storedTurnTakesOverAndStreams() {
        answerTurns(20);
        QVERIFY(*await(store().send(AskStore::Turn{QStringLiteral("Hi")})).value);
        QCOMPARE(store().messages().size(), 2);
        QCOMPARE(store().messages().at(0).id, QStringLiteral("svc-q"));
        QCOMPARE(store().messages().at(1).id, QStringLiteral("svc-a"));
        // The alias leads from the service id back to the local id. The timeline uses it as the
        // row's key, so the row keeps its identity when its id changes and views need not treat it
        // as a new one.
        QVERIFY(store().rowAlias().value("svc-q").startsWith(QLatin1String("local-q-")));
        QVERIFY(store().rowAlias().value("svc-a").startsWith(QLatin1String("local-a-")));
        QCOMPARE(store().timeline().at(0).key, store().rowAlias().value("svc-q"));
        QCOMPARE(store().cursor(), 20);
        QVERIFY(!store().sending());
        QVERIFY(store().streaming().contains("svc-a"));
        // The stream request leaves after send has finished, so it is waited for and not read at
        // once.
        QVERIFY(waitUntil([&] { return world->sent("GET", "/api/world/ask/stream").size() == 1; }));

        const QJsonObject posted = lastPosted();
        QVERIFY(IsoTimestamp::fromJson(posted.value("sentAt")).moment().isValid());
        // The time is sent in UTC, shown by the closing Z, and must parse as a valid moment.
        QVERIFY(posted.value("sentAt").toString().endsWith(QLatin1Char('Z')));
        // These keys are absent for a plain turn in the main chat: no other chat, no bot and no
        // pick was chosen.
        QVERIFY(!posted.contains("threadId") && !posted.contains("agentId") && !posted.contains("pick"));
        QCOMPARE(world->sent("POST", threadPath).last().header("content-type"), QStringLiteral("application/json"));
    }

    // The cursor only moves forward here: the thread was loaded up to 30, and a stored turn that
    // reports 5 must not pull it back, or known changes would be asked for again.
    void lowerCursorAndNoReply() {
        world->service->on(QStringLiteral("GET"), threadPath, FakeService::Response::json(threadAnswer({wireMessage("a", 30)}, 30)));
        QVERIFY(await(store().load()).ok());
        QCOMPARE(store().cursor(), 30);
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Handler([](const FakeService::Request& r) {
                               QJsonObject json = QJsonDocument::fromJson(storedAnswer(bodyOf(r), 5)).object();
                               // Without a reply in the answer there is nothing to follow, so no
                               // stream is started for the turn.
                               json.remove(QStringLiteral("assistantMessage"));
                               return FakeService::Response::json(jsonBytes(json));
                           }));
        QVERIFY(*await(store().send(AskStore::Turn{QStringLiteral("Hi")})).value);
        QCOMPARE(store().cursor(), 30);
        QVERIFY(store().streaming().isEmpty());
    }

    // A refusal with stored false is a proper answer from the service and not a failure. The
    // service's note becomes the error text, and a fixed sentence stands in when there is none.
    void refusedTurn_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("no note") << QByteArray(R"({"stored":false})") << QStringLiteral("Chat is not set up on this workspace yet.");
        QTest::newRow("the service's note") << QByteArray(R"({"stored":false,"note":"Chat is off for this workspace."})")
                                            << QStringLiteral("Chat is off for this workspace.");
    }
    void refusedTurn() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json(answer));
        QCOMPARE(await(store().send(AskStore::Turn{QStringLiteral("Hi")})).value, std::optional<bool>(false));
        // The local rows are taken back and the turn is not kept for a retry, which sets this case
        // apart from a failed post.
        QVERIFY(store().messages().isEmpty());
        QCOMPARE(store().error(), std::optional<QString>(error));
        QVERIFY(store().failed().isEmpty());
        QVERIFY(!store().sending());
        // A stored send clears the error.
        answerTurns();
        QVERIFY(*await(store().send(AskStore::Turn{QStringLiteral("Again")})).value);
        QVERIFY(!store().error());
    }

    // A post that fails keeps the turn for a retry; the question row says so, no error text is set.
    // A post is never sent again by itself, not even after a time-out.
    void failedPostKeepsTheTurn_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("server error") << QStringLiteral("server");
        QTest::newRow("no connection") << QStringLiteral("connection");
        QTest::newRow("time-out") << QStringLiteral("timeout");
    }
    // All three failures must leave the same state: one question row marked as failed, no
    // placeholder, and the whole turn kept under the question's id.
    void failedPostKeepsTheTurn() {
        QFETCH(QString, failure);
        if (failure == QLatin1String("connection")) {
            // Dropping the service leaves nothing to answer the post. The pointer is null from
            // here on, so the request count at the end is checked only when there is a service.
            world->service.reset();
        } else if (failure == QLatin1String("timeout")) {
            // Only the second limit is cut, to 1, as it is the one that ends a held post; the
            // others stay long so that they do not interfere.
            store().setTimeouts(AskWire::Timeouts{20, 1, 15, 15});
            // Held past the limit, however slow the machine.
            world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}").held(FakeService::hold()));
        } else {
            world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}", 500));
        }
        // A turn with most fields filled in shows that the kept copy holds the settings and files
        // too, not just the words.
        AskStore::Turn turn{QStringLiteral("Ship it"), {photo()}, std::nullopt, std::nullopt, QStringLiteral("claude"),
                            QStringLiteral("opus"), QStringLiteral("Studio"), QStringLiteral("ask"), QStringLiteral("high")};
        QCOMPARE(await(store().send(turn)).value, std::optional<bool>(false));
        QCOMPARE(store().messages().size(), 1);
        const AskThreadMessage question = store().messages().first();
        QCOMPARE(question.state, QStringLiteral("failed"));
        QVERIFY(!store().error());
        QVERIFY(!store().sending());
        const AskStore::FailedTurn kept = store().failed().value(question.id);
        QCOMPARE(kept.words, QStringLiteral("Ship it"));
        // The kept client id is the one in the row's id, so a retry can post under the same
        // identity.
        QCOMPARE(kept.clientId, question.id.mid(8));
        QCOMPARE(kept.machine, std::optional<QString>(QStringLiteral("Studio")));
        QCOMPARE(kept.files.size(), 1);
        if (world->service) QCOMPARE(world->sent("POST", threadPath).size(), 1);
    }

    // The client id stays the same over a retry, so the service can recognise both posts as one
    // turn. An unknown question id gives false and posts nothing.
    void retryReusesTheClientId() {
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}", 500));
        QVERIFY(!*await(store().send(AskStore::Turn{QStringLiteral("Ship it")})).value);
        const QString questionId = store().messages().first().id;
        QCOMPARE(await(store().retry(QStringLiteral("local-q-nothing"))).value, std::optional<bool>(false));
        // The second answer is held so that the rows can be checked while the retry is still under
        // way.
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}").held(FakeService::hold()));
        store().retry(questionId);
        QVERIFY(store().failed().isEmpty());
        QCOMPARE(store().messages().size(), 2);
        const AskThreadMessage placeholder = store().messages().last();
        // The retry's placeholder gets a suffix of a dash and four characters after the 36 of the
        // client id. That gives it an id different from the first placeholder's, while the
        // question keeps its own.
        QVERIFY(placeholder.id.startsWith(QStringLiteral("local-a-") + questionId.mid(8) + QLatin1Char('-')));
        QCOMPARE(placeholder.id.size(), QStringLiteral("local-a-").size() + 36 + 5);
        // The failed mark goes as soon as the retry starts, before the service has answered.
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
        QVERIFY(waitUntil([&] { return world->sent("POST", threadPath).size() == 2; }));
        const auto posts = world->sent("POST", threadPath);
        QCOMPARE(bodyOf(posts.at(1)).value("clientId"), bodyOf(posts.at(0)).value("clientId"));
    }

    // A bot that takes no direct turns: exactly one more post to the main chat naming the bot, which
    // keeps the mode, effort and computer of the turn.
    void botTurnRefusedWith400IsSentOnceMore() {
        // The first answer is the refusal that leads to the second post. That one fails with 500,
        // so the test also shows that there is no third.
        world->service->onSequence(QStringLiteral("POST"), threadPath,
                                   {FakeService::Response::json(R"({"error":"That bot does not take direct messages."})", 400),
                                    FakeService::Response::json("{}", 500)});
        store().setNextPick(QStringLiteral("fast"));
        AskStore::Turn turn{QStringLiteral("Check the books"), {}, QStringLiteral("bot-7"), QStringLiteral("Zev"),
                            QStringLiteral("codex"), QStringLiteral("gpt"), QStringLiteral("Studio"), QStringLiteral("plan"),
                            QStringLiteral("low")};
        QVERIFY(!*await(store().send(turn)).value);
        const auto posts = world->sent("POST", threadPath);
        QCOMPARE(posts.size(), 2);
        const QJsonObject again = bodyOf(posts.at(1));
        // The bot's name goes in front of the words as a mention, since the post now goes to the
        // main chat and has no agentId to say who is meant.
        QCOMPARE(again.value("message").toString(), QStringLiteral("@Zev Check the books"));
        QCOMPARE(again.value("clientId"), bodyOf(posts.at(0)).value("clientId"));
        QCOMPARE(again.value("permissionMode").toString(), QStringLiteral("plan"));
        QCOMPARE(again.value("effort").toString(), QStringLiteral("low"));
        QCOMPARE(again.value("machine").toString(), QStringLiteral("Studio"));
        // The pick is set before the send to show that it is dropped here along with the engine
        // and model. The key is passed as the message, so a failure says which one was found.
        for (const char* key : {"agentId", "engine", "model", "pick", "sentAt", "maker", "threadId"})
            QVERIFY2(!again.contains(QLatin1String(key)), key);
        // The failed re-send keeps the turn as it was first sent.
        QCOMPARE(store().failed().first().agentId, std::optional<QString>(QStringLiteral("bot-7")));
        QCOMPARE(store().lastAgentTurn().size(), 1);
        QCOMPARE(store().lastAgentTurn().first().state, QStringLiteral("failed"));
        QVERIFY(store().messages().isEmpty());
    }

    // The second post needs both conditions: a turn to a bot and status 400. Each row meets just
    // one of them.
    void otherRefusalsAreNotSentAgain_data() {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<int>("status");
        QTest::newRow("main chat with 400") << QString() << 400;
        QTest::newRow("bot turn with 403") << QStringLiteral("bot-7") << 403;
    }
    void otherRefusalsAreNotSentAgain() {
        QFETCH(QString, agent);
        QFETCH(int, status);
        world->service->on(QStringLiteral("POST"), threadPath, FakeService::Response::json("{}", status));
        AskStore::Turn turn{QStringLiteral("Hi")};
        // An empty agent in the data row stands for the main chat, so agentId is left unset
        // instead of being set to an empty string.
        if (!agent.isEmpty()) turn.agentId = agent;
        QVERIFY(!*await(store().send(turn)).value);
        QCOMPARE(world->sent("POST", threadPath).size(), 1);
    }

    // A bot's turn shows its question and placeholder in lastAgentTurn and leaves the main chat
    // alone: no messages, no new version, no stream.
    void botTurnGoesToTheBotsRows() {
        answerTurns();
        AskStore::Turn turn{QStringLiteral("Hi bot")};
        turn.agentId = QStringLiteral("bot-7");
        store().send(turn);
        QCOMPARE(store().lastAgentTurn().size(), 2);
        QVERIFY(store().messages().isEmpty());
        QCOMPARE(store().messagesVersion(), 0);
        QVERIFY(waitUntil([&] { return !store().sending(); }));
        QCOMPARE(store().lastAgentTurn().at(1).id, QStringLiteral("svc-a"));
        QVERIFY(store().streaming().isEmpty());
        // The stored answer reports cursor 20, but it belongs to a bot's turn, so the main chat's
        // cursor stays where it was.
        QCOMPARE(store().cursor(), 0);
        QCOMPARE(lastPosted().value("agentId").toString(), QStringLiteral("bot-7"));
        QVERIFY(!lastPosted().contains("threadId"));
    }

    void bodyCarriesTheChatAndThePick() {
        answerTurns();
        // The chat is put in the list first, as the list is where its title is checked after the
        // send.
        world->chats->putFirst(ServerChat{QStringLiteral("chat-9"), std::nullopt, QStringLiteral("New chat")});
        store().switchChat(QStringLiteral("chat-9"));
        store().setNextPick(QStringLiteral("fast"));
        AskStore::Turn turn{QStringLiteral("Plan the launch\nwith details")};
        turn.engine = QStringLiteral("claude");
        turn.model = QStringLiteral("sonnet");
        QVERIFY(*await(store().send(turn)).value);
        QJsonObject posted = lastPosted();
        QCOMPARE(posted.value("threadId").toString(), QStringLiteral("chat-9"));
        QCOMPARE(posted.value("pick").toString(), QStringLiteral("fast"));
        QCOMPARE(posted.value("engine").toString(), QStringLiteral("claude"));
        // The pick goes with one post only; the used chat moved up and took its name from the words.
        QVERIFY(!store().nextPick());
        // The title comes from the first line of the words; the part after the line break is left
        // out.
        QCOMPARE(world->chats->chats().first().title, QStringLiteral("Plan the launch"));

        // A model picked in the catalog replaces the engine and the pick, and names its maker.
        store().setChatPickSource([] { return std::optional<AskStore::ModelPick>({QStringLiteral("openai"), QStringLiteral("gpt-5")}); });
        store().setNextPick(QStringLiteral("fast"));
        QVERIFY(*await(store().send(turn)).value);
        posted = lastPosted();
        QCOMPARE(posted.value("model").toString(), QStringLiteral("gpt-5"));
        QCOMPARE(posted.value("maker").toString(), QStringLiteral("openai"));
        QVERIFY(!posted.contains("engine") && !posted.contains("pick"));
    }

    // When another engine answers than the one asked for, a local note gives the service's reason.
    // It belongs after seq 11, the stored question, and so stands between the question and the
    // reply at 12.
    void fallbackAddsOneNote() {
        answerTurns(20, {{QStringLiteral("engineUsed"), QStringLiteral("quorlith:house")},
                         {QStringLiteral("fallbackFrom"), QStringLiteral("claude:opus")},
                         {QStringLiteral("fallbackWhy"), QStringLiteral("That AI is not connected in this workspace yet.")}});
        QVERIFY(*await(store().send(AskStore::Turn{QStringLiteral("Hi")})).value);
        QCOMPARE(store().localNotes().size(), 1);
        QCOMPARE(store().localNotes().first().afterSeq, 11);
        QCOMPARE(store().localNotes().first().symbol, QStringLiteral("arrow.triangle.branch"));
        QCOMPARE(store().localNotes().first().text, QStringLiteral("That AI is not connected in this workspace yet."));
        // The second turn falls back for the same reason and adds no second note, so a lasting
        // fallback does not fill the chat with repeats.
        QVERIFY(*await(store().send(AskStore::Turn{QStringLiteral("Again")})).value);
        QCOMPARE(store().localNotes().size(), 1);
    }

    // Full ops read back from the preferences is confirmed by the owner before the chat's first turn
    // in this run; a refusal keeps the turn and says why.
    void fullOpsFromPreferencesIsConfirmedBeforeItsFirstTurn() {
        // The world from init already exists, so the mode is written first and a new world built
        // to read it. That world also needs its own stream and thread routes.
        preferences.app().setData(QStringLiteral("quorlith.chat.mode.v1"), R"({"main:main":"bypass"})");
        world = std::make_unique<ChatWorld>();
        world->service->stream(QStringLiteral("GET"), QStringLiteral("/api/world/ask/stream"));
        answerTurns();
        const QString key = ChatModes::chatKey(std::nullopt, std::nullopt);
        AskStore::Turn turn{QStringLiteral("Clean up the drive")};
        // The mode read back is still offered for sending; the owner's check happens inside send,
        // not when the mode is looked up.
        turn.mode = world->modes->modeToSend(key);
        QCOMPARE(turn.mode, std::optional<QString>(QStringLiteral("bypass")));

        world->owner.script(OwnerCheck::Result::cancelled);
        QVERIFY(!*await(store().send(turn)).value);
        // The check comes before the post, so a cancelled one leaves the service without any
        // request. The turn goes to the failed ones, from where it can be tried again.
        QVERIFY(world->sent("POST", threadPath).isEmpty());
        QCOMPARE(world->modes->unlockProblem(), std::optional<QString>(QStringLiteral("full ops stays off. Your password did not confirm it was you.")));
        QCOMPARE(store().failed().size(), 1);
        QCOMPARE(world->owner.reasons, QStringList{QStringLiteral("Turn on full ops for this chat")});

        world->owner.script(OwnerCheck::Result::confirmed);
        // The retry asks the owner again because the first answer was no. Once confirmed, the turn
        // goes out with the bypass mode it was kept with.
        QVERIFY(*await(store().retry(store().failed().firstKey())).value);
        QCOMPARE(lastPosted().value("permissionMode").toString(), QStringLiteral("bypass"));
        QVERIFY(*await(store().send(turn)).value);
        // The reasons list holds one entry after the confirmed retry and a further send, so the
        // confirmation counts for the later turn in this chat as well.
        QCOMPARE(world->owner.reasons.size(), 1);  // asked once in this run
    }
};

QL_TEST(TestAskSend)
#include "tst_AskSend.moc"
