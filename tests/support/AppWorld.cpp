/*
 * Builds the AppContext from fakes and drives it through sign-in, sign-out and a change of
 * business. Each of these calls runs the event loop until its task ends and then until the account
 * session has appeared or gone, so a test can go on at once with the result.
 */
#include "tests/support/AppWorld.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "tests/support/Await.h"

#include <QPointer>
#include <QTest>

AppWorld::AppWorld(QStringList arguments)
    : service_(std::make_unique<FakeService>()), signIn_(std::make_unique<FakeSignIn>(*service_)) {
    AppContext::Parts parts;
    parts.standard = Preferences::openStandard();
    parts.appSuite = Preferences::openAppSuite(*parts.standard, arguments);
    auto secrets = std::make_unique<MemorySecretStore>();
    // The plain pointer is taken before the move; the context owns the store, so it is valid only
    // as long as the context.
    secrets_ = secrets.get();
    parts.secrets = std::move(secrets);
    auto owner = std::make_unique<ScriptedOwnerCheck>();
    owner_ = owner.get();
    parts.owner = std::move(owner);
    parts.serviceBase = service_->base();
    parts.signIn = signIn_->config();
    context_ = std::make_unique<AppContext>(std::move(parts));
    // No desktop to follow in a test; the launch arguments still reach the kit ("-QLReduceMotion").
    kit_ = std::make_unique<UiKit>(context_->faces(), UiKit::Options{arguments, {}, false});
    screens_ = std::make_unique<ScreenRegistry>();
}

AppWorld::~AppWorld() {
    // The fake servers are not reset here: as members they go after this body, so they outlive the
    // context, the screens and the kit.
    context_.reset();
    screens_.reset();
    kit_.reset();
    // Deferred deletes of the closed account sessions and their widgets run before the server goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

AccountSession* AppWorld::signIn(const QString& email) {
    const WorkOSTokens tokens = signIn_->issue(3600, email);
    // restore() reads the saved tokens, so saving comes first.
    if (!await(context_->tokens().save(tokens)).ok()) return nullptr;
    if (!await(context_->session().restore()).ok()) return nullptr;
    if (!QTest::qWaitFor([this] { return context_->account() != nullptr; }, QLTest::waitMs)) return nullptr;
    return context_->account();
}

bool AppWorld::signOut() {
    // Must be caught before signing out: the QPointer turns null once that session object is
    // deleted, which is what the wait looks for.
    QPointer<AccountSession> leaving = context_->account();
    if (!await(context_->session().signOut()).ok()) return false;
    return QTest::qWaitFor([&leaving] { return leaving.isNull(); }, QLTest::waitMs);
}

AccountSession* AppWorld::switchBusiness(std::optional<QString> business) {
    QPointer<AccountSession> leaving = context_->account();
    if (!await(context_->switchBusiness(std::move(business))).ok()) return nullptr;
    // With no account session beforehand the pointer is null already and this passes at once.
    if (!QTest::qWaitFor([&leaving] { return leaving.isNull(); }, QLTest::waitMs)) return nullptr;
    return context_->account();
}

API AppWorld::api(AccessTokens* tokens) const { return API(service_->base(), tokens, context_->links()); }
