#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Approvals/ApprovalsView.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

void registerApprovalRoutes(ScreenRegistry& registry) {
    // The inbox place shows the approvals page, which keeps the count of what needs the owner current.
    registry.addScreen(MacPlace::inbox, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        ApprovalCardNeeds needs{window.kit(), account->model(), window.router(), account->approvals(), account->clock(),
                                [](QUrl link) { openExternalLink(link); }};
        return new ApprovalsView(needs, account->api(), parent);
    });
}
