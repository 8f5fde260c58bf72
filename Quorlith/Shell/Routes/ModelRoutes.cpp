#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/MakerModelsPage.h"
#include "Quorlith/Models/ModelCatalogPage.h"
#include "Quorlith/Models/RoutingEditor.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"

#include <QDialog>
#include <QPointer>

namespace {

// The scope a maker's models are picked for: the bot the route names in `detail`, else the account.
ModelScope scopeOf(const Route& route, AccountSession& account) {
    if (route.detail.isEmpty()) return ModelScope::account();
    const std::optional<Agent> bot = account.model().agent(route.detail);
    return ModelScope::bot(route.detail, bot ? account.model().displayName(*bot) : QString());
}

}

MakerModelsPage::ConnectSheet connectSheetByRoute(Navigator& window) {
    return [navigator = QPointer<Navigator>(&window)](ModelStore*, std::function<void()> onChanged, QWidget* parent) -> QDialog* {
        if (!navigator || !parent) return nullptr;
        return navigator->present(Route::of(Route::Kind::addYourAI), parent->window(), [onChanged = std::move(onChanged)](const QString&) {
            if (onChanged) onChanged();
        });
    };
}

void registerModelRoutes(ScreenRegistry& registry) {
    // "Which AI runs where": the editor loads and saves the routing itself.
    registry.addPage(Route::Kind::routing, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new RoutingEditor(account->api(), account->model(), window.kit(), parent);
    });
    // The add-your-AI sheet over the account's models; `done` hears a save once the store reloaded.
    registry.addSheet(Route::Kind::addYourAI, [](Navigator& window, const Route&, std::function<void(const QString&)> done,
                                                 QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        // After a save the models reload, then the one who opened the sheet hears of it: what it reads
        // of the store is current by then. A store gone with its account tells nobody.
        QPointer<ModelStore> store(&account->models());
        return new AddYourAISheet(account->api(), account->models(), [store, done = std::move(done)] {
            if (store) store->refreshLater([done] {
                if (done) done(QString());
            });
        }, parent);
    });
    // A maker's models (every maker's without one), its connect rows opening the add-your-AI sheet.
    registry.addPage(Route::Kind::makerModels, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        if (route.id.isEmpty()) {
            ModelCatalogPage::Options options;
            options.scope = scopeOf(route, *account);
            options.models = &account->models();
            options.connectSheet = connectSheetByRoute(window);
            options.haptics = &window.kit().haptics();
            return new ModelCatalogPage(account->modelCatalog(), std::move(options), parent);
        }
        MakerModelsPage::Options options;
        options.makerId = route.id;
        options.scope = scopeOf(route, *account);
        options.models = &account->models();
        options.connectSheet = connectSheetByRoute(window);
        options.haptics = &window.kit().haptics();
        return new MakerModelsPage(account->modelCatalog(), std::move(options), parent);
    });
}
