#pragma once

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"

#include <QByteArray>
#include <memory>

// The text of the design-system text named `name` under `root` ("<none>" when there is none).
inline QString textOf(QWidget* root, const QString& name) {
    auto* text = root->findChild<QLText*>(name);
    return text ? text->text() : QStringLiteral("<none>");
}

// A signed-in account over a local server for the bots list, the new-bot form and the look sheet: the
// world state and the identities it answers are the test's to set (no bots and no overrides at first).
struct BotsListWorld {
    std::unique_ptr<AppWorld> world = std::make_unique<AppWorld>();
    AccountSession* account = nullptr;
    Router router;

    BotsListWorld() {
        serveBots("[]");
        serveIdentities("{}");
        account = world->signIn();
        if (account) account->model().setMainBotID(std::nullopt);
    }

    [[nodiscard]] FakeService& service() { return world->service(); }
    [[nodiscard]] UiKit& kit() { return world->kit(); }
    [[nodiscard]] AppModel& model() { return account->model(); }

    // GET /api/world/state with these agents (a JSON array).
    void serveBots(const QByteArray& agents, bool enabled = true) {
        service().on(QStringLiteral("GET"), QStringLiteral("/api/world/state"),
                     FakeService::Response::json(QByteArray(R"({"enabled":)") + (enabled ? "true" : "false") +
                                                 R"(,"agents":)" + agents + "}"));
    }
    // GET /api/world/agent-identity with these overrides (a JSON object by key).
    void serveIdentities(const QByteArray& overrides) {
        service().on(QStringLiteral("GET"), QStringLiteral("/api/world/agent-identity"),
                     FakeService::Response::json(QByteArray(R"({"stored":true,"overrides":)") + overrides + "}"));
    }
};
