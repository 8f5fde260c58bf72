/*
 * Runs the welcome flow against a scripted sign-in service that answers 502, and checks that the
 * first run's screen shows the reason. The button's click goes through the signIn callback to the
 * session, and the message label is read once the session is no longer busy.
 */
#include "Quorlith/FirstRun/FirstRunView.h"
#include "Quorlith/FirstRun/WelcomeFlow.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

// A sign-in started from the first run's screen that fails says why on that screen, at once: the
// person should not have to press "Later" to learn it.
class TestFirstRunSignInFailure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failureShowsOnTheFirstRun() {
        AppWorld world;
        // Without the onboarded mark the flow opens on the first run, the stage this test needs.
        world.context().standardPreferences().remove(FirstRunStore::onboardedKey);
        world.signInService().script(FakeService::Response::json("{}", 502));
        FakeBrowser browser;
        Session& session = world.context().session();
        WelcomeFlowNeeds needs{world.kit(), world.context().firstRun(), session, world.context().standardPreferences()};
        needs.signIn = [&session, &browser] {
            // The pointers are passed as parameters because a coroutine copies those into its
            // frame. Captures would live in the temporary lambda, which is gone once the call
            // returns, while signIn may still be suspended.
            [](Session* s, WebAuthSession* w) -> QCoro::Task<> { co_await s->signIn(w, QStringLiteral("authkit")); }(&session, &browser);
        };
        needs.makeSignUp = [](QWidget* parent, std::optional<QString>, std::function<void()>) -> QWidget* {
            return new QWidget(parent);
        };
        WelcomeFlow flow(std::move(needs));
        flow.show();
        QCOMPARE(flow.stage(), WelcomeFlow::Stage::firstRun);
        auto* message = flow.firstRunView()->findChild<QLabel*>(QStringLiteral("firstrun.signin.message"));
        QVERIFY(message);
        QVERIFY(!message->isVisible());

        flow.firstRunView()->signInButton()->click();
        QTRY_VERIFY(!session.busy());
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("The sign-in service answered 502."));
        // A failure must neither advance the flow nor leave the button disabled, so the person can
        // try again.
        QCOMPARE(flow.stage(), WelcomeFlow::Stage::firstRun);
        QVERIFY(flow.firstRunView()->signInButton()->isEnabled());
    }
};

QL_TEST(TestFirstRunSignInFailure)

#include "tst_FirstRunSignInFailure.moc"
