/*
 * Signs an account into a test world and opens a window controller on it, ready for an Inbox view.
 * A test sets the answers with serve, builds the view from needs, and may call serve again before
 * a reload to play a change made elsewhere. The view works on the account's own Inbox model, so a
 * load the test starts there shows on the screen.
 */
#pragma once

#include "Quorlith/Inbox/InboxView.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Wire/BotRecords.h"
#include "tests/Inbox/InboxFixture.h"
#include "tests/support/AppWorld.h"

#include <QJsonArray>

// The Inbox screen in a signed-in test world: the account's Inbox model and task store, a window's
// navigator and the approval cards' needs, over the world's local server.
struct InboxScreenWorld {
    AppWorld world;
    AccountSession* account = nullptr;
    // Declared after the world, so it is destroyed first, while the context it was built from
    // still exists.
    std::unique_ptr<WindowController> window;

    InboxScreenWorld() {
        world.service().on("GET", "/api/world/state",
                           FakeService::Response::json(R"({"enabled":true,"agents":[{"id":"finance","name":"Ledger","role":"finance"}]})"));
        account = world.signIn();
        account->model().setAgents({Agent::fromJson(QJsonObject{{"id", "finance"}, {"name", "Ledger"}, {"role", "finance"}, {"status", "on"}})});
        window = std::make_unique<WindowController>(world.context(), world.screenParts());
    }
    FakeService& service() { return world.service(); }

    InboxNeeds needs() {
        // The empty function drops the URL it gets, so this callback opens nothing.
        ApprovalCardNeeds cards{window->kit(), account->model(), window->router(), account->approvals(), account->clock(), [](QUrl) {}};
        return InboxNeeds{*window, cards, account->inbox(), account->api(), account->markdown()};
    }
    // Without a third list, the answer for allPath is an empty list rather than no answer.
    void serve(const QList<QJsonObject>& tasks, const QList<QJsonObject>& pending, const QList<QJsonObject>& all = {}) {
        service().on("GET", TaskStore::listPath, FakeService::Response::json(taskList(tasks)));
        service().on("GET", InboxModel::pendingPath, FakeService::Response::json(approvals(pending)));
        service().on("GET", InboxModel::allPath, FakeService::Response::json(approvals(all)));
    }
    static QByteArray approvals(const QList<QJsonObject>& list) {
        QJsonArray array;
        for (const QJsonObject& a : list) array.append(a);
        return bytes(QJsonObject{{"approvals", array}});
    }
};
