#pragma once

// The chat screen's leaves over a local test server: the chat store of ChatWorld (manual clock), an
// app model with a few bots, the router and a UI kit of the test's own.

#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AgentThreadCache.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/KitTest.h"
#include "tests/support/ListedBot.h"

struct LeavesWorld : ChatWorld {
    std::unique_ptr<UiKit> kit = makeTestKit();
    std::unique_ptr<AppModel> model;
    Router router;
    AgentThreadCache cache;

    LeavesWorld() {
        model = std::make_unique<AppModel>(api(), preferences.app());
        model->setAgents({listedBot(QStringLiteral("ops"), QStringLiteral("Juno"), QStringLiteral("ops")),
                          listedBot(QStringLiteral("finance"), QStringLiteral("Ledger"), QStringLiteral("Finance"))});
        model->setMainBotID(QStringLiteral("ops"));
    }
};
