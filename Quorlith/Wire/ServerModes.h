#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The workspace's own definitions of the chat modes (GET "/api/world/modes"). Every key may be missing
// or null; a present value of the wrong type, or a mode without "id", fails the whole answer.
struct ServerModes {
    struct Mode {
        QString id;
        std::optional<QString> send;
        std::optional<QString> label;
        std::optional<QString> chip;
        std::optional<QString> sentence;
        std::optional<QString> warning;
        std::optional<bool> allowed;
        std::optional<QString> lockedWhy;

        static Mode fromJson(const QJsonValue& json);
        friend bool operator==(const Mode&, const Mode&) = default;
    };
    struct FullOps {
        std::optional<bool> allowed;
        std::optional<bool> needsFaceId;
        std::optional<bool> lockedByPolicy;

        static FullOps fromJson(const QJsonValue& json);
        friend bool operator==(const FullOps&, const FullOps&) = default;
    };

    std::optional<bool> on;
    std::optional<QString> header;
    std::optional<QString> defaultMode;  // "default"
    std::optional<QList<Mode>> modes;
    std::optional<FullOps> fullOps;
    std::optional<QString> pinsLine;
    std::optional<QStringList> pins;

    static ServerModes fromJson(const QJsonValue& json);
    friend bool operator==(const ServerModes&, const ServerModes&) = default;
};
