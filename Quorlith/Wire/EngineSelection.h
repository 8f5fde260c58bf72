#pragma once

#include "Quorlith/Wire/Json.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The chat's engine and model pick, as kept in the preference "quorlith.ask.engine.v1".
struct EngineSelection {
    QString engineId;
    std::optional<QString> model;
    bool byHand = false;  // picked by a person (here, or remembered by the service), not by the store
    std::optional<QString> at;  // when it was picked by hand, ISO 8601 UTC with milliseconds

    // "engineId" must be a text and "model", when present, a text; "byHand" and "at" read tolerantly
    // (missing or unreadable: false and absent).
    static EngineSelection fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const EngineSelection&, const EngineSelection&) = default;

    // "2026-03-01T09:30:15.250Z".
    [[nodiscard]] static QString timeText(const QDateTime& moment);
};
