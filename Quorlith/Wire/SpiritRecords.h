#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <optional>

// A bot's spirit and the memory every bot of the business reads, as the service sends them. All three
// records decode strictly: a missing or null required key, or a wrong type, fails the whole answer.
// They encode to the same keys, leaving absent optionals out.

// One bot's spirit: how it should sound and what it should keep in mind.
struct QLSpirit {
    QString agentId;
    QString text;  // empty while the bot has none
    std::optional<QString> updatedAt;
    std::optional<QString> updatedBy;
    qint64 max = 0;  // the longest text the service takes, in graphemes

    static QLSpirit fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLSpirit&, const QLSpirit&) = default;
};

// One remembered fact (also how the notes screens pass a note around). Identified by `slug`; two facts
// are equal when all five fields are.
struct QLMemoryFact {
    QString slug;
    QString name;
    std::optional<QString> description;
    std::optional<QString> source;
    std::optional<QString> updatedAt;

    static QLMemoryFact fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLMemoryFact&, const QLMemoryFact&) = default;
};
size_t qHash(const QLMemoryFact& fact, size_t seed = 0);

// The business's memory: whether it is on, and the facts in the service's order.
struct QLMemoryView {
    bool on = false;
    std::optional<QString> offSince;
    QList<QLMemoryFact> facts;

    static QLMemoryView fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLMemoryView&, const QLMemoryView&) = default;
};
