// The small pieces around the chat: the empty hero, following the application's state, reopening the
// last bot, voice mode, the main-bot badge, the businesses record and the dictation stand-in.

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/ChatScreen/ChatSync.h"
#include "Quorlith/ChatScreen/EmptyAsk.h"
#include "Quorlith/ChatScreen/ReopenLastChat.h"
#include "Quorlith/ChatScreen/VoiceModeSheet.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Views/MainBotBadge.h"
#include "Quorlith/Voice/Dictation.h"
#include "Quorlith/VoiceCore/VoiceRing.h"
#include "Quorlith/Wire/BusinessRecords.h"
#include "tests/ChatScreen/LeavesFixture.h"
#include "Quorlith/Platform/Haptics.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSet>
#include <QTest>

namespace {

// A recogniser that hears what the test says.
class HeardDictation final : public Dictation {
public:
    // One call both starts and stops. While listening, it stops and drops the new prefix and
    // callback, keeping those of the running session; otherwise it takes them and starts. It never
    // suspends, so its effects are complete once the coroutine has run.
    QCoro::Task<> toggle(QString prefix, std::function<void(QString)> onWords) override {
        // Recorded before the branch, so a toggle that only stops also adds an entry.
        prefixes << prefix;
        if (listening()) {
            stop();
            co_return;
        }
        prefix_ = prefix;
        // The prefix and callback are in place before listening is switched on, so whatever reacts
        // to that change can already be sent words.
        onWords_ = std::move(onWords);
        setListening(true);
        co_return;
    }
    // Counts even when nothing was listening, so a test compares against an earlier count, not an
    // absolute one.
    void stop() override {
        ++stops;
        setListening(false);
    }
    // Passes on the whole text so far, not just the new part: after toggling with "book a table",
    // hearing "for two" delivers "book a table for two". Before the first toggle there is no
    // callback and the words are dropped.
    void hear(const QString& words) {
        if (onWords_) onWords_(prefix_.isEmpty() ? words : prefix_ + QLatin1Char(' ') + words);
    }
    // The recogniser stopping by itself (silence, an interruption).
    void end() { setListening(false); }

    QStringList prefixes;
    // Calls to stop() only, including those toggle() makes; end() leaves it alone, so a count
    // tells the sheet's own stop from the recogniser finishing.
    int stops = 0;

private:
    QString prefix_;
    std::function<void(QString)> onWords_;
};

}

class TestChatLeaves : public QObject {
    Q_OBJECT

    std::unique_ptr<LeavesWorld> world;

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no test sees another's
    // world. The third argument is the role: lower-cased, it is the key that heroFaces expects
    // ("chief", "books").
    void init() {
        resetTestEnvironment();
        world = std::make_unique<LeavesWorld>();
        world->model->setAgents({listedBot(QStringLiteral("ops"), QStringLiteral("Juno"), QStringLiteral("Chief")),
                                 listedBot(QStringLiteral("finance"), QStringLiteral("Ledger"), QStringLiteral("Books"))});
    }
    // Runs after the test function has returned, so the views a test built on its stack are
    // destroyed before the world they refer to.
    void cleanup() { world.reset(); }

    void heroFaces() {
        const AppModel& model = *world->model;
        // A bot's own chat keys the face by the bot's id.
        EmptyAsk::Face face = EmptyAsk::faceFor(model, QStringLiteral("finance"));
        QCOMPARE(face.key, QStringLiteral("finance"));
        // The look depends on both the role key and the id: "books" comes from the role "Books"
        // that init gave finance.
        QCOMPARE(face.look, model.lookForKey(QStringLiteral("books"), QStringLiteral("finance")));
        // An unknown bot: the main bot's look with that id as the key.
        face = EmptyAsk::faceFor(model, QStringLiteral("ghost"));
        QCOMPARE(face.key, QStringLiteral("ghost"));
        QCOMPARE(face.look, model.mainBotLook());
        // The main chat: the main bot's role key, or "ops".
        QCOMPARE(EmptyAsk::faceFor(model, std::nullopt).key, QStringLiteral("chief"));
        // With a main bot that is not in the list there is no role to take a key from, which leads
        // to the "ops" fallback.
        world->model->setMainBotID(QStringLiteral("nobody"));
        QCOMPARE(EmptyAsk::faceFor(model, std::nullopt).key, QStringLiteral("ops"));
    }

