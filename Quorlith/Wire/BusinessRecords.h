#pragma once

#include "Quorlith/Wire/Json.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

// The businesses of the account and the one the service works on, read strictly: a missing required
// key or a value of the wrong type fails the whole answer. Decoded only, never sent.

// One business of the account. Identified by `id` in lists; equal only when every field is.
struct BusinessCard {
    QString id;
    QString name;
    std::optional<QString> line;
    std::optional<QString> color;
    std::optional<QString> initials;

    static BusinessCard fromJson(const QJsonValue& json);
    friend bool operator==(const BusinessCard&, const BusinessCard&) = default;
};
// Over every field, as equality is.
[[nodiscard]] size_t qHash(const BusinessCard& card, size_t seed = 0) noexcept;

// The answer of GET /api/world/businesses.
struct BusinessesView {
    QString current;  // may name no card of the list
    QList<BusinessCard> businesses;

    static BusinessesView fromJson(const QJsonValue& json);
    friend bool operator==(const BusinessesView&, const BusinessesView&) = default;

    static inline const QString path = QStringLiteral("/api/world/businesses");
};
