/*
 * Swaps the signed-out window between two stages, the first run and signing up, inside one stacked
 * widget. The constructor picks the opening stage from the session, the store and the onboarded
 * flag. From then on the stages' own callbacks ask for the other one, and both directions end in
 * setCurrent, which discards the widget being replaced. Each show method clears the other stage's
 * pointer before the swap.
 */
#include "Quorlith/FirstRun/WelcomeFlow.h"

#include "Quorlith/FirstRun/FirstRunView.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"

#include <QLoggingCategory>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcWelcome, "com.kovsolutions.quorlith.welcome")

WelcomeFlow::WelcomeFlow(WelcomeFlowNeeds needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("welcome"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);
    const bool over = needs_.standard.flag(FirstRunStore::onboardedKey).value_or(false);
    if (needs_.session.message() || needs_.store.wantsSignUp() || over) showSignUp(needs_.store.wantsSignUp());
    else showFirstRun();
    // firstRun_ is null while the sign-up stage shows, so session changes then leave the header
    // alone.
    connect(&needs_.session, &Session::changed, this, [this] {
        if (firstRun_) firstRun_->refreshHeader();
    });
}

void WelcomeFlow::setCurrent(QWidget* widget, Stage stage) {
    QWidget* previous = stack_->currentWidget();
    stack_->addWidget(widget);
    stack_->setCurrentWidget(widget);
    // The replaced widget may still have events under way, so it is taken out of the stack now and
    // deleted from the event loop.
    if (previous && previous != widget) {
        stack_->removeWidget(previous);
        previous->deleteLater();
    }
    stage_ = stage;
    qCInfo(lcWelcome).noquote() << QStringLiteral("welcome shows: %1").arg(stage == Stage::firstRun ? QStringLiteral("first run") : QStringLiteral("sign-up"));
}

void WelcomeFlow::showFirstRun() {
    FirstRunStore& store = needs_.store;
    // A signed-out run that is already active, such as one just reopened by the way back, goes on;
    // anything else is started afresh.
    if (!(store.active() && store.mode() == FirstRunStore::Mode::signedOut)) store.start(FirstRunStore::Mode::signedOut, {});
    FirstRunViewNeeds view{needs_.kit, store};
    view.network = needs_.network;
    // Both ways out lead to signing up; the store's wish to sign up is then the flow's.
    view.onLeave = [this] { QTimer::singleShot(0, this, [this] { showSignUp(false); }); };
    // The zero timer lets the view's own handler return before the view is replaced, and is
    // dropped if the flow is destroyed first.
    view.onSaveBot = [this] { QTimer::singleShot(0, this, [this] { showSignUp(true); }); };
    view.onSignIn = [this] {
        if (needs_.signIn) needs_.signIn();
    };
    view.signInBusy = [session = &needs_.session] { return session->busy(); };
    view.signInMessage = [session = &needs_.session] { return session->message(); };
    firstRun_ = new FirstRunView(std::move(view), stack_);
    signUp_ = nullptr;
    setCurrent(firstRun_, Stage::firstRun);
}

void WelcomeFlow::showSignUp(bool saving) {
    FirstRunStore& store = needs_.store;
    store.setWantsSignUp(false);
    const std::optional<QString> name = saving ? std::optional<QString>(store.botName().trimmed()) : std::nullopt;
    auto back = [this] {
        QTimer::singleShot(0, this, [this] {
            needs_.store.reopen(FirstRunStore::Mode::signedOut);
            showFirstRun();
        });
    };
    signUp_ = needs_.makeSignUp ? needs_.makeSignUp(stack_, name, back)
                                : new QWidget(stack_);
    firstRun_ = nullptr;
    setCurrent(signUp_, Stage::signUp);
}

#include "moc_WelcomeFlow.cpp"
