/*
 * Stores the picked bot's id in the preferences and gives it back later, after checking it against
 * the model's agents.
 */
#include "Quorlith/ChatScreen/ReopenLastChat.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/AppModel.h"

ReopenLastChat::ReopenLastChat(Preferences& preferences, const AppModel& model)
    : preferences_(preferences), model_(model) {}

void ReopenLastChat::remember(const std::optional<QString>& agentId) {
    if (agentId) preferences_.setString(key, *agentId);
    else preferences_.remove(key);
}

std::optional<QString> ReopenLastChat::botToReopen(const std::optional<QString>& picked) const {
    if (picked) return std::nullopt;
    const std::optional<QString> stored = preferences_.string(key);
    if (!stored) return std::nullopt;
    // The list is searched on each call, so an id refused now can be returned once its agent is
    // listed.
    for (const Agent& agent : model_.agents())
        if (agent.id == *stored) return stored;
    return std::nullopt;
}
