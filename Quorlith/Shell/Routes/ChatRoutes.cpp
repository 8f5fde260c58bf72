#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Bots/CreateAgentSheet.h"
#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/Models/ModelHooks.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

void registerChatRoutes(ScreenRegistry& registry) {
    // The chat screen.
    registry.addScreen(MacPlace::chat, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        ChatScreenPages pages = ChatScreenPages::standard();
        // The live screen of the workspace's computers. The chat screen lives in the window, so the
        // window outlives every sheet it opens.
        pages.computerLive = [window = &window](QWidget* sheetParent) -> QDialog* {
            return window->present(Route::of(Route::Kind::liveScreen), sheetParent);
        };
        // The new-bot form as a sheet over the chat.
        pages.createBot = [account, &kit = window.kit()](std::function<void(const QString&)> onMade,
                                                                   QWidget* sheetParent) -> QDialog* {
            return new CreateAgentSheet(kit, account->model(), account->api(), std::move(onMade), sheetParent);
        };
        return ModelHooks::chatScreen(window, *account, std::move(pages), parent);
    });
}
