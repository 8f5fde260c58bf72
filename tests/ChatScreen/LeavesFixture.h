#pragma once

// The chat screen's leaves over a local test server: the chat store of ChatWorld (manual clock), an
// app model with a few bots, the router and a UI kit of the test's own.

#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AgentThreadCache.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/ChatScreen/LeafBot.h"
#include "tests/support/KitTest.h"

struct LeavesWorld : ChatWorld {
    std::unique_ptr<UiKit> kit = makeTestKit();
    std::unique_ptr<AppModel> model;
    Router router;
    AgentThreadCache cache;

    LeavesWorld() {
        model = std::make_unique<AppModel>(api(), preferences.app());
        model->setAgents({leafBot(QStringLiteral("ops"), QStringLiteral("Juno"), QStringLiteral("ops")),
                          leafBot(QStringLiteral("finance"), QStringLiteral("Ledger"), QStringLiteral("Finance"))});
        model->setMainBotID(QStringLiteral("ops"));
    }
};
