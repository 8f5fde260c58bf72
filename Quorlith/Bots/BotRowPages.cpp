/*
 * Builds one row page per kind from a single bundle of needs. The bot's store is looked up once by
 * id, and each case passes on just the parts its page takes, moving callbacks out of the by-value
 * bundle. The result is nullptr when a page lacks something it can't be built without, so callers
 * must check it before use.
 */
#include "Quorlith/Bots/BotRowPages.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/rows/BotAskLevelPage.h"
#include "Quorlith/Bots/rows/BotComputerPage.h"
#include "Quorlith/Bots/rows/BotHistoryPage.h"
#include "Quorlith/Bots/rows/BotLearnedPage.h"
#include "Quorlith/Bots/rows/BotLimitPage.h"
#include "Quorlith/Bots/rows/BotPurposePage.h"
#include "Quorlith/Bots/rows/BotSchedulesPage.h"
#include "Quorlith/Bots/rows/BotToolsPage.h"
#include "Quorlith/Bots/rows/BotVoicePage.h"
#include "Quorlith/Bots/rows/BotWorkPage.h"
#include "Quorlith/Bots/rows/SystemVoiceSampleAudio.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Bots/BotPages.h"

#include <QWidget>

namespace BotRowPages {

QWidget* make(Kind kind, BotRowPageNeeds needs, QWidget* parent) {
    // Looked up for every kind, though the history page is not given it and the work page gets a
    // single item read from it.
    BotPageStore& store = needs.account.botPages().store(needs.botId);
    switch (kind) {
    case Kind::purpose:
        return new BotPurposePage(store, std::move(needs.close), parent);
    case Kind::askLevel:
        return new BotAskLevelPage(store, parent);
    case Kind::schedules: {
        // The hand-over to the chat dereferences the router, so a missing one has to end the case
        // first.
        if (!needs.router) return nullptr;
        auto* page = new BotSchedulesPage(
            store, BotChatHandOver{*needs.router, needs.account.context().notices(), needs.account.model()}, parent);
        page->setHaptics(&needs.kit.haptics());
        return page;
    }
    case Kind::learned:
        return new BotLearnedPage(store, std::move(needs.openNote), parent);
    case Kind::work: {
        // Both tests come before the loop: the store may hold no page yet, and recentWork is read
        // through it.
        if (!needs.router || !store.page()) return nullptr;
        // The first item with the wanted id wins. An id that is not among the recent work gives
        // nullptr, not an empty page.
        for (const auto& work : store.page()->recentWork)
            if (work.id == needs.workId)
                return new BotWorkPage(work, needs.botId,
                                       BotChatHandOver{*needs.router, needs.account.context().notices(),
                                                       needs.account.model()},
                                       parent);
        return nullptr;
    }
    case Kind::history:
        return new BotHistoryPage(needs.account.api(), needs.botId, parent);
    case Kind::computer:
        return new BotComputerPage(store, needs.account.api(), parent);
    case Kind::tools:
        return new BotToolsPage(store, std::move(needs.openToolBelt), parent);
    case Kind::dailyLimit:
        return new BotLimitPage(store, std::move(needs.close), parent);
    case Kind::voice: {
        // The face of the page's header: a listed bot's look is kept under its role key (its id the
        // fallback); a bot the model does not list is drawn as the main bot.
        const AppModel& model = needs.account.model();
        // Key and look start as the pair for an unlisted bot and are replaced together, so the
        // voice page never gets the key of one bot with the look of another.
        QString lookKey = needs.botId;
        BotLook look = model.mainBotLook();
        if (const auto agent = model.agent(needs.botId)) {
            lookKey = agent->roleKey();
            look = model.lookForKey(lookKey, agent->id);
        }
        // The page takes ownership of the sample audio; the kit is passed as a plain pointer and
        // stays the caller's.
        return new BotVoicePage(store, needs.account.api(), std::make_unique<SystemVoiceSampleAudio>(),
                                &needs.kit, needs.botName, look, lookKey, parent);
    }
    }
    // Each listed kind returns inside the switch, so a new Kind without a case of its own ends
    // here.
    return nullptr;
}

}  // namespace BotRowPages
