#pragma once

#include <QList>
#include <QString>
#include <optional>

class AppModel;
class ModelStore;
struct ModelProviderRow;

// The model a new automation should use, as the form keeps it (it is not sent with the automation):
// the route it runs on, the model (none for a provider picked as a whole), the name shown and the
// provider whose logo marks it.
struct AutomationModelPick {
    QString route;
    std::optional<QString> model;
    QString name;
    QString logo;
    friend bool operator==(const AutomationModelPick&, const AutomationModelPick&) = default;
};

// What the new automation's model menu shows, worked out from the model store and the pick.
namespace AutomationModelMenu {

struct Row {
    QString name;
    AutomationModelPick pick;  // what choosing the row picks
    bool selected = false;     // shown with a checkmark
};
struct Section {
    QString title;  // the provider's name
    QList<Row> rows;
};
struct Label {
    QString logo;
    QString text;
};

// The providers offered: those connected, local, built in, signed in or on a subscription.
[[nodiscard]] bool offered(const QString& state);
// The route a provider's models run on: its own, else the store's route for it (which ends in the
// provider's id followed by "-workspace").
[[nodiscard]] QString routeFor(const ModelProviderRow& provider, const ModelStore& models);
// One section per offered provider, in the store's order: a row per model, or one row named after a
// provider that lists no models.
[[nodiscard]] QList<Section> sections(const ModelStore& models, const std::optional<AutomationModelPick>& pick);
// "Same as " and the main bot's name.
[[nodiscard]] QString sameAsTitle(const AppModel& model);
// The menu's face: the pick's logo and name; with no pick what the chat uses (the catalog's maker,
// else the chat's engine's provider, else "ops"; the chat's current model label).
[[nodiscard]] Label label(const std::optional<AutomationModelPick>& pick, const ModelStore& models,
                          const std::optional<QString>& catalogMaker);

}
