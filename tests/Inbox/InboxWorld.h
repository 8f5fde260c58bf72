#pragma once

#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Chat/ManualClock.h"
#include "tests/Inbox/InboxFixture.h"
#include "tests/support/TestPreferences.h"

// The Inbox's model over a real local server: the approval decisions of ApprovalWorld, a task store,
// the app model, the server's features and a manual clock for the undo window and the delayed reload.
struct InboxWorld {
    ApprovalWorld world;
    TestPreferences preferences;
    ServerFeatures features{preferences.app(), world.service.base()};
    AppModel model{world.api, preferences.app()};
    TaskStore tasks{world.api};
    ManualClock clock;
    InboxModel inbox{InboxModel::Needs{world.api, tasks, model, features, clock}};

    InboxWorld() { preferences.app().remove(AppModel::mainBotPreference); }
    // A reload a test did not wait for ends here, while the model still lives.
    ~InboxWorld() { world.net.endOpenRequests(); }
    FakeService& service() { return world.service; }

    void serve(const QList<QJsonObject>& tasksAnswer, const QList<QJsonObject>& pending, const QList<QJsonObject>& all = {}) {
        service().on("GET", TaskStore::listPath, FakeService::Response::json(taskList(tasksAnswer)));
        service().on("GET", InboxModel::pendingPath, FakeService::Response::json(approvalsOf(pending)));
        service().on("GET", InboxModel::allPath, FakeService::Response::json(approvalsOf(all)));
    }
    static QByteArray approvalsOf(const QList<QJsonObject>& list) {
        QJsonArray array;
        for (const QJsonObject& a : list) array.append(a);
        return bytes(QJsonObject{{"approvals", array}});
    }
    void setBots(const QList<QPair<QString, QString>>& bots) {
        QList<Agent> agents;
        for (const auto& [id, name] : bots)
            agents.append(Agent::fromJson(QJsonObject{{"id", id}, {"name", name}, {"status", "on"}}));
        model.setAgents(agents);
    }
};
