#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <optional>

// The outside AI apps that reach the workspace through the service's connector address, and that
// address. Read strictly, except the list of apps: an app that cannot be read becomes an empty slot
// and is left out, the others stay.

// The address outside AI apps are given.
struct ConnectedAIInfo {
    std::optional<QString> serverUrl;

    static ConnectedAIInfo fromJson(const QJsonValue& json);
};

// What a connected app may use.
struct ConnectedAIScope {
    QString id;
    std::optional<QString> words;

    static ConnectedAIScope fromJson(const QJsonValue& json);
    friend bool operator==(const ConnectedAIScope&, const ConnectedAIScope&) = default;
};

// A mode the service offers; its id is what a change sends.
struct ConnectedAIMode {
    QString id;
    std::optional<QString> words;

    static ConnectedAIMode fromJson(const QJsonValue& json);
    friend bool operator==(const ConnectedAIMode&, const ConnectedAIMode&) = default;
};

struct ConnectedAIApp {
    QString id;
    QString app;  // the app's name, also its logo's id
    std::optional<QString> appSite;
    std::optional<QString> person;
    std::optional<QList<ConnectedAIScope>> scopes;  // one unreadable scope fails the app
    std::optional<QString> mode;
    std::optional<QString> modeWords;
    std::optional<QString> connectedAt;
    std::optional<QString> lastUsedAt;
    std::optional<bool> canChangeMode;
    std::optional<bool> canRevoke;

    static ConnectedAIApp fromJson(const QJsonValue& json);
    friend bool operator==(const ConnectedAIApp&, const ConnectedAIApp&) = default;
};

struct ConnectedAIApps {
    // Every element read on its own: one that fails is an empty slot, never a failed answer.
    std::optional<QList<std::optional<ConnectedAIApp>>> apps;
    std::optional<QList<ConnectedAIMode>> modes;  // strict: one bad mode fails the answer
    std::optional<QString> note;

    // The apps that were read, in the order received.
    [[nodiscard]] QList<ConnectedAIApp> shownApps() const;

    static ConnectedAIApps fromJson(const QJsonValue& json);
    friend bool operator==(const ConnectedAIApps&, const ConnectedAIApps&) = default;
};
