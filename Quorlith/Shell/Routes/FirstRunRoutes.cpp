#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/FirstRun/FirstRunView.h"
#include "Quorlith/FirstRun/WelcomeFlow.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Shell/MacSignInView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/FirstRun/FirstRunAttach.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Stores/FirstRun/PendingSetup.h"

#include <QPointer>

namespace {

// A signed-out run still open when the account arrives has done its part: its answers are in the
// pending setup. It steps aside without closing (closing would mark the first run over).
void endSignedOutRun(FirstRunStore& store) {
    if (store.active() && store.mode() == FirstRunStore::Mode::signedOut) {
        store.flushDraft();
        store.setActive(false);
    }
}

}

void registerFirstRunRoutes(ScreenRegistry& registry) {
    FirstRunHooks hooks;
    // Only a signed-in run fills the signed-in window; the welcome flow shows the signed-out one.
    hooks.active = [](WindowController& window) {
        const FirstRunStore& store = window.context().firstRun();
        return store.active() && store.mode() == FirstRunStore::Mode::signedIn;
    };
    hooks.start = [](WindowController& window) {
        FirstRunStore& store = window.context().firstRun();
        endSignedOutRun(store);
        store.start(FirstRunStore::Mode::signedIn, {});
    };
    hooks.closeIfUnstarted = [](WindowController& window) { window.context().firstRun().closeIfUnstarted(); };
    // The workspace turned out to be set up already: the first run is over on this computer too.
    hooks.clearPendingFiles = [](WindowController& window) {
        FirstRunStore& store = window.context().firstRun();
        endSignedOutRun(store);
        PendingSetup::clearFiles(store.dataFolder());
        window.context().standardPreferences().setFlag(FirstRunStore::onboardedKey, true);
    };
    hooks.moveIn = [](WindowController& window) -> QCoro::Task<> {
        AppContext& context = window.context();
        FirstRunStore& store = context.firstRun();
        endSignedOutRun(store);
        AccountSession* account = window.account();
        if (!account) co_return;
        const std::optional<PendingSetup> pending = PendingSetup::load(context.preferences());
        if (pending && !FirstRunAttach::worthMoving(*pending)) {
            // Signed in straight from the welcome: nothing was given to keep, so the signed-in first
            // run opens on the same draft instead.
            context.preferences().remove(PendingSetup::key);
            PendingSetup::clearFiles(store.dataFolder());
            if (!context.standardPreferences().flag(FirstRunStore::onboardedKey).value_or(false))
                store.start(FirstRunStore::Mode::signedIn, {});
            co_return;
        }
        QPointer<FirstRunAttach> attach(&account->firstRunAttach());
        co_await attach->moveIn();
    };
    hooks.makeView = [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        FirstRunViewNeeds needs{window.kit(), window.context().firstRun()};
        needs.navigator = &window;
        needs.network = &window.context().network();
        if (account) {
            needs.models = &account->models();
            needs.business = &account->businessProfile();
        }
        // Closing the run is what makes the window leave it.
        needs.onLeave = [] {};
        needs.onSaveBot = [] {};
        return new FirstRunView(std::move(needs), parent);
    };
    hooks.makeSignedOut = [](WindowController& window, WebAuthSession& web, QWidget* parent) -> QWidget* {
        AppContext& context = window.context();
        Session* session = &context.session();
        WelcomeFlowNeeds needs{window.kit(), context.firstRun(), *session, context.standardPreferences()};
        needs.network = &context.network();
        needs.signIn = [session, web = &web] {
            if (session->busy()) return;
            [](Session* s, WebAuthSession* w) -> QCoro::Task<> { co_await s->signIn(w, QStringLiteral("authkit")); }(session, web);
        };
        needs.makeSignUp = [session, web = &web](QWidget* host, std::optional<QString> saving, std::function<void()> back) -> QWidget* {
            auto* view = new MacSignInView(*session, *web, host);
            view->setSignUp(saving, std::move(back));
            return view;
        };
        return new WelcomeFlow(std::move(needs), parent);
    };
    registry.setFirstRun(std::move(hooks));
}
