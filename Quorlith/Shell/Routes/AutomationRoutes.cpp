#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Automations/AutomationsView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

void registerAutomationRoutes(ScreenRegistry& registry) {
    // The Automations place: repeat jobs, routines and the new-automation form, on the page's own stack.
    registry.addScreen(MacPlace::automations, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new AutomationsView(window, *account, parent);
    });
}
