#pragma once

#include "Quorlith/Wire/BotRecords.h"

#include <optional>

// A bot as the service lists it, on: its id, its name and, when given, its role.
inline Agent listedBot(const QString& id, const QString& name, const std::optional<QString>& role = std::nullopt) {
    Agent agent;
    agent.id = id;
    agent.name = name;
    agent.status = QStringLiteral("on");
    agent.role = role;
    return agent;
}
