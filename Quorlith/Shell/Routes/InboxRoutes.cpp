#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Inbox/InboxView.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

void registerInboxRoutes(ScreenRegistry& registry) {
    // The inbox place: what waits on the owner. The account's Inbox model keeps the count of it.
    registry.addScreen(MacPlace::inbox, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        ApprovalCardNeeds cards{window.kit(), account->model(), window.router(), account->approvals(), account->clock(),
                                [](QUrl link) { openExternalLink(link); }};
        return new InboxView(InboxNeeds{window, cards, account->inbox(), account->api(), account->markdown()}, parent);
    });
}
