#include "Quorlith/Bots/BotRowPages.h"

#include "Quorlith/Bots/BotPages.h"
#include "Quorlith/Bots/rows/BotAskLevelPage.h"
#include "Quorlith/Bots/rows/BotLimitPage.h"
#include "Quorlith/Bots/rows/BotPurposePage.h"
#include "Quorlith/Bots/rows/BotSchedulesPage.h"
#include "Quorlith/Bots/rows/BotToolsPage.h"
#include "Quorlith/Shell/AppContext.h"
#include "Quorlith/Shell/AccountSession.h"

#include <QWidget>

namespace BotRowPages {

QWidget* make(Kind kind, BotRowPageNeeds needs, QWidget* parent) {
    BotPageStore& store = needs.account.botPages().store(needs.botId);
    switch (kind) {
    case Kind::purpose:
        return new BotPurposePage(store, std::move(needs.close), parent);
    case Kind::askLevel:
        return new BotAskLevelPage(store, parent);
    case Kind::schedules:
        if (!needs.router) return nullptr;
        return new BotSchedulesPage(
            store, BotChatHandOver{*needs.router, needs.account.context().notices(), needs.account.model()}, parent);
    case Kind::tools:
        return new BotToolsPage(store, parent);
    case Kind::dailyLimit:
        return new BotLimitPage(store, std::move(needs.close), parent);
    default:
        return nullptr;
    }
}

}  // namespace BotRowPages
