#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Automations/AutomationsView.h"
#include "Quorlith/Automations/RoutinesSection.h"
#include "Quorlith/Automations/RunView.h"
#include "Quorlith/Automations/RunningNowList.h"
#include "Quorlith/Automations/RunningNowPanel.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

QWidget* makeRunningNow(Navigator& window, QWidget* parent, HomeBaseLoader* loader) {
    AccountSession* account = window.account();
    if (!account) return nullptr;
    return new RunningNowPanel(window, account->api(), loader, parent);
}

QWidget* makeRoutines(Navigator& window, QWidget* parent) {
    AccountSession* account = window.account();
    if (!account) return nullptr;
    return new RoutinesSection(account->api(), account->features(), parent);
}

QWidget* makeRunningNowList(Navigator& window, const OpsTasksView& ops, QWidget* parent) {
    AccountSession* account = window.account();
    if (!account) return nullptr;
    // Home loads nothing for it after an action: the page is read again when it is next shown.
    return RunningNowPanel::makeList(window, account->api(), ops, []() -> QCoro::Task<> { co_return; }, parent);
}

void registerAutomationRoutes(ScreenRegistry& registry) {
    // The Automations place: repeat jobs, routines and the new-automation form, on the page's own stack.
    registry.addScreen(MacPlace::automations, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new AutomationsView(window, *account, parent);
    });
    // The same page where another screen opens it (the chat's routines, the settings row).
    registry.addPage(Route::Kind::automations, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new AutomationsView(window, *account, parent);
    });
    // One run, followed while its page shows.
    registry.addPage(Route::Kind::run, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        std::optional<QString> routineId;
        if (route.record.canConvert<QString>() && !route.record.toString().isEmpty()) routineId = route.record.toString();
        return new RunView(account->api(), account->clock(), &window.kit(), &account->repeatJobs(), route.id, route.detail, routineId, parent);
    });
}
