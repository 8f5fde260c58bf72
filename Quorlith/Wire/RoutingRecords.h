#pragma once

#include "Quorlith/Wire/Json.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// Which AI does which work: a rule per task kind and per bot (a primary and backups in order) and,
// per computer, the AIs it may run. The rules are read leniently and written back whole, so they are
// careful never to lose what the service holds: an entry of a map that this client cannot read is kept
// as it came and written back unchanged, and a backup list with an element that does not read reads
// as no backups while the list itself is kept as it came for the save.

// One AI to try. Read from a bare engine id or from {engine, model}; always written as the object.
struct RoutingTarget {
    QString engine;  // a routing engine id, or "cli:<provider>" for that tool on any computer
    std::optional<QString> model;
    QJsonObject extra;  // members this client does not know, written back as they came

    static RoutingTarget fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const RoutingTarget&, const RoutingTarget&) = default;
};

// Who answers one kind of work: the primary (none: the service's default) and the backups, in order.
struct RoutingRule {
    std::optional<RoutingTarget> primary;
    QList<RoutingTarget> fallbacks;
    // The "fallbacks" array as it came when one of its elements did not read (the rule then has no
    // backups); written back in place of the empty list until the backups are edited.
    QJsonArray unreadFallbacks;
    QJsonObject extra;  // members this client does not know, written back as they came

    // An array of targets (first = primary) or an object. Fails for anything else and for an array
    // with an element that is not a target.
    static RoutingRule fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] bool isEmpty() const { return !primary && fallbacks.isEmpty() && unreadFallbacks.isEmpty() && extra.isEmpty(); }
    friend bool operator==(const RoutingRule&, const RoutingRule&) = default;
};

// What one computer may run: a subset of the engines it lists.
struct RoutingComputerRule {
    QStringList engines;
    QJsonObject extra;  // members this client does not know, written back as they came

    static RoutingComputerRule fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const RoutingComputerRule&, const RoutingComputerRule&) = default;
};

// The whole rule set, the body of a save.
struct RoutingRules {
    QMap<QString, RoutingRule> bots;
    QMap<QString, RoutingRule> kinds;
    QMap<QString, RoutingComputerRule> computers;
    // Entries of the three maps that did not read, as they came; written back unchanged unless an
    // edit of the same key replaces them.
    QMap<QString, QJsonValue> otherBots;
    QMap<QString, QJsonValue> otherKinds;
    QMap<QString, QJsonValue> otherComputers;
    // As the service wrote them: only held, never sent back with a save.
    std::optional<QString> updatedAt;
    std::optional<QString> updatedBy;

    static RoutingRules fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const RoutingRules&, const RoutingRules&) = default;
};

// The answer of a routing load or save: the rules and what they may name. Read strictly.
struct RoutingView {
    struct Engine {
        QString id;  // "cli:..." for a command-line AI
        std::optional<QString> provider;
        std::optional<QString> machine;
        std::optional<bool> ready;  // absent counts as ready
        std::optional<QString> reason;
        std::optional<QStringList> models;

        static Engine fromJson(const QJsonValue& json);
        friend bool operator==(const Engine&, const Engine&) = default;
    };
    struct Computer {
        QString name;
        std::optional<bool> online;
        std::optional<QStringList> engines;

        static Computer fromJson(const QJsonValue& json);
        friend bool operator==(const Computer&, const Computer&) = default;
    };

    RoutingRules routing;
    std::optional<QList<Engine>> engines;
    std::optional<QList<Computer>> computers;
    std::optional<QStringList> taskKinds;

    static RoutingView fromJson(const QJsonValue& json);
    friend bool operator==(const RoutingView&, const RoutingView&) = default;
    // The task kinds that take a rule: `taskKinds`, or "chat", "scheduled", "computer", "voice".
    [[nodiscard]] QStringList kinds() const;
};

// The title of a task kind: "Chat", "Scheduled work", "Computer jobs", "Voice"; any other kind
// capitalised word by word.
[[nodiscard]] QString routingKindTitle(const QString& kind);
