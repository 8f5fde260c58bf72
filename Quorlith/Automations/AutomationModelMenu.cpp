/*
 * Turns the stores' provider list and the form's current pick into the sections, rows and face of
 * the model menu, keeping no state between calls. sections filters the providers with offered and
 * builds a complete pick for each row, so the form can store a chosen row's pick as it is. The
 * route is worked out again on each call, and a pick is matched by that route and its model id.
 */
#include "Quorlith/Automations/AutomationModelMenu.h"

#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Wire/ModelRecords.h"

namespace AutomationModelMenu {

bool offered(const QString& state) {
    return state == QLatin1String("connected") || state == QLatin1String("local") || state == QLatin1String("built_in") ||
           state == QLatin1String("signed_in") || state == QLatin1String("subscription");
}

QString routeFor(const ModelProviderRow& provider, const ModelStore& models) {
    // A route that is present but empty counts as none.
    if (provider.route && !provider.route->isEmpty()) return *provider.route;
    return models.routeID(provider.id);
}

QList<Section> sections(const ModelStore& models, const std::optional<AutomationModelPick>& pick) {
    QList<Section> shown;
    for (const ModelProviderRow& provider : models.providers()) {
        if (!offered(provider.state)) continue;
        const QString route = routeFor(provider, models);
        const auto row = [&](const std::optional<QString>& model, const QString& name) {
            // The name and logo are left out of the comparison below, so a renamed model keeps its
            // checkmark.
            const AutomationModelPick picked{route, model, name, provider.id};
            // Two missing model ids are the same pick; a missing and a present one are not.
            const bool selected = pick && pick->route == route && pick->model == model;
            return Row{name, picked, selected};
        };
        Section section{provider.name, {}};
        if (!provider.models || provider.models->isEmpty()) {
            section.rows.append(row(std::nullopt, provider.name));
        } else {
            for (const ModelCatalogEntry& entry : *provider.models) section.rows.append(row(entry.id, entry.name));
        }
        shown.append(section);
    }
    return shown;
}

QString sameAsTitle(const AppModel& model) {
    // An id that finds no agent falls back to mainBotName, just as a missing id does.
    const std::optional<Agent> main = model.mainBotID() ? model.agent(*model.mainBotID()) : std::nullopt;
    return QStringLiteral("Same as ") + (main ? model.displayName(*main) : model.mainBotName());
}

Label label(const std::optional<AutomationModelPick>& pick, const ModelStore& models, const std::optional<QString>& catalogMaker) {
    if (pick) return {pick->logo, pick->name};
    QString logo = QStringLiteral("ops");
    // A maker that is present but empty still replaces the default and skips the engine.
    if (catalogMaker) logo = *catalogMaker;
    else if (const std::optional<EngineChoice> engine = models.selectedEngine()) logo = engine->provider;
    return {logo, models.currentModelLabel()};
}

}
