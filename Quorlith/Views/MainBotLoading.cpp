/*
 * Creates a loading face from the model's current main bot and has it follow the model's change
 * signal.
 */
#include "Quorlith/Views/MainBotLoading.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/Stores/AppModel.h"

#include <QPointer>

BotLoading* makeMainBotLoading(UiKit& kit, const AppModel& model, double size, QWidget* parent) {
    auto* loading = new BotLoading(kit, model.mainBotLook(), model.mainBotKey(), size, std::nullopt, parent);
    // The pointer turns null when the model is destroyed, and the face then gets an empty look and
    // key.
    loading->follow(&model, &AppModel::changed, [source = QPointer<const AppModel>(&model)]() -> std::pair<BotLook, QString> {
        if (!source) return {};
        return {source->mainBotLook(), source->mainBotKey()};
    });
    return loading;
}
