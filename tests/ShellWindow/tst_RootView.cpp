/*
 * Checks which stage the root view shows as the session's phase changes, which sheets and
 * first-run steps follow, and how the application quits while a job runs. In TestRootView the
 * service, the browser and the first run are fakes: a test prepares answers, flags and a saved
 * sign-in, calls makeRoot(), and then mostly drives the view by awaiting session->restore().
 * Preparation comes first because the restore starts the checks that read it. TestQuit sets the
 * desk's phase and job stopper by hand, except for one test that runs the real runner with real
 * processes.
 */
#include "Quorlith/Computers/ConnectMacSheet.h"
#include "Quorlith/Computers/DeskTexts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Shell/MacLaunchWait.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/MacMainWindow.h"
#include "Quorlith/Shell/MacRootView.h"
#include "Quorlith/Shell/MacSignInView.h"
#include "Quorlith/Shell/QuorlithMacApp.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "Quorlith/Stores/DeskStatus.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

using Phase = Session::Phase;
using Stage = MacRootView::Stage;

// A first run the test can watch: counts what the root view asks of it.
struct FirstRunProbe {
    // The answer to whether the first run is open. The hooks switch it on and off, and a test sets
    // it to false to play a person who has finished.
    bool active = false;
    int starts = 0;
    int closes = 0;
    int moveIns = 0;
    int cleared = 0;
    // The hooks keep a pointer to this probe, so it has to stay where it is for as long as the
    // registry holds them.
    FirstRunHooks hooks() {
        FirstRunHooks made;
        made.active = [this](WindowController&) { return active; };
        made.start = [this](WindowController&) {
            ++starts;
            active = true;
        };
        made.closeIfUnstarted = [this](WindowController&) {
            ++closes;
            active = false;
        };
        // The body never suspends, so the move-in is counted and done within the call that starts
        // it. It leaves the pending setup as it is.
        made.moveIn = [this](WindowController&) -> QCoro::Task<> {
            ++moveIns;
            co_return;
        };
        made.clearPendingFiles = [this](WindowController&) { ++cleared; };
        return made;
    }
};

}

class TestRootView : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<AppWorld> world;
    // This and session are borrowed from world: set in each init() and good until cleanup().
    FakeService* service = nullptr;
    Session* session = nullptr;
    std::unique_ptr<FakeBrowser> browser;
    std::unique_ptr<WindowController> controller;
    std::unique_ptr<MacRootView> root;
    FirstRunProbe firstRun;
    // A second store beside preferences.app(). The connect offer and the onboarded flag are kept
    // here; the asked-for-name flag and the pending setup are kept in the other.
    Preferences& standard() { return world->context().standardPreferences(); }

    // Builds the root without restoring the session, so a test can look at the launch stage or
    // attach a spy before anything moves. The controller and the browser are handed over by
    // reference and must be there first.
    void makeRoot() {
        controller = std::make_unique<WindowController>(world->context(), world->screenParts());
        root = std::make_unique<MacRootView>(*controller, *browser);
        root->resize(1000, 700);
        root->show();
    }
    // Puts a sign-in into the secret store for the session's restore() to find, so it has to run
    // before that. Passing nullopt makes an account without a first name, which the tests of the
    // name question need.
    void storeSignIn(std::optional<QString> firstName = QStringLiteral("Ada")) {
        // A sign-in without a first name asks the service for it as the session restores; the service
        // has none either, or its answer would decide, by when it lands, whether the name is asked.
        if (!firstName) world->signInService().setUser(QJsonObject{{"email", "ada@example.com"}});
        // Valid for 3600 seconds, far longer than a test, so the restore finds a sign-in that has
        // not run out.
        const WorkOSTokens saved = world->signInService().issue(3600, QStringLiteral("ada@example.com"), firstName);
        // Awaited to the end: the sign-in is in the store before the caller goes on to restore it.
        QVERIFY(await(Keychain::save(&world->secrets(), Json::serialize(saved.toJson()), QStringLiteral("kov.workos.session"))).ok());
    }
    void serveWorld(const QByteArray& state) {
        service->on("GET", "/api/world/state", FakeService::Response::json(state));
        service->on("GET", "/api/world/agent-identity", FakeService::Response::json("{}"));
    }

