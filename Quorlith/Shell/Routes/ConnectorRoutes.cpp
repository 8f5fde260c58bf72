/*
 * Registers makers that build the connectors screen and the sharing, connected-apps and account
 * pages when the shell asks for them. Each maker looks up the account at the moment it runs and
 * returns null when there is none, so registration itself needs no signed-in account. Screens that
 * open dialogs get them shown through a shared callback rather than holding the window themselves.
 */
#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Business/ConnectedAppsView.h"
#include "Quorlith/Business/IntegrationsView.h"
#include "Quorlith/Business/SharingView.h"
#include "Quorlith/Settings/AccountView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"

#include <QDialog>
#include <QPointer>

namespace {
// Sheets of these screens open over their window and close with the account.
std::function<void(QDialog*, QWidget*)> presenter(Navigator& window) {
    // The returned callback can be kept and called after the window is destroyed; the QPointer
    // then reads null, where a captured reference would dangle.
    QPointer<Navigator> navigator(&window);
    return [navigator](QDialog* sheet, QWidget* host) {
        // With no window left to take the sheet, it is deleted here so it doesn't leak. A caller
        // must therefore not touch the sheet after this call.
        if (navigator) navigator->presentSheet(sheet, host);
        else delete sheet;
    };
}
}  // namespace

void registerConnectorRoutes(ScreenRegistry& registry) {
    // The Connectors place: the workspace's connectors, their sign-ins and keys, and the way to sharing.
    registry.addScreen(MacPlace::connectors, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        QPointer<WindowController> controller(&window);
        // These values are matched by position, so their order must follow ConnectorsNeeds. The
        // recent arrival is worked out once, against the UTC time at which the screen is built.
        ConnectorsNeeds needs{window.kit(),
                              account->model(),
                              window.router(),
                              account->features(),
                              account->api(),
                              window.webAuth(),
                              FirstRunStore::loadRecentArrival(window.context().preferences(), QDateTime::currentDateTimeUtc()),
                              presenter(window),
                              [controller] {
                                  // The chat takes up the request to the main bot.
                                  if (controller) controller->setPlace(MacPlace::chat);
                              }};
        // The needs are moved into the view, so nothing below may read them.
        auto* view = new IntegrationsView(std::move(needs), parent);
        view->showTip(window.context().preferences());
        return view;
    });
    registry.addPage(Route::Kind::sharing, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new SharingView(account->api(), presenter(window), parent);
    });
    registry.addPage(Route::Kind::connectedApps, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new ConnectedAppsView(account->api(), window.kit(), account->model(), parent);
    });
    registry.addPage(Route::Kind::account, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        // The session comes from the context, not the account; the null check above guards the
        // api() call.
        return new AccountView(account->api(), window.context().session(), presenter(window), parent);
    });
}
