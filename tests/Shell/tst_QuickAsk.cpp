/*
 * Drives the quick-ask panel from its key and saved settings to a sent question and its answer,
 * against a scripted service. Typed words go from the view into the chat store shared with the
 * main chat, which shows local rows at once and lets the service's stored copies take their place.
 * The view then finds its answer by following the asked question through the store's messages.
 * Both halves lean on the signed-in world built before a test: its preferences, its notices and
 * one bot set as the main one. Replies must be scripted before Return is pressed, and checks on
 * the local rows must run before the event loop does.
 */
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Shell/QuickAsk.h"
#include "Quorlith/Shell/QuickAskView.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/ScriptedOwnerCheck.h"
#include "tests/support/StoredTurn.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Leaves the remaining fields at their defaults: the answerFor rows differ in id, seq and role,
// and the body may stay empty.
AskThreadMessage message(const QString& id, qint64 seq, const QString& role, const QString& body = {}) {
    AskThreadMessage m;
    m.id = id;
    m.seq = seq;
    m.role = role;
    m.body = body;
    return m;
}

using Aliases = QHash<QString, QString>;

}

// Qt Test runs init and cleanup around each test function and around each row of a data-driven
// one, so no stored thread, request count or key setting carries over from one case to the next.
class QuickAskTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    // These three raw pointers are borrowed from the signed-in world and are good only until
    // cleanup resets it; init sets them afresh.
    FakeService* service = nullptr;
    AppModel* model = nullptr;
    AskStore* store = nullptr;
    Preferences& standardPrefs() { return world->context().standardPreferences(); }
    Notices& notices() { return world->context().notices(); }

    // Goes through a real Return key press on the field, not a direct send call, so the view's own
    // key handling, trimming and refusal are part of what the callers test.
    void type(QuickAskView& view, const QString& words) {
        view.setWords(words);
        QTest::keyClick(view.field(), Qt::Key_Return);
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        // A combination or on/off choice left behind in the standard preferences would otherwise
        // decide the outcome, for example of the check for the default 49 and 2048.
        for (const QString& key : {QuickAsk::onKey, QuickAsk::keyKey, QuickAsk::modsKey}) standardPrefs().remove(key);
        service = &world->service();
        // An empty stored thread is the starting point; tests that need messages script their own
        // POST or replace this GET answer.
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        // If sign-in gives no account, QVERIFY returns from here and Qt Test skips the test
        // function, so the null pointer is never followed.
        AccountSession* account = world->signIn();
        QVERIFY(account);
        model = &account->model();
        store = &account->ask();
        Agent zed;
        zed.id = QStringLiteral("b1");
        zed.name = QStringLiteral("Zed");
        zed.status = QStringLiteral("on");
        model->setAgents({zed});
        // The main bot's name is what the panel shows: Zed here becomes the placeholder and
        // accessible name "Ask Zed".
        model->setMainBotID(QStringLiteral("b1"));
    }
    void cleanup() { world.reset(); }

    // Key and modifiers are judged separately, each falling back on its own. In the last row the
    // key 2^32 does not fit 32 bits and becomes 49, while the modifiers 0xFFFFFFFF are the largest
    // value that fits and are kept.
    void storedCombination_data() {
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QVariant>("mods");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::newRow("nothing stored: Option-Space") << QVariant() << QVariant() << 49u << 2048u;
        // Zero is a real key code, so it must not be taken for "nothing stored"; 256 + 512 gives
        // the modifiers 768.
        QTest::newRow("stored") << QVariant(0) << QVariant(256 + 512) << 0u << 768u;
        QTest::newRow("text is not a number") << QVariant("space") << QVariant("alt") << 49u << 2048u;
        QTest::newRow("negative") << QVariant(-1) << QVariant(-2048) << 49u << 2048u;
        QTest::newRow("beyond 32 bits") << QVariant(qint64(1) << 32) << QVariant(qint64(0xFFFFFFFF)) << 49u << 0xFFFFFFFFu;
    }
    void storedCombination() {
        QFETCH(QVariant, key);
        QFETCH(QVariant, mods);
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        Preferences& standard = standardPrefs();
        standard.remove(QuickAsk::keyKey);
        standard.remove(QuickAsk::modsKey);
        // An invalid variant leaves the setting absent, which is the first row's case. Text is
        // written as text, and numbers go in as 64-bit integers so that 2^32 reaches the reader
        // uncut.
        auto store = [&](const QString& name, const QVariant& value) {
            if (!value.isValid()) return;
            if (value.typeId() == QMetaType::QString) standard.setString(name, value.toString());
            else standard.setInteger(name, value.toLongLong());
        };
        store(QuickAsk::keyKey, key);
        store(QuickAsk::modsKey, mods);
        const HotKey::Combination combination = QuickAsk::storedCombination(standard);
        QCOMPARE(combination.keyCode, keyCode);
        QCOMPARE(combination.modifiers, modifiers);
    }

    // The key toggles the panel; switched off in the preferences there is no key, but the tray's entry
    // still shows the panel. The test suite never redirects these keys.
    void keyTogglesThePanel() {
        QuickAsk quick(world->context(), world->screenParts());
        quick.registerHotKey();
        QVERIFY(quick.hotKey());
        QCOMPARE(*quick.hotKey()->combination(), (HotKey::Combination{49, 2048}));
        // Emitting the signal stands in for the physical key, so the test needs no system-wide key
        // press.
        Q_EMIT quick.hotKey()->pressed();
        QTRY_VERIFY(quick.panel() && quick.panel()->isVisible());
        Q_EMIT quick.hotKey()->pressed();
        QTRY_VERIFY(!quick.panel()->isVisible());

        standardPrefs().setString(QuickAsk::onKey, QStringLiteral("maybe"));  // not a Boolean: on
        // The preference is read at registration, so each change needs another registerHotKey
        // call; with the flag off, that call also drops the key made earlier.
        quick.registerHotKey();
        QVERIFY(quick.hotKey());

        standardPrefs().setFlag(QuickAsk::onKey, false);
        quick.registerHotKey();
        QVERIFY(!quick.hotKey());
        quick.show();
        QVERIFY(quick.panel()->isVisible());
        QTest::keyClick(quick.panel(), Qt::Key_Escape);
        QVERIFY(!quick.panel()->isVisible());
    }

    void showingPlacesFocusesAndAnnounces() {
        QuickAsk quick(world->context(), world->screenParts());
        // The spy has to exist before show, because the notice is looked for straight afterwards
        // with no wait.
        QSignalSpy shown(&notices(), &Notices::posted);
        quick.show();
        QVERIFY(shown.contains(QVariantList{QuickAsk::shownNotice}));
        QuickAskPanel* panel = quick.panel();
        // Keyboard focus can only settle once the window is active, so this wait comes before the
        // focus check.
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QTRY_VERIFY(panel->view().field()->hasFocus());
        QCOMPARE(panel->view().width(), 640);
        QCOMPARE(panel->view().field()->placeholderText(), QStringLiteral("Ask Zed"));
        QCOMPARE(QAccessible::queryAccessibleInterface(panel->view().field())->text(QAccessible::Name), QStringLiteral("Ask Zed"));
        QVERIFY(panel->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(panel->windowFlags() & Qt::FramelessWindowHint);
        // Dragged away, it comes back to its place at the next show.
        const QPoint placed = panel->pos();
        // A move that differs in both directions shows that x and y are both worked out again at
        // the next show.
        panel->move(placed + QPoint(50, 70));
        quick.hide();
        quick.show();
        QCOMPARE(panel->pos(), placed);
    }

    // The panel is centred across the available area, and its top sits 28% of the way down,
    // whatever its own height. First row: (1440 - 640) / 2 = 400 and 0.28 * 1000 = 280. Second
    // row: 100 + (1000 - 640) / 2 = 280 and 50 + 0.28 * 800 = 274, so the area's own offset must
    // be added.
    void placement_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("1000 high from 0") << QRect(0, 0, 1440, 1000) << QSize(640, 120) << QPoint(400, 280);
        QTest::newRow("below a top bar") << QRect(100, 50, 1000, 800) << QSize(640, 300) << QPoint(280, 274);
    }
    void placement() {
        QFETCH(QRect, available);
        QFETCH(QSize, panel);
        QFETCH(QPoint, topLeft);
        QCOMPARE(QuickAsk::placement(available, panel), QRect(topLeft, panel));
    }

    // The alias maps a stored id to the local id it replaced. The view goes on holding
    // "local-q-1", so m5 is recognised as the question through its alias, and m6 is returned under
    // its stored id.
    void answerFollowsTheQuestion_data() {
        QTest::addColumn<QList<AskThreadMessage>>("messages");
        QTest::addColumn<Aliases>("alias");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("answer");  // empty: none
        const QList<AskThreadMessage> local{message("old-q", 1, "user"), message("old-a", 2, "assistant"),
                                            message("local-q-1", 3, "user"), message("local-a-1", 4, "assistant")};
        QTest::newRow("local placeholder") << local << Aliases{} << "local-q-1" << "local-a-1";
        const QList<AskThreadMessage> stored{message("old-q", 1, "user"), message("old-a", 2, "assistant"),
                                             message("m5", 5, "user"), message("m6", 6, "assistant")};
        QTest::newRow("stored copies took over")
            << stored << Aliases{{"m5", "local-q-1"}, {"m6", "local-a-1"}} << "local-q-1" << "m6";
        // With no alias, nothing matches the asked id, and the result is no answer rather than the
        // thread's latest reply, which may belong to another question.
        QTest::newRow("question gone") << stored << Aliases{} << "local-q-1" << "";
        QTest::newRow("no later reply yet") << QList<AskThreadMessage>{message("q", 3, "user")}
                                            << Aliases{} << "q" << "";
        // Only the user role is passed over: q2 is skipped, and the system message n counts as the
        // answer.
        QTest::newRow("a later question is not an answer")
            << QList<AskThreadMessage>{message("q", 3, "user"), message("q2", 4, "user"), message("n", 5, "system")}
            << Aliases{} << "q" << "n";
    }
    void answerFollowsTheQuestion() {
        QFETCH(QList<AskThreadMessage>, messages);
        QFETCH(Aliases, alias);
        QFETCH(QString, asked);
        QFETCH(QString, answer);
        const auto found = QuickAskView::answerFor(asked, messages, alias);
        QCOMPARE(found ? found->id : QString(), answer);
        // Before anything is asked there is no answer, even when the thread holds replies.
        QVERIFY(!QuickAskView::answerFor(std::nullopt, messages, alias));
    }

    // Return sends the words into the shared chat (no bot named); the answer shows and stays when the
    // service's copies replace the local rows.
    void sendsAndShowsTheAnswer() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer(QStringLiteral("What is 2+2?"), QStringLiteral("Four.")));
        QuickAskView view(world->kit(), *model, *store, notices());
        view.show();
        type(view, QStringLiteral("  What is 2+2?  "));
        // The checks down to the open button run before control returns to the event loop. They
        // hold because sending clears the field and adds both local rows at once, without waiting
        // for the service; a wait placed here could let the stored copies in first.
        QVERIFY(view.words().isEmpty());
        QVERIFY(view.sending());
        QVERIFY(view.askedID()->startsWith(QStringLiteral("local-q-")));
        QVERIFY(view.answer());
        QVERIFY(view.answer()->id.startsWith(QStringLiteral("local-a-")));
        QVERIFY(!view.openButton()->isHidden());

        QTRY_VERIFY(!view.sending());
        // The answer is now the stored m2, found although the question was asked under a local id.
        QCOMPARE(view.answer()->id, QStringLiteral("m2"));
        // The label may be filled a little after the store changes, hence the retry.
        QTRY_COMPARE(view.answerLabel()->text(), QStringLiteral("Four."));

        const QList<FakeService::Request> posts = service->requests("POST", "/api/world/ask/thread");
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(posts.first().body).object();
        // The spaces typed around the question are gone from the posted message.
        QCOMPARE(body.value("message").toString(), QStringLiteral("What is 2+2?"));
        QVERIFY(!body.contains("agentId"));
    }

    void blankWordsDoNothing() {
        QuickAskView view(world->kit(), *model, *store, notices());
        view.show();
        type(view, QStringLiteral(" \n\t "));
        // Refused words are left exactly as typed, not trimmed or cleared.
        QCOMPARE(view.words(), QStringLiteral(" \n\t "));
        QVERIFY(!view.askedID());
        QVERIFY(!view.sending());
        QCOMPARE(service->count("POST", "/api/world/ask/thread"), 0);
    }

    // While the main window's chat posts a turn the store refuses another: the words stay in the field
    // (nothing typed is lost) and the panel follows the question being posted.
    void busyChatKeepsTheWords() {
        // The held reply keeps the first turn unfinished until release, so the busy state lasts as
        // long as the test needs.
        const auto posting = FakeService::hold();
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer(QStringLiteral("first"), QStringLiteral("ok"), posting));
        AskStore::Turn turn;
        turn.words = QStringLiteral("first");
        // Store and turn are passed as parameters, not captured: a coroutine keeps its parameters
        // in its own frame, while captures would die with this temporary lambda at the end of the
        // statement, before the send resumes.
        [](AskStore* store, AskStore::Turn turn) -> QCoro::Task<> { co_await store->send(std::move(turn)); }(
            store, turn);
        QVERIFY(store->sending());

        QuickAskView view(world->kit(), *model, *store, notices());
        view.show();
        type(view, QStringLiteral("second"));
        QCOMPARE(view.words(), QStringLiteral("second"));
        // The view's own sending flag stays false although the store is sending, since this turn
        // was not started from the panel.
        QVERIFY(!view.sending());
        QVERIFY(view.askedID());
        QCOMPARE(view.answer()->role, QStringLiteral("assistant"));
        // Waits until the first request has reached the service, so that the release below has
        // something to let go.
        QTRY_COMPARE(posting->waiting(), 1);
        QVERIFY(store->sending());
        QCOMPARE(view.words(), QStringLiteral("second"));
        posting->release();
        QTRY_VERIFY(!store->sending());
        // The refused question was not queued: freeing the chat does not send it, and it takes
        // another Return.
        QCOMPARE(service->count("POST", "/api/world/ask/thread"), 1);
        // Once the chat is free, Return sends the kept words.
        QTest::keyClick(view.field(), Qt::Key_Return);
        QTRY_COMPARE(service->count("POST", "/api/world/ask/thread"), 2);
    }

    // "Open in quorlith" hides the panel, shows the main window and asks it for the chat place.
    void openInAppShowsTheChat() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer(QStringLiteral("Hi"), QStringLiteral("Hello.")));
        // This window is neither shown here nor handed to the panel, so its being visible later
        // comes from the click.
        QMainWindow main;
        main.setObjectName(QStringLiteral("main"));
        QuickAsk quick(world->context(), world->screenParts());
        quick.show();
        QuickAskView& view = quick.panel()->view();
        type(view, QStringLiteral("Hi"));
        QTRY_VERIFY(!view.sending());

        QList<std::pair<QString, QVariant>> seen;
        // The lambda holds a reference to the local list, and the notices outlive this function,
        // so the connection is cut as soon as the click is done.
        auto connection = QObject::connect(&notices(), &Notices::postedObject,
                                           [&seen](const QString& name, const QVariant& object) { seen.append({name, object}); });
        QTest::mouseClick(view.openButton(), Qt::LeftButton);
        QObject::disconnect(connection);
        QVERIFY(!quick.panel()->isVisible());
        QVERIFY(main.isVisible());
        QVERIFY(seen.contains(std::pair<QString, QVariant>(QStringLiteral("quorlith.mac.go"), QStringLiteral("chat"))));
        // The panel keeps its last answer for the next show.
        quick.show();
        QCOMPARE(view.answer()->id, QStringLiteral("m2"));
    }

    // The panel's answer row: "What I knew" is not offered (nothing in the panel opens it), and what
    // the person types into a plan is kept by the chat store, so the main chat's row of the same
    // answer shows it too.
    void panelAnswerRow() {
        QJsonObject reply = StoredTurn::message("m2", 2, "assistant", "Here is a plan.", "done");
        // The reply does have context, so the missing menu entry below is the panel's choice and
        // not due to a lack of anything to show.
        reply.insert("hasContext", true);
        reply.insert("ui", QJsonArray{QJsonObject{{"type", "plan"}, {"title", "Launch"},
                                                  {"questions", QJsonArray{"Which day?"}},
                                                  {"steps", QJsonArray{"Draft the email"}}}});
        const QJsonObject answer{{"stored", true}, {"cursor", 2}, {"streams", false},
                                 {"userMessage", StoredTurn::message("m1", 1, "user", "Plan it", "done")},
                                 {"assistantMessage", reply}};
        service->on("POST", "/api/world/ask/thread", FakeService::Response::json(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
        QuickAsk quick(world->context(), world->screenParts());
        quick.show();
        QuickAskView& view = quick.panel()->view();
        type(view, QStringLiteral("Plan it"));
        QTRY_VERIFY(!view.sending());
        // Waits for the row as well as the stored id, because the menu must be read from the row
        // of the finished answer.
        QTRY_VERIFY(view.answerRow() && view.answer() && view.answer()->id == QLatin1String("m2"));
        QStringList titles;
        for (const MessageRow::MenuItem& item : view.answerRow()->menuItems()) titles.append(item.title);
        // Finding Copy proves the menu was filled, so the absence checked next means something.
        QVERIFY2(titles.contains(QStringLiteral("Copy")), qPrintable(titles.join(", ")));
        QVERIFY2(!titles.contains(QStringLiteral("What I knew")), qPrintable(titles.join(", ")));
        // Running an entry that is not offered reports false.
        QVERIFY(!view.answerRow()->runMenuItem(QStringLiteral("What I knew")));
        // The plan gets its one entry in the shared store without a word typed into it here.
        QTRY_COMPARE(store->cardWork().size(), 1);
    }

    // A reply the service keeps writing is caught up every 0.3 s by one loop; a second question does
    // not start a second loop.
    void oneCatchUpLoopWhileTheAnswerIsWritten() {
        // An empty reply marked "working" is what keeps the catch-up going once the POST has been
        // answered.
        QJsonObject answer{{"stored", true},
                           {"cursor", 2},
                           {"streams", false},
                           {"userMessage", StoredTurn::message("m1", 1, "user", "Long job?", "done")},
                           {"assistantMessage", StoredTurn::message("m2", 2, "assistant", "", "working")}};
        service->on("POST", "/api/world/ask/thread",
                    FakeService::Response::json(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
        // With no stream to be had, the reply's progress can come only from asking for the thread
        // again.
        service->on("GET", "/api/world/ask/stream", FakeService::Response::empty(404));
        // No messages and an unmoved cursor leave m2 unfinished, so the loop cannot end while it
        // is being timed.
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":2})"));
        QuickAskView view(world->kit(), *model, *store, notices());
        view.show();
        type(view, QStringLiteral("Long job?"));
        QTRY_VERIFY(view.catchingUp());
        // Three catch-ups take at least two pauses, and come well within a few.
        service->clearRequests();
        QElapsedTimer paced;
        paced.start();
        QTRY_VERIFY_WITH_TIMEOUT(service->count("GET", "/api/world/ask/thread") >= 3, QLTest::waitMs);
        // At 0.3 s a pause, this asks for at least 2 * 300 - 50 = 550 ms, the 50 allowing for
        // timer slack. Two loops side by side would reach three requests sooner and fail here.
        QVERIFY2(paced.elapsed() >= 2 * QuickAskView::catchUpPauseMs - 50, qPrintable(QString::number(paced.elapsed())));

        // The reply finishes: the loop ends.
        QJsonObject done{{"stored", true},
                         {"cursor", 3},
                         {"messages", QJsonArray{StoredTurn::message("m2", 2, "assistant", "Done.", "done")}}};
        // Replaces the answer while the loop is running, so the next catch-up picks it up: the
        // same m2, now done and with its text, and a cursor moved on to 3.
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(QJsonDocument(done).toJson(QJsonDocument::Compact)));
        QTRY_VERIFY(!view.catchingUp());
        QTRY_COMPARE(view.answerLabel()->text(), QStringLiteral("Done."));
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file rather than in a header.
QL_TEST(QuickAskTest)
#include "tst_QuickAsk.moc"