    void theHeroRises() {
        // The id is not in the list, yet the motion seed checked below is still built from it.
        EmptyAsk hero(*world->kit, *world->model, QStringLiteral("ghost"));
        hero.resize(500, 500);
        QCOMPARE(hero.objectName(), QStringLiteral("chat.empty"));
        QCOMPARE(hero.question()->text(), QStringLiteral("What should we do?"));
        QVERIFY(hero.question()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(hero.face()->input().motionSeed, std::optional<QString>(QStringLiteral("ghost.hero")));
        // The resting place before the first show: 58 below and at nine tenths of full size. As
        // progress runs from 0 to 1, these reach 0 and 1.
        QCOMPARE(hero.faceOffset(), 58.0);
        QCOMPARE(hero.faceScale(), 0.9);
        QVERIFY(hero.face()->input().playful);
        // Typing turns playfulness off only while it lasts; clearing it must bring the face back
        // to its earlier behaviour.
        hero.setTyping(true);
        QVERIFY(!hero.face()->input().playful);
        hero.setTyping(false);
        QVERIFY(hero.face()->input().playful);

        hero.show();
        // True as soon as the hero is shown, while progress may still be running. It marks that
        // the rise has begun, not that it has ended.
        QVERIFY(hero.risen());
        QCOMPARE(hero.face()->input().attention, std::optional<QPointF>(QPointF(0, 1)));
        QTRY_COMPARE(hero.progress(), 1.0);
        QCOMPARE(hero.faceOffset(), 0.0);
        QCOMPARE(hero.faceScale(), 1.0);

        // Taken away and shown again (the chat emptied once more): it rises again from below.
        hero.hide();
        // Checked without running the event loop: hiding puts everything back at once, with no
        // animation downwards.
        QVERIFY(!hero.risen());
        QCOMPARE(hero.progress(), 0.0);
        QCOMPARE(hero.faceOffset(), 58.0);
        hero.show();
        QVERIFY(hero.risen());
        // Catches a second show that jumps straight to the end: the rise must still be under way
        // just after the call.
        QVERIFY(hero.progress() < 1.0);
        QTRY_COMPARE(hero.progress(), 1.0);
    }

    void underReducedMotionTheHeroOnlyFades() {
        world->kit->desktop().setReduceMotionOverride(true);
        EmptyAsk hero(*world->kit, *world->model, std::nullopt);
        QCOMPARE(hero.faceOffset(), 0.0);
        QCOMPARE(hero.faceScale(), 1.0);
        // Position and scale are already final here, but progress still begins at 0. That is what
        // leaves the fade to run.
        QCOMPARE(hero.progress(), 0.0);
        hero.show();
        QTRY_COMPARE(hero.progress(), 1.0);
        QCOMPARE(hero.faceOffset(), 0.0);

        // The launch argument asks the same of it as the desktop's setting.
        world->kit->desktop().setReduceMotionOverride(false);
        qApp->setProperty(DesktopSettings::launchReduceMotionProperty, true);
        EmptyAsk launched(*world->kit, *world->model, std::nullopt);
        // Cleared before the checks, for two reasons: the application object outlives this test,
        // and the hero must have taken the setting when it was built, or it would now report 58
        // and 0.9.
        qApp->setProperty(DesktopSettings::launchReduceMotionProperty, false);
        QCOMPARE(launched.faceOffset(), 0.0);
        QCOMPARE(launched.faceScale(), 1.0);
    }

    void followsTheApplicationsState() {
        ChatSync sync(*world->store, *world->chats);
        world->service->on("GET", QStringLiteral("/api/world/ask/thread"), FakeService::Response::json(threadAnswer({}, 0)));
        world->service->on("GET", QStringLiteral("/api/world/ask/chats"), FakeService::Response::json(R"({"chats":[]})"));
        // Lets outstanding work finish first; a count of zero taken straight away would prove
        // nothing.
        QVERIFY(world->settle());
        QCOMPARE(world->service->count("GET", QStringLiteral("/api/world/ask/thread")), 0);

        sync.stateChanged(Qt::ApplicationHidden);
        QVERIFY(!world->store->foreground());
        // Coming back through inactive: in the foreground already, but nothing refreshes yet.
        sync.stateChanged(Qt::ApplicationInactive);
        QVERIFY(world->store->foreground());
        QVERIFY(world->settle());
        QCOMPARE(world->service->count("GET", QStringLiteral("/api/world/ask/thread")), 0);
        QCOMPARE(world->service->count("GET", QStringLiteral("/api/world/ask/chats")), 0);

        sync.stateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(world->service->count("GET", QStringLiteral("/api/world/ask/thread")), 1);
        QTRY_COMPARE(world->service->count("GET", QStringLiteral("/api/world/ask/chats")), 1);
        QVERIFY(world->store->foreground());
    }

    // Closed to the tray or minimised, the window puts the chat in the background although the
    // desktop still calls the application inactive, not hidden: its polls fetch nothing meanwhile.
    void aHiddenWindowPutsTheChatInTheBackground() {
        ChatSync sync(*world->store, *world->chats);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window handle exists only once the widget has a native window, so the window must be
        // shown before it is watched.
        sync.watch(window.windowHandle());
        QVERIFY(world->store->foreground());
        window.hide();
        QTRY_VERIFY(!world->store->foreground());
        window.showMinimized();
        // Waits for the window system to report the minimised state. The chat was already in the
        // background from the hide, so the next check is that going from hidden to minimised does
        // not bring it forward.
        QTRY_COMPARE(window.windowHandle()->visibility(), QWindow::Minimized);
        QVERIFY(!world->store->foreground());
        window.showNormal();
        QTRY_VERIFY(world->store->foreground());
        // Either kind of background is enough.
        sync.stateChanged(Qt::ApplicationHidden);
        QVERIFY(!world->store->foreground());
        sync.stateChanged(Qt::ApplicationActive);
        QVERIFY(world->store->foreground());
        // The application is active at this point, so the hidden window alone must send the chat
        // to the background.
        window.hide();
        QTRY_VERIFY(!world->store->foreground());
    }

    void reopensTheLastBot() {
        Preferences& preferences = world->preferences.app();
        ReopenLastChat reopen(preferences, *world->model);
        QCOMPARE(reopen.botToReopen(std::nullopt), std::nullopt);
        reopen.remember(QStringLiteral("finance"));
        QCOMPARE(preferences.string(QStringLiteral("ql.mac.chat.bot")), std::optional<QString>(QStringLiteral("finance")));
        QCOMPARE(reopen.botToReopen(std::nullopt), std::optional<QString>(QStringLiteral("finance")));
        // A bot already picked stays picked.
        QCOMPARE(reopen.botToReopen(QStringLiteral("ops")), std::nullopt);

        // Not in the list when the screen shows (deleted, or not loaded yet): nothing, and the key stays.
        world->model->setAgents({});
        QCOMPARE(reopen.botToReopen(std::nullopt), std::nullopt);
        QVERIFY(preferences.contains(QStringLiteral("ql.mac.chat.bot")));

        // Back to the main chat: the key goes.
        reopen.remember(std::nullopt);
        QVERIFY(!preferences.contains(QStringLiteral("ql.mac.chat.bot")));
    }

    void voiceModeListensAndSends() {
        QStringList sent;
        auto owned = std::make_unique<HeardDictation>();
        // The sheet takes ownership of the recogniser; this reference lets the test drive it and
        // is good only while the sheet lives.
        HeardDictation& dictation = *owned;
        VoiceModeSheet sheet(*world->kit, *world->model, std::move(owned), [&](const QString& words) { sent << words; });
        auto* words = sheet.findChild<QLabel*>(QStringLiteral("voice.words"));
        auto* keepTalking = sheet.findChild<QAbstractButton*>(QStringLiteral("voice.keepTalking"));

        // Listening starts on open.
        const int impacts = world->kit->haptics().mediumImpactCount();
        sheet.show();
        QTRY_VERIFY(dictation.listening());
        // One entry holding an empty string: the sheet toggled exactly once, with nothing to
        // continue from.
        QCOMPARE(dictation.prefixes, QStringList{QString()});
        QCOMPARE(words->text(), QStringLiteral("Listening"));
        QCOMPARE(sheet.mainLabel(), QStringLiteral("Send"));

        // Nothing heard: the main button only stops; the sheet stays. Each change of listening plays a
        // medium impact.
        sheet.pressMain();
        QVERIFY(!dictation.listening());
        QCOMPARE(world->kit->haptics().mediumImpactCount(), impacts + 2);
        QVERIFY(sent.isEmpty());
        QVERIFY(sheet.isVisible());
        QCOMPARE(words->text(), QStringLiteral("Click to talk"));
        QCOMPARE(sheet.mainLabel(), QStringLiteral("Talk"));
        QVERIFY(!keepTalking->isVisible());
        // The main button's microphone takes the arrow's place with the symbol's replace.
        const std::optional<QLTransition::Run> replaced = QLTransition::lastRun(sheet.findChild<QAbstractButton*>(QStringLiteral("voice.main")));
        QVERIFY(replaced && replaced->transition == QLTransition::Transition::symbol && !replaced->atOnce);
        // A spring is expected only when the system allows motion, so the check holds on machines
        // with either setting.
        QCOMPARE(replaced->animation.isSpring, !QLMotion::systemReduceMotion());

        // Idle: the main button starts again; spaces only count as nothing.
        sheet.pressMain();
        QTRY_VERIFY(dictation.listening());
        dictation.hear(QStringLiteral("   "));
        QVERIFY(!sheet.hasWords());
        dictation.hear(QStringLiteral("book a table"));
        // Ends without a stop() call, as when the speaker falls silent. The words must survive it,
        // and "keep talking" appears because the sheet is now idle with something heard.
        dictation.end();
        QCOMPARE(words->text(), QStringLiteral("book a table"));
        QVERIFY(keepTalking->isVisible());

        // Keep talking adds to what was heard.
        sheet.pressKeepTalking();
        QTRY_VERIFY(dictation.listening());
        QCOMPARE(dictation.prefixes.last(), QStringLiteral("book a table"));
        dictation.hear(QStringLiteral("for two  "));
        // The sheet keeps the trailing spaces as heard; trimming happens only when the words are
        // sent.
        QCOMPARE(sheet.words(), QStringLiteral("book a table for two  "));
        QVERIFY(!keepTalking->isVisible());

        // With words, the main button sends them trimmed, stops listening and closes.
        sheet.pressMain();
        QCOMPARE(sent, QStringList{"book a table for two"});
        QVERIFY(!dictation.listening());
        QVERIFY(!sheet.isVisible());
    }

    void closingStopsTheMicrophone() {
        auto owned = std::make_unique<HeardDictation>();
        HeardDictation& dictation = *owned;
        VoiceModeSheet sheet(*world->kit, *world->model, std::move(owned), [](const QString&) {});
        // The ring behind the face: 280 points, listening while the dictation listens.
        QCOMPARE(sheet.ring()->type(), VoiceRingType::ring);
        QCOMPARE(sheet.ring()->width(), 280);
        QVERIFY(sheet.ring()->state() == VoiceState::idle);
        sheet.show();
        QTRY_VERIFY(dictation.listening());
        QVERIFY(sheet.ring()->state() == VoiceState::listening);
        // Read after opening, so only what closing does is counted: exactly one more stop.
        const int stops = dictation.stops;
        sheet.pressClose();
        QCOMPARE(dictation.stops, stops + 1);
        QVERIFY(!dictation.listening());
        QVERIFY(sheet.ring()->state() == VoiceState::idle);
        QVERIFY(!sheet.isVisible());
    }

    void withoutARecogniserTheProblemShows() {
        world->model->setMainBotID(QStringLiteral("nobody"));
        // The plain base class serves as the platform without a recogniser: its start fails, and
        // the sheet has to say so and stay idle.
        VoiceModeSheet sheet(*world->kit, *world->model, std::make_unique<Dictation>(), [](const QString&) {});
        QCOMPARE(sheet.findChild<BotView*>(QStringLiteral("voice.face"))->input().key, QStringLiteral("ops"));
        sheet.show();
        auto* problem = sheet.findChild<QLabel*>(QStringLiteral("voice.problem"));
        QTRY_COMPARE(problem->text(), QStringLiteral("The microphone did not start."));
        QVERIFY(problem->isVisible());
        QVERIFY(!sheet.dictation().listening());
        QCOMPARE(sheet.dictation().level(), 0.0f);
        QCOMPARE(sheet.mainLabel(), QStringLiteral("Talk"));
    }

    void theBadgeCapsItsSize() {
        MainBotBadge badge(17, false);
        QCOMPARE(badge.accessibleName(), QStringLiteral("Main bot"));
        QCOMPARE(badge.pointSize(1.0), 17.0);
        QCOMPARE(badge.pointSize(0.5), 17.0);
        // Three times 17 would be 51, but growth ends at 27.2, which is 1.6 times the base.
        // Likewise a scale of 0.5 does not shrink it to 8.5.
        QCOMPARE(badge.pointSize(3.0), 27.2);
        MainBotBadge other(12, true);
        // Between the two limits the size simply scales: 12 times 1.2 is 14.4, below the 19.2 that
        // 1.6 would give.
        QCOMPARE(other.pointSize(1.2), 14.4);
    }

    void decodesBusinesses_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("optional fields missing or null")
            << QByteArray(R"({"current":"b1","businesses":[{"id":"b1","name":"Harbor","line":null},{"id":"b2","name":"Annex"}]})")
            << true;
        QTest::newRow("a current that names no card") << QByteArray(R"({"current":"zz","businesses":[]})") << true;
        // One bad card fails the whole answer; it is not skipped.
        QTest::newRow("a card without a name") << QByteArray(R"({"current":"b1","businesses":[{"id":"b1"}]})") << false;
        QTest::newRow("no current") << QByteArray(R"({"businesses":[]})") << false;
        // An optional field may be missing or null, but a value of the wrong type is still an
        // error.
        QTest::newRow("a number for text") << QByteArray(R"({"current":"b1","businesses":[{"id":"b1","name":"H","color":3}]})")
                                           << false;
    }
    void decodesBusinesses() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        bool ok = true;
        try {
            const BusinessesView view = BusinessesView::fromJson(QJsonDocument::fromJson(json).object());
            // An empty list also decodes, and first() must not be called on it. In the row that
            // has cards, line is null and initials is missing, and both must read as no value.
            if (!view.businesses.isEmpty()) {
                QCOMPARE(view.businesses.first().line, std::nullopt);
                QCOMPARE(view.businesses.first().initials, std::nullopt);
            }
        } catch (const DecodingError&) {
            ok = false;
        }
        QCOMPARE(ok, decodes);
    }

    void readsBusinessesThroughTheService() {
        world->service->on("GET", BusinessesView::path,
                           FakeService::Response::json(R"({"current":"b2","businesses":[{"id":"b1","name":"Harbor","initials":"HP"},)"
                                                       R"({"id":"b1","name":"Harbor two"}]})"));
        const auto answer = await(world->api().get<BusinessesView>(BusinessesView::path, 20));
        // Ends the test on a failed answer, before the lines below dereference it.
        QVERIFY(answer.value);
        QCOMPARE(answer.value->current, QStringLiteral("b2"));
        // One id, two names: two values, one identity.
        QCOMPARE(answer.value->businesses.size(), 2);
        QVERIFY(answer.value->businesses.at(0) != answer.value->businesses.at(1));
        QCOMPARE(answer.value->businesses.at(0).id, answer.value->businesses.at(1).id);
        QCOMPARE(answer.value->businesses.at(0).initials, std::optional<QString>(QStringLiteral("HP")));
    }

    // Cards hash over all five fields: equal cards alike, a card differing in any one field apart.
    void businessCardsHashOverEveryField() {
        const BusinessCard card{"b1", "Harbor", "Coffee", "#aa3300", "HP"};
        QCOMPARE(qHash(card, 7), qHash(BusinessCard(card), 7));
        QList<BusinessCard> others(5, card);
        others[0].id = "b2";
        others[1].name = "Annex";
        // An empty value that is present, unlike the absent colour on the next line; both must
        // count as different from the original card.
        others[2].line = QString();
        others[3].color = std::nullopt;
        others[4].initials = "HA";
        for (const BusinessCard& other : others) {
            QVERIFY(other != card);
            // Both sides use the same seed, since hashes made with different seeds cannot be
            // compared.
            QVERIFY(qHash(other, 7) != qHash(card, 7));
        }
        // Three entries, two of them equal, leave two: the set relies on equality and hash
        // agreeing.
        const QSet<BusinessCard> set{card, card, others[1]};
        QCOMPARE(set.size(), 2);
    }
};

QL_TEST(TestChatLeaves)
#include "tst_ChatLeaves.moc"
