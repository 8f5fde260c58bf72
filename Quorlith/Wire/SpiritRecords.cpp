/*
 * Converts a bot's spirit and the shared memory between JSON and structs, building the objects
 * directly on QJsonObject. Required keys go into the initial object and optional ones through
 * putOptional, which leaves the key out when there is no value. QLMemoryView decodes and encodes
 * its facts through QLMemoryFact, so a change to a fact's keys also changes the view.
 */
#include "Quorlith/Wire/SpiritRecords.h"

#include <QHash>

namespace {
// Writes no null for an absent value. A present but empty text is still written, as "", so the
// difference survives a round trip.
void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value) object.insert(key, *value);
}
}

QLSpirit QLSpirit::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    QLSpirit spirit;
    spirit.agentId = r.string(QStringLiteral("agentId"));
    spirit.text = r.string(QStringLiteral("text"));
    spirit.updatedAt = r.optString(QStringLiteral("updatedAt"));
    spirit.updatedBy = r.optString(QStringLiteral("updatedBy"));
    spirit.max = r.integer(QStringLiteral("max"));
    return spirit;
}

QJsonObject QLSpirit::toJson() const {
    QJsonObject object{{QStringLiteral("agentId"), agentId}, {QStringLiteral("text"), text}};
    putOptional(object, QStringLiteral("updatedAt"), updatedAt);
    putOptional(object, QStringLiteral("updatedBy"), updatedBy);
    // QJsonObject keeps its keys sorted, so adding max after the optional keys does not affect the
    // order in the output.
    object.insert(QStringLiteral("max"), QJsonValue(qint64(max)));
    return object;
}

QLMemoryFact QLMemoryFact::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    QLMemoryFact fact;
    fact.slug = r.string(QStringLiteral("slug"));
    fact.name = r.string(QStringLiteral("name"));
    fact.description = r.optString(QStringLiteral("description"));
    fact.source = r.optString(QStringLiteral("source"));
    fact.updatedAt = r.optString(QStringLiteral("updatedAt"));
    return fact;
}

QJsonObject QLMemoryFact::toJson() const {
    QJsonObject object{{QStringLiteral("slug"), slug}, {QStringLiteral("name"), name}};
    putOptional(object, QStringLiteral("description"), description);
    putOptional(object, QStringLiteral("source"), source);
    putOptional(object, QStringLiteral("updatedAt"), updatedAt);
    return object;
}

// Each optional adds two values, its text and whether it is present. An absent description gives
// ("", false) and an empty one ("", true), matching operator==, which treats them as different
// facts. The text alone would make both hash the same.
size_t qHash(const QLMemoryFact& fact, size_t seed) {
    return qHashMulti(seed, fact.slug, fact.name, fact.description.value_or(QString()), fact.description.has_value(),
                      fact.source.value_or(QString()), fact.source.has_value(), fact.updatedAt.value_or(QString()),
                      fact.updatedAt.has_value());
}

QLMemoryView QLMemoryView::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    QLMemoryView memory;
    memory.on = r.boolean(QStringLiteral("on"));
    memory.offSince = r.optString(QStringLiteral("offSince"));
    memory.facts = r.list<QLMemoryFact>(QStringLiteral("facts"));
    return memory;
}

QJsonObject QLMemoryView::toJson() const {
    QJsonObject object{{QStringLiteral("on"), on}};
    putOptional(object, QStringLiteral("offSince"), offSince);
    object.insert(QStringLiteral("facts"), Json::encodeList(facts));
    return object;
}
