#pragma once

#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the chat screen reads of the chat's model pick, its computer and the workspace's AI, and the
// few changes it makes there (a message that asks to switch the model, a computer picked in the
// computers sheet). The model store fills it; a link left empty reads as a workspace whose AI is not
// known yet: nothing blocks a turn, nothing is picked by hand, no computer is chosen, and the model
// button shows "Model" with the "ops" logo.
struct ChatModelLink {
    // Applies a model switch asked for in the words; none when the words ask for no switch, else
    // whether they ask for nothing else.
    std::function<std::optional<bool>(const QString& words)> applySwitch;
    std::function<bool()> loaded;
    std::function<bool()> hasConnectedAI;
    // The engine picked by hand cannot run now.
    std::function<bool()> engineBlocked;
    std::function<std::optional<QString>()> handPickedEngine;
    std::function<std::optional<QString>()> handPickedModel;
    std::function<std::optional<EngineChoice>()> selectedEngine;
    std::function<std::optional<EngineModel>()> selectedModelInfo;
    std::function<std::optional<QString>()> selectedMachine;
    std::function<std::optional<QString>()> defaultMachine;
    std::function<QList<WorldMachine>()> worldMachines;
    std::function<void(const QString& name)> selectMachine;
    std::function<QString()> currentModelLabel;
    // The catalog's chat pick's maker, which the model button's logo prefers to the engine's provider.
    std::function<std::optional<QString>()> chatPickMaker;
    std::function<void()> refresh;

    [[nodiscard]] std::optional<bool> switchIn(const QString& words) const {
        return applySwitch ? applySwitch(words) : std::nullopt;
    }
    [[nodiscard]] bool isLoaded() const { return loaded && loaded(); }
    [[nodiscard]] bool connected() const { return !hasConnectedAI || hasConnectedAI(); }
    [[nodiscard]] bool blocked() const { return engineBlocked && engineBlocked(); }
    [[nodiscard]] std::optional<QString> engine() const { return handPickedEngine ? handPickedEngine() : std::nullopt; }
    [[nodiscard]] std::optional<QString> model() const { return handPickedModel ? handPickedModel() : std::nullopt; }
    [[nodiscard]] std::optional<EngineChoice> engineChoice() const { return selectedEngine ? selectedEngine() : std::nullopt; }
    [[nodiscard]] std::optional<EngineModel> modelInfo() const { return selectedModelInfo ? selectedModelInfo() : std::nullopt; }
    // The computer of the chat: the selected one, else the workspace's default.
    [[nodiscard]] std::optional<QString> computer() const {
        if (selectedMachine)
            if (std::optional<QString> name = selectedMachine()) return name;
        return defaultMachine ? defaultMachine() : std::nullopt;
    }
    [[nodiscard]] QString modelLabel() const { return currentModelLabel ? currentModelLabel() : QStringLiteral("Model"); }
    // The model button's logo: the catalog pick's maker, else the selected engine's provider, else "ops".
    [[nodiscard]] QString logo() const {
        if (chatPickMaker)
            if (const std::optional<QString> maker = chatPickMaker(); maker && !maker->isEmpty()) return *maker;
        if (const std::optional<EngineChoice> engine = engineChoice(); engine && !engine->provider.isEmpty())
            return engine->provider;
        return QStringLiteral("ops");
    }
};