private Q_SLOTS:
    void init() {
        // These flags would outlive the test that set them and change which sheets or setup steps
        // the next one sees.
        for (const QString& key : {MacRootView::askedKey, MacRootView::pendingSetupKey})
            preferences.app().remove(key);
        world = std::make_unique<AppWorld>();
        service = &world->service();
        session = &world->context().session();
        browser = std::make_unique<FakeBrowser>();
        // Assigned in place, so the counters start at zero while the address that the hooks point
        // to stays the same.
        firstRun = FirstRunProbe{};
        world->screens().setFirstRun(firstRun.hooks());
        // The account already has a name and this computer was offered the connection: no sheets.
        service->on("GET", "/api/world/account/name", FakeService::Response::json(R"({"firstName":"Ada"})"));
        // With both flags set, neither the connect sheet nor the first run comes up uninvited. A
        // test about the first run takes the onboarded flag away again.
        standard().setFlag(ConnectMacSheet::askedKey, true);
        standard().setFlag(MacRootView::onboardedKey, true);
    }
    void cleanup() {
        // The root goes before the controller and the browser it refers to, and the world, which
        // all of them use, goes last.
        root.reset();
        controller.reset();
        browser.reset();
        world.reset();
    }

    void stagesFollowThePhase() {
        serveWorld(R"({"enabled":true,"agents":[]})");
        makeRoot();
        QCOMPARE(root->stage(), Stage::launchWait);
        QCOMPARE(root->stageWidget()->objectName(), QStringLiteral("mac.launch"));
        // Nothing is saved in the secret store, and that is not a failure: the restore succeeds
        // and ends in the signed-out phase.
        QVERIFY(await(session->restore()).ok());
        QCOMPARE(session->phase(), Phase::signedOut);
        QCOMPARE(root->stage(), Stage::signIn);
        QCOMPARE(root->stageWidget()->objectName(), QStringLiteral("mac.signin"));
        QVERIFY(!root->askName() && !root->connectMac());

        // Return on the sign-in screen starts the sign-in; the main view follows.
        QTest::keyClick(root->signInView(), Qt::Key_Return);
        QTRY_COMPARE(session->phase(), Phase::signedIn);
        // Compared without waiting: once the phase reads signed in, the root view has already
        // changed its stage.
        QCOMPARE(root->stage(), Stage::main);
        QVERIFY(root->mainView());
        QCOMPARE(root->stageWidget(), static_cast<QWidget*>(root->mainView()));

        // Signing out goes back to the sign-in screen and forgets the account's flags, not the
        // computer's: the connect offer was made once and stays made.
        preferences.app().setFlag(MacRootView::askedKey, true);
        QVERIFY(await(session->signOut()).ok());
        QCOMPARE(root->stage(), Stage::signIn);
        QVERIFY(!root->mainView());
        QVERIFY(!preferences.app().contains(MacRootView::askedKey));
        QCOMPARE(standard().flag(ConnectMacSheet::askedKey), std::optional<bool>(true));
        // Unlike the connect offer in the same store, the onboarded flag belongs to the account.
        // With it gone, the next sign-in is checked for its setup again.
        QVERIFY(!standard().contains(MacRootView::onboardedKey));
    }

    void launchWaitExplainsAfterThreeSeconds() {
        // Started before the wait is made, so the measured time can only be longer than the wait's
        // own, never shorter.
        QElapsedTimer shown;
        shown.start();
        MacLaunchWait wait;
        wait.show();
        QCOMPARE(wait.titleText(), MacLaunchWait::openingTitle);
        QVERIFY(wait.findChild<QLabel*>(QStringLiteral("launch.help"))->isHidden());
        QVERIFY(wait.findChild<QWidget*>(QStringLiteral("launch.logo")));
        QCOMPARE(wait.stage(), MacLaunchStage::opening);
        QTRY_COMPARE_WITH_TIMEOUT(wait.stage(), MacLaunchStage::keychainHelp, QLTest::waitMs);
        // The help is due after 3 s; the 200 ms of slack allow for a timer that fires early. Qt's
        // coarse timers may be off by 5 percent, which would be 150 ms here.
        QVERIFY2(shown.elapsed() >= 2800, qPrintable(QString::number(shown.elapsed())));  // not before its time
        QCOMPARE(wait.titleText(), QStringLiteral("Waiting for your computer"));
        auto* help = wait.findChild<QLabel*>(QStringLiteral("launch.help"));
        QVERIFY(!help->isHidden());
        QCOMPARE(help->text(), QStringLiteral("Your keyring is asking whether quorlith may open its saved sign-in. Find "
                                              "the keyring's unlock prompt and unlock it with your password, then "
                                              "quorlith opens."));
        // The title cross-fades to its new words and the explanation fades in, on the 0.25 s spring.
        const std::optional<QLTransition::Run> title = QLTransition::lastRun(wait.findChild<QLabel*>(QStringLiteral("launch.title")));
        const std::optional<QLTransition::Run> fade = QLTransition::lastRun(help);
        QVERIFY(title && title->transition == QLTransition::Transition::swap);
        QVERIFY(fade && fade->transition == QLTransition::Transition::opacity);
        // The title and the explanation have to move together, so both runs are held to the same
        // spring.
        for (const QLTransition::Run& run : {*title, *fade}) {
            QVERIFY(!run.atOnce && run.animation.isSpring);
            QCOMPARE(run.animation.response, MacLaunchWait::stageResponse);
            QCOMPARE(run.animation.dampingFraction, 1.0);
        }
        QTRY_COMPARE(QLTransition::opacity(help), 1.0);
    }

    // The window's content cross-fades from one stage to the next: on the 0.5 s spring when the
    // sign-in phase changes, on the 0.3 s spring when the first run opens or closes; both critically
    // damped, or the 0.18 s ease-in-out under Reduce Motion. The first stage shows as it is.
    void stagesCrossFade_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void stagesCrossFade() {
        QFETCH(bool, reduced);
        // Set before the root is built, so that every transition of this run is made under it.
        world->kit().desktop().setReduceMotionOverride(reduced);
        // init() marks the computer as onboarded; without the flag the first run opens after the
        // restore.
        standard().remove(MacRootView::onboardedKey);
        FirstRunHooks hooks = firstRun.hooks();
        // The first run needs something to show as a stage here, and an empty widget is enough for
        // a cross-fade.
        hooks.makeView = [](WindowController&, QWidget* parent) { return new QWidget(parent); };
        world->screens().setFirstRun(hooks);
        serveWorld(R"({"enabled":true,"agents":[]})");
        service->on("GET", "/api/world/quick-start", FakeService::Response::json("{}"));
        storeSignIn();
        makeRoot();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        // The swaps are recorded on the container of the stages, not on the stage widgets, which
        // come and go. It has no run yet, as the first stage appears without a fade.
        QWidget* stack = root->stageWidget()->parentWidget();
        QVERIFY(!QLTransition::lastRun(stack));
        // Reads only the latest run, so it has to be called right after each change of stage.
        // Under Reduce Motion the response plays no part: every swap is the same 180 ms ease.
        const auto checkSwap = [stack, reduced](double response) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(stack);
            QVERIFY(run && run->transition == QLTransition::Transition::swap && !run->atOnce);
            if (reduced) {
                QVERIFY(!run->animation.isSpring);
                QCOMPARE(run->animation.durationMs, 180);
            } else {
                QVERIFY(run->animation.isSpring);
                QCOMPARE(run->animation.response, response);
                QCOMPARE(run->animation.dampingFraction, 1.0);
            }
        };

        // Signed in and not set up: the first run opens at once over the main view.
        QVERIFY(await(session->restore()).ok());
        // The restore changes the phase and opens the first run in one go. The last swap is the
        // one for the first run, so its spring is expected and not that of the phase.
        QCOMPARE(root->stage(), Stage::firstRun);
        checkSwap(MacRootView::firstRunResponse);
        FirstRunStore& store = world->context().firstRun();
        // The probe changes its flag silently, so the test sends the store's signal itself. The
        // first one comes while the first run is still open, the second after it has closed, and
        // then the main view is on stage.
        Q_EMIT store.changed();
        firstRun.active = false;
        Q_EMIT store.changed();
        QCOMPARE(root->stage(), Stage::main);
        checkSwap(MacRootView::firstRunResponse);

        QVERIFY(await(session->signOut()).ok());
        QCOMPARE(root->stage(), Stage::signIn);
        checkSwap(MacRootView::phaseResponse);
        // Hands the choice back to the desktop's own setting.
        world->kit().desktop().setReduceMotionOverride(std::nullopt);
    }

    // The sign-in's secondary line and red message and the launch wait's explanation take the colours
    // of the appearance in force, also after a switch.
    void secondaryWordsFollowTheAppearance() {
        makeRoot();
        QVERIFY(await(session->restore()).ok());
        MacSignInView* view = root->signInView();
        QVERIFY(view);
        // The root has left its launch stage by now, so a separate launch wait stands in for it.
        MacLaunchWait wait;
        // Lightness runs from 0 to 255, so 128 is the middle: dark words on a light window lie
        // below it, light words on a dark window above.
        const auto lightness = [](const QWidget* label) { return label->palette().color(QPalette::WindowText).lightness(); };
        auto* line = view->findChild<QLabel*>(QStringLiteral("signin.line"));
        auto* help = wait.findChild<QLabel*>(QStringLiteral("launch.help"));
        QVERIFY(line && help);
        QVERIFY(lightness(line) < 128 && lightness(help) < 128);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QVERIFY(lightness(line) > 128 && lightness(help) > 128);
        // Color::red() is asked again after each switch, so the label is compared with the red of
        // the appearance in force at that moment.
        QCOMPARE(view->messageLabel().palette().color(QPalette::WindowText), Color::red());
        switchDesktopTo(settings, false);
        QVERIFY(lightness(line) < 128 && lightness(help) < 128);
        QCOMPARE(view->messageLabel().palette().color(QPalette::WindowText), Color::red());
    }

    void signInFailureShowsTheMessage() {
        makeRoot();
        QVERIFY(await(session->restore()).ok());
        MacSignInView* view = root->signInView();
        QVERIFY(view);
        // Set after the restore and before the click: only the sign-in that follows is refused.
        world->signInService().setRefusePage(true);
        QVERIFY(view->signInButton().isEnabled());
        auto* button = qobject_cast<QLCapsuleButton*>(&view->signInButton());
        QVERIFY(button && !button->busy());
        // Returns while the attempt is still running. That is why the busy state below is checked
        // at once and its end is waited for.
        view->signIn();
        // While it runs the button is off and its spinner leads its own label.
        QVERIFY(session->busy());
        QVERIFY(button->busy() && !button->isEnabled());
        QVERIFY(button->findChild<QLSpinner*>() && button->findChild<QLSpinner*>()->isVisible());
        QTRY_VERIFY(!session->busy());
        QVERIFY(!button->busy());
        QCOMPARE(session->phase(), Phase::signedOut);
        QVERIFY(!view->messageLabel().isHidden());
        // A missing message would compare as an empty text on both sides, so the line below also
        // demands that there is one.
        QCOMPARE(view->messageLabel().text(), session->message().value_or(QString()));
        QVERIFY(!view->messageLabel().text().isEmpty());
        QVERIFY(view->signInButton().isEnabled());
    }

    // The service refused the old token: the sign-in screen says so in full, at every window size.
    void theSessionsEndShowsWholeAtEverySize() {
        // Signs in before the root exists, so the main stage comes without a saved sign-in or a
        // restore.
        QVERIFY(world->signIn());
        makeRoot();
        QTRY_COMPARE(root->stage(), Stage::main);
        // The notice alone ends the session, with no request needed: the phase falls back to
        // signed out and the session's message gives the reason.
        world->context().notices().post(NoticeName::unauthorized);
        QTRY_COMPARE(root->stage(), Stage::signIn);
        QCOMPARE(session->message(), std::optional<QString>(Session::sessionEnded));
        MacSignInView* view = root->signInView();
        QVERIFY(view);
        const QLabel& message = view->messageLabel();
        QCOMPARE(message.text(), Session::sessionEnded);
        for (const QSize size : {QSize(480, 560), QSize(880, 600), QSize(1000, 700), QSize(1440, 900), QSize(2560, 1440)}) {
            root->resize(size);
            QTRY_COMPARE(root->size(), size);
            // A resize only posts the new layout. Delivering those events now makes sure that the
            // label is measured at its final size.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            QVERIFY2(!message.isHidden(), qPrintable(at));
            const QRect box = message.contentsRect();
            // Measures the words wrapped to the label's real width with practically no limit on
            // height. If they need three lines and the label has room for two, the needed height
            // is larger and the check fails.
            const QRect needed = message.fontMetrics().boundingRect(QRect(0, 0, box.width(), 100000),
                                                                    Qt::TextWordWrap | Qt::AlignHCenter, message.text());
            QVERIFY2(needed.height() <= box.height() && needed.width() <= box.width(), qPrintable(at));
            // A label can be tall enough and still reach past the window's edge, so its whole
            // rectangle, in the view's own coordinates, has to lie inside the view.
            QVERIFY2(view->rect().contains(QRect(message.mapTo(view, QPoint(0, 0)), message.size())), qPrintable(at));
        }
    }

    void nameSheetAfterThePull() {
        // Replaces the answer from init(): this account has no name on the service.
        service->on("GET", "/api/world/account/name", FakeService::Response::json("{}"));
        serveWorld(R"({"enabled":true,"agents":[]})");
        storeSignIn(std::nullopt);
        // A name left in the preferences would answer the question before it is asked.
        preferences.app().remove(YourNameStore::firstNameKey);
        preferences.app().remove(YourNameStore::ownNameKey);
        makeRoot();
        // The name check answers "no name"; the sheet comes 0.4 s after it, not before. The wait is
        // measured from before the check went out: a busy machine's polls may see its answer late.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(await(session->restore()).ok());
        QTRY_COMPARE(service->count("GET", "/api/world/account/name"), 1);
        QTRY_VERIFY(root->askName());
        // 100 ms less than the 0.4 s delay, which leaves room for a timer that fires a little
        // early.
        QVERIFY(clock.elapsed() >= 300);
        QVERIFY(root->nameSheet());
        QCOMPARE(root->nameSheet()->objectName(), QStringLiteral("nameAsk"));
        QTest::mouseClick(root->nameSheet()->findChild<QAbstractButton*>(QStringLiteral("nameAsk.notNow")), Qt::LeftButton);
        QTRY_VERIFY(!root->askName());
        // "Not now" counts as an answer: the flag is stored although no name was given.
        QCOMPARE(preferences.app().flag(MacRootView::askedKey), std::optional<bool>(true));
    }

    void noNameSheetOverTheFirstRun() {
        service->on("GET", "/api/world/account/name", FakeService::Response::json("{}"));
        serveWorld(R"({"enabled":true,"agents":[]})");
        service->on("GET", "/api/world/quick-start", FakeService::Response::json("{}"));
        standard().remove(MacRootView::onboardedKey);
        preferences.app().remove(YourNameStore::firstNameKey);
        preferences.app().remove(YourNameStore::ownNameKey);
        storeSignIn(std::nullopt);
        makeRoot();
        // Attached before the restore, because the signal may come while the restore is still
        // being awaited. The check below therefore accepts one that has already arrived and waits
        // only if there is none.
        QSignalSpy settled(root.get(), &MacRootView::setupSettled);
        QVERIFY(await(session->restore()).ok());
        QVERIFY(settled.count() == 1 || settled.wait(QLTest::waitMs));
        QCOMPARE(firstRun.starts, 1);
        // The name check has answered "no name" and the question now waits for the first run.
        QTRY_VERIFY(root->nameWaitsForFirstRun());
        QVERIFY(!root->askName());
        // No signal is sent this time: the waiting question has to find out by itself that the
        // first run is over.
        firstRun.active = false;
        QTRY_VERIFY_WITH_TIMEOUT(root->askName(), QLTest::waitMs);
        QVERIFY(!root->nameWaitsForFirstRun());
    }

    void setupSequence_data() {
        // The first five columns are what the test sets up. starts, closes and moveIns are the
        // expected calls of the first-run hooks, and the last two are the flags left in the
        // preferences.
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<int>("stateStatus");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("quickStart");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("closes");
        QTest::addColumn<int>("moveIns");
        QTest::addColumn<bool>("pendingAfter");
        QTest::addColumn<bool>("onboardedAfter");
        const QByteArray none = "{}";
        // Bots alone do not mean a finished setup when the service says "established" is false.
        // The move-in runs once, and the setup stays pending because the probe's move-in only
        // counts.
        QTest::newRow("pending, established false with bots: move in")
            << true << false << 200 << QByteArray(R"({"enabled":true,"established":false,"agents":[{"id":"a","name":"A","status":"on"}]})")
            << none << 0 << 0 << 1 << true << false;
        // The same bots without the "established" field count as set up, so the pending setup is
        // removed and no move-in runs.
        QTest::newRow("pending, already set up: dropped")
            << true << false << 200 << QByteArray(R"({"enabled":true,"agents":[{"id":"a","name":"A","status":"on"}]})")
            << none << 0 << 0 << 0 << false << false;
        // A failed check says nothing about the account. The pending setup is kept for another
        // time and nothing else is started.
        QTest::newRow("pending, the check fails: kept, no move in")
            << true << false << 500 << none << none << 0 << 0 << 0 << true << false;
        QTest::newRow("onboarded: nothing")
            << false << true << 200 << QByteArray(R"({"enabled":true,"agents":[]})") << none << 0 << 0 << 0 << false << true;
        QTest::newRow("not onboarded, nothing set up: first run stays")
            << false << false << 200 << QByteArray(R"({"enabled":true,"agents":[]})") << none << 1 << 0 << 0 << false << false;
        // The first run opens before the service has answered and is closed again when the bots
        // show that the account is set up: one start, one close, and the onboarded flag is stored.
        QTest::newRow("not onboarded, bots without established: closes")
            << false << false << 200 << QByteArray(R"({"enabled":true,"agents":[{"id":"a","name":"A","status":"on"}]})")
            << none << 1 << 1 << 0 << false << true;
        // There are no bots here, so the quick start alone is what closes the first run.
        QTest::newRow("not onboarded, a quick start exists")
            << false << false << 200 << QByteArray(R"({"enabled":true,"agents":[]})")
            << QByteArray(R"({"quickStart":{"name":"x"}})") << 1 << 1 << 0 << false << true;
    }
    void setupSequence() {
        QFETCH(bool, pending);
        QFETCH(bool, onboarded);
        QFETCH(int, stateStatus);
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, quickStart);
        QFETCH(int, starts);
        QFETCH(int, closes);
        QFETCH(int, moveIns);
        QFETCH(bool, pendingAfter);
        QFETCH(bool, onboardedAfter);
        service->on("GET", "/api/world/state", FakeService::Response::json(state, stateStatus));
        service->on("GET", "/api/world/agent-identity", FakeService::Response::json("{}"));
        service->on("GET", "/api/world/quick-start", FakeService::Response::json(quickStart));
        // Both flags are set or removed outright, because init() has already marked the computer
        // as onboarded and a row may need the opposite.
        if (pending) preferences.app().setString(MacRootView::pendingSetupKey, QStringLiteral("{\"business\":{}}"));
        else preferences.app().remove(MacRootView::pendingSetupKey);
        if (onboarded) standard().setFlag(MacRootView::onboardedKey, true);
        else standard().remove(MacRootView::onboardedKey);
        storeSignIn();
        makeRoot();
        QSignalSpy settled(root.get(), &MacRootView::setupSettled);
        QVERIFY(await(session->restore()).ok());
        // The numbers below are final only when the setup has settled; read earlier, a count of 0
        // could simply mean "not yet".
        QVERIFY(settled.count() == 1 || settled.wait(QLTest::waitMs));
        QCOMPARE(firstRun.starts, starts);
        QCOMPARE(firstRun.closes, closes);
        QCOMPARE(firstRun.moveIns, moveIns);
        QCOMPARE(preferences.app().contains(MacRootView::pendingSetupKey), pendingAfter);
        // A flag that was never stored reads as false here, the same as one stored as false.
        QCOMPARE(standard().flag(MacRootView::onboardedKey).value_or(false), onboardedAfter);
    }

    void permissionSentences() {
        QCOMPARE(DeskTexts::permissionsSentence({}), QStringLiteral("All allowed"));
        // The flags stand for screen recording, files and folders, and accessibility, in that
        // order, and false means missing. Here only the third is false, so one name is left and
        // the verb is "needs".
        QCOMPARE(DeskTexts::permissionsSentence(DeskModel::missingPermissionNames(true, true, false)),
                 QStringLiteral("Accessibility needs you"));
        QCOMPARE(DeskTexts::permissionsSentence(DeskModel::missingPermissionNames(false, true, false)),
                 QStringLiteral("Screen Recording and Accessibility need you"));
        // Three missing names are joined by a comma and then "and", and the verb turns to the
        // plural, as it does with two.
        QCOMPARE(DeskTexts::permissionsSentence(DeskModel::missingPermissionNames(false, false, false)),
                 QStringLiteral("Screen Recording, Files and folders and Accessibility need you"));
    }
};

