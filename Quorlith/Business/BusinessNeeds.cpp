/*
 * Builds a face key from the main bot's role, for example "ops.learn" when no bot is found.
 */
#include "Quorlith/Business/BusinessNeeds.h"

#include "Quorlith/Stores/AppModel.h"

QString businessFaceKey(const AppModel& model, const QString& suffix) {
    const std::optional<QString> mainId = model.mainBotID();
    const std::optional<Agent> agent = mainId ? model.agent(*mainId) : std::nullopt;
    return (agent ? agent->roleKey() : QStringLiteral("ops")) + suffix;
}
