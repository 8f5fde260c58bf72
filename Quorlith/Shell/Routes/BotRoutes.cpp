#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Bots/AgentsView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

void registerBotRoutes(ScreenRegistry& registry) {
    // The bots place: the bots list with its own stack (a bot, the new-bot form).
    registry.addScreen(MacPlace::agents, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new AgentsView(window.kit(), *account, window.router(), parent);
    });
}