// Every test makes its own application on a fresh world. Where quitting is tested, setQuitAction()
// puts a counter in place of the exit, so the test can look at what happened before and after it.
class TestQuit : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;

private Q_SLOTS:
    void init() { world = std::make_unique<AppWorld>(); }
    void cleanup() { world.reset(); }

    void theQuestionAsTheUserSeesIt() {
        // Made without a parent, so the test owns the sheet and has to delete it.
        std::unique_ptr<QLConfirmSheet> box(QuorlithMacApp::makeQuitQuestion(nullptr));
        QCOMPARE(box->titleText()->text(), QStringLiteral("A job is running on this computer. Quit anyway?"));
        QCOMPARE(box->messageText()->text(), QStringLiteral("The job stops and is reported as not finished."));
        QCOMPARE(box->findChildren<QLButton*>().size(), 2);
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Keep Running"));
        QVERIFY(box->findChild<QLButton*>(QStringLiteral("quit.quit"))->destructiveRole());
        // Escape answers "Keep Running".
        QSignalSpy answered(box.get(), &QLConfirmSheet::buttonClicked);
        box->show();
        QTest::keyClick(box.get(), Qt::Key_Escape);
        // Exactly one answer: Escape must not report the button and then a second closing.
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.first().first().value<QAbstractButton*>()->text(), QStringLiteral("Keep Running"));
    }

    void quitsAtOnceUnlessAJobRuns() {
        DeskStatus& desk = world->context().desk();
        QuorlithMacApp app(world->context(), world->screenParts());
        int quits = 0;
        app.setQuitAction([&quits] { ++quits; });
        for (auto phase : {DeskStatus::Phase::online, DeskStatus::Phase::paused, DeskStatus::Phase::connecting,
                           DeskStatus::Phase::notConnected, DeskStatus::Phase::revoked}) {
            desk.setPhase(phase);
            // A new application for each phase, so each request to quit starts from an application
            // that has not been asked before.
            QuorlithMacApp fresh(world->context(), world->screenParts());
            fresh.setQuitAction([&quits] { ++quits; });
            fresh.requestQuit();
            QVERIFY(!fresh.quitQuestion());
        }
        // Five phases without a running job, one quit for each, and never a question.
        QCOMPARE(quits, 5);
    }

    void keepRunningKeepsTheJob() {
        DeskStatus& desk = world->context().desk();
        desk.setPhase(DeskStatus::Phase::working, QStringLiteral("Weekly report"));
        int stops = 0;
        // Reports at once, so if the key had pressed "Quit" by mistake, both counts below would
        // show it.
        desk.setJobStopper([&stops](std::function<void()> done) {
            ++stops;
            done();
        });
        QuorlithMacApp app(world->context(), world->screenParts());
        int quits = 0;
        app.setQuitAction([&quits] { ++quits; });
        app.requestQuit();
        QVERIFY(app.quitQuestion());
        // Return presses the default button, "Keep Running".
        QTest::keyClick(app.quitQuestion(), Qt::Key_Return);
        // The sheet may need the event loop to go away, so its end is waited for before the counts
        // are read.
        QTRY_VERIFY(!app.quitQuestion());
        QCOMPARE(quits, 0);
        QCOMPARE(stops, 0);
    }

    void quitStopsTheJobFirst() {
        DeskStatus& desk = world->context().desk();
        desk.setPhase(DeskStatus::Phase::working, QStringLiteral("Weekly report"));
        std::function<void()> pendingDone;
        // Keeps the callback instead of calling it. The job counts as still stopping until the
        // test calls pendingDone().
        desk.setJobStopper([&pendingDone](std::function<void()> done) { pendingDone = std::move(done); });
        QuorlithMacApp app(world->context(), world->screenParts());
        int quits = 0;
        app.setQuitAction([&quits] { ++quits; });
        app.requestQuit();
        QTest::mouseClick(app.quitQuestion()->findChild<QAbstractButton*>(QStringLiteral("quit.quit")), Qt::LeftButton);
        QVERIFY(pendingDone);
        QCOMPARE(quits, 0);  // waits for the job to be reported
        pendingDone();
        QCOMPARE(quits, 1);
        pendingDone();  // a late second report changes nothing
        QCOMPARE(quits, 1);
    }

    // A desktop logout while a job runs. Without a way to ask, the job is stopped and the logout goes
    // on. With one, the logout is cancelled at once (nothing waits for the person) and the quit
    // question opens; its "Quit" stops the job and quits once the stop is reported.
    void logoutAsksWithoutHoldingTheSession() {
        DeskStatus& desk = world->context().desk();
        desk.setPhase(DeskStatus::Phase::working, QStringLiteral("Weekly report"));
        int stops = 0;
        std::function<void()> pendingDone;
        // Counts the stops and keeps the callback of the latest one, which the second half of the
        // test calls.
        desk.setJobStopper([&](std::function<void()> done) {
            ++stops;
            pendingDone = std::move(done);
        });
        QuorlithMacApp app(world->context(), world->screenParts());
        int quits = 0;
        app.setQuitAction([&quits] { ++quits; });

        // True lets the logout go on. The stop has been asked for, but its report is not waited
        // for: pendingDone has not been called yet.
        QVERIFY(app.answerLogout(false));
        QCOMPARE(stops, 1);
        QVERIFY(!app.quitQuestion());

        int released = 0;
        // False cancels the logout, and the callback has already run when the call returns, so the
        // desktop's session is not held while the question is open.
        QVERIFY(!app.answerLogout(true, [&released] { ++released; }));
        QCOMPARE(released, 1);
        QVERIFY(app.quitQuestion());
        // Opening the question stops nothing; the count is still that of the first logout.
        QCOMPARE(stops, 1);
        // Asked again while the question shows: the same question, not a second one.
        QPointer<QLConfirmSheet> first = app.quitQuestion();
        QVERIFY(!app.answerLogout(true));
        QCOMPARE(app.quitQuestion(), first.data());

        app.quitQuestion()->findChild<QAbstractButton*>(QStringLiteral("quit.quit"))->click();
        // The click asks for a second stop, and pendingDone now belongs to that one.
        QCOMPARE(stops, 2);
        QCOMPARE(quits, 0);  // waits for the job to be reported
        pendingDone();
        QCOMPARE(quits, 1);
        QTRY_VERIFY(!first);
    }

    void aStopThatNeverSettlesStillQuits() {
        DeskStatus& desk = world->context().desk();
        desk.setPhase(DeskStatus::Phase::working);
        // Drops the callback, so the stop is never reported.
        desk.setJobStopper([](std::function<void()>) {});
        QuorlithMacApp app(world->context(), world->screenParts());
        int quits = 0;
        app.setQuitAction([&quits] { ++quits; });
        app.requestQuit();
        QTest::mouseClick(app.quitQuestion()->findChild<QAbstractButton*>(QStringLiteral("quit.quit")), Qt::LeftButton);
        // The click alone does not quit: the application first gives the job its time, then goes
        // on without the report.
        QCOMPARE(quits, 0);
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, QLTest::waitMs);
    }

    // The whole quit path with the real job runner: the job's programs (one that ignores the polite
    // stop, its child, and one that left the process group) end, the service hears that the job did
    // not finish, and only then does the application exit.
    void quitEndsTheRunningJobsProcessTreeAndReportsIt() {
        RunnerTest::useQuietShell();
        // The runner gets its own service, separate from the one in world, so the requests counted
        // below are the runner's alone.
        FakeService service;
        const QString claimPath = QStringLiteral("/api/home-base/jobs/claim");
        const QString jobPath = QStringLiteral("/api/home-base/jobs/job-1");
        service.on("POST", QStringLiteral("/api/home-base/heartbeat"), FakeService::Response::json(R"({"stopJobs":[]})"));
        service.on("POST", QStringLiteral("/api/home-base/local-models"), FakeService::Response::json("{}"));
        service.on("POST", QStringLiteral("/api/home-base/usage"), FakeService::Response::json("{}"));
        service.on("POST", jobPath, FakeService::Response::json(R"({"ok":true})"));
        const QJsonObject job{{"id", "job-1"}, {"kind", "machine.task"}, {"title", "Weekly report"},
                              {"prompt", "Write the weekly report."}, {"engine", "cli:codex-cli"}, {"toolset", "read"}};
        // The first claim hands out the job and the second finds none, so the runner has a single
        // job to stop and report.
        service.onSequence("POST", claimPath,
                           {FakeService::Response::json(QJsonDocument(QJsonObject{{"jobs", QJsonArray{job}}}).toJson()),
                            FakeService::Response::json(R"({"jobs":[]})")});
        // Stands in for the real program. Called with "login" it succeeds at once, as a signed-in
        // tool would; any other call starts the processes that are hard to stop.
        RunnerTest::writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n") +
                                                           RunnerTest::stubbornTreeScript());

        ManualClock clock;
        ControlWatch watch;
        MacRunner runner(MacRunner::Needs{clock, world->context().standardPreferences(), watch, std::nullopt,
                                          RunnerTest::quietNet(world->context().network()), ResultOutbox::defaultFolder(), 0.3});
        DeskStatus& desk = world->context().desk();
        // From here the desk takes its phase from the runner; unlike in the tests above, nobody
        // sets it by hand.
        desk.follow(runner);
        QuorlithMacApp app(world->context(), world->screenParts());
        int quits = 0;
        bool reportedAtQuit = false;
        // Other posts may go to the same path while the job runs. Only the final report carries
        // "ok", so that field tells it apart.
        const auto reported = [&service, &jobPath] {
            for (const auto& request : service.requests("POST", jobPath))
                if (RunnerTest::jsonOf(request.body).contains("ok")) return true;
            return false;
        };
        app.setQuitAction([&] {
            ++quits;
            // Noted inside the quit action, because the order is what matters: a look at the
            // requests afterwards could not tell whether the report came before the exit or after
            // it.
            reportedAtQuit = reported();
        });
        runner.start(MacRunner::Config{service.base(), QStringLiteral("Studio"), QStringLiteral("qlm_t"), {}});
        // The process numbers are in their files only once the programs run. Without this wait the
        // quit could come before there is a tree to end.
        QTRY_VERIFY_WITH_TIMEOUT(RunnerTest::pidIn(QStringLiteral("child.pid")) > 0 &&
                                     RunnerTest::pidIn(QStringLiteral("escaped.pid")) > 0, QLTest::waitMs);
        QCOMPARE(desk.phase(), DeskStatus::Phase::working);

        app.requestQuit();
        QVERIFY(app.quitQuestion());
        QTest::mouseClick(app.quitQuestion()->findChild<QAbstractButton*>(QStringLiteral("quit.quit")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, QLTest::waitMs);
        QVERIFY(reportedAtQuit);
        // Each one is waited for, since a process that has been told to end may still be listed
        // for a moment.
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"})
            QTRY_VERIFY2_WITH_TIMEOUT(!RunnerTest::processRuns(RunnerTest::pidIn(QString::fromLatin1(name))), name, QLTest::waitMs);
        QJsonObject result;
        for (const auto& request : service.requests("POST", jobPath))
            if (RunnerTest::jsonOf(request.body).contains("ok")) result = RunnerTest::jsonOf(request.body);
        // The fallback is true, so a report whose "ok" is missing or is not a boolean fails here
        // instead of passing as false.
        QCOMPARE(result.value("ok").toBool(true), false);
        QCOMPARE(result.value("reason").toString(), QStringLiteral("stopped"));
        // Ends the runner while the service, the clock and the watch it was given still exist.
        runner.stop();
    }

    void loginItemArgument() {
        // Only the exact argument with its two dashes counts; the bare word is not enough.
        QVERIFY(QuorlithMacApp::launchedAsLoginItem({"quorlith", "--autostart"}));
        QVERIFY(!QuorlithMacApp::launchedAsLoginItem({"quorlith"}));
        QVERIFY(!QuorlithMacApp::launchedAsLoginItem({"quorlith", "autostart"}));
    }

    void aLoginItemStartShowsNoWindow() {
        QuorlithMacApp app(world->context(), world->screenParts());
        // True says that the desktop started the application at login. The window exists all the
        // same, so it can be asked about and shown later.
        app.didFinishLaunching(true);
        QVERIFY(!app.mainWindow().isVisible());
        app.showMainWindow();
        QVERIFY(app.mainWindow().isVisible());
        // Closing the window hides it; the application goes on.
        app.mainWindow().close();
        // The window object is still there to be asked after closing, so it is hidden and not
        // deleted.
        QVERIFY(!app.mainWindow().isVisible());
    }
};

QL_TEST(TestRootView)
QL_TEST(TestQuit)
#include "tst_RootView.moc"
