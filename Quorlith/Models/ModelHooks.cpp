#include "Quorlith/Models/ModelHooks.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Models/RoutingEditor.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Shell/WindowController.h"

#include <QPointer>

#include <utility>

namespace {

// Starts a refresh nobody waits for; the store reports its own failures.
void refreshLater(QPointer<ModelStore> models) {
    if (!models) return;
    [](QPointer<ModelStore> store) -> QCoro::Task<> {
        if (!store) co_return;
        try {
            co_await store->refresh();
        } catch (...) {
        }
    }(models);
}

// The add-your-AI sheet over `parent`: a change the owner saved through it reloads the models first,
// then tells the caller.
AddYourAISheet* addYourAISheet(const API& api, ModelStore& models, std::function<void()> changed, QWidget* parent) {
    QPointer<ModelStore> store(&models);
    auto* sheet = new AddYourAISheet(api, models, [store, changed = std::move(changed)] {
        refreshLater(store);
        if (changed) changed();
    }, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    return sheet;
}

}

DeskHooks ModelHooks::desk() {
    DeskHooks hooks;
    hooks.routingEditor = [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new RoutingEditor(account->api(), account->model(), window.kit(), parent);
    };
    hooks.addYourAI = [](WindowController& window, std::function<void()> changed, QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return addYourAISheet(account->api(), account->models(), std::move(changed), parent);
    };
    hooks.connectedAI = [](WindowController& window) -> QCoro::Task<bool> {
        AccountSession* account = window.account();
        if (!account) return [](bool answer) -> QCoro::Task<bool> { co_return answer; }(false);
        return [](QPointer<ModelStore> store) -> QCoro::Task<bool> {
            if (!store) co_return false;
            try {
                co_await store->refresh();
            } catch (...) {
            }
            co_return store && store->hasConnectedAI();
        }(&account->models());
    };
    return hooks;
}
