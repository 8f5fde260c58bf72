/*
 * Decodes the account's businesses from JSON by strict reads and hashes a card over its five
 * fields, so one faulty card fails the whole answer.
 */
#include "Quorlith/Wire/BusinessRecords.h"

BusinessCard BusinessCard::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name")), r.optString(QStringLiteral("line")),
            r.optString(QStringLiteral("color")), r.optString(QStringLiteral("initials"))};
}

namespace {

// An absent text hashes apart from every present one, the empty text too.
size_t hashOpt(const std::optional<QString>& value, size_t seed) {
    return value ? qHash(*value, qHash(1, seed)) : qHash(-1, seed);
}

}

size_t qHash(const BusinessCard& card, size_t seed) noexcept {
    // Each result seeds the next step, so position counts: the same text as line or as color
    // normally hashes differently.
    seed = qHashMulti(seed, card.id, card.name);
    seed = hashOpt(card.line, seed);
    seed = hashOpt(card.color, seed);
    return hashOpt(card.initials, seed);
}

BusinessesView BusinessesView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("current")), r.list<BusinessCard>(QStringLiteral("businesses"))};
}
