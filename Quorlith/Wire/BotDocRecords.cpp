#include "Quorlith/Wire/BotDocRecords.h"

#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/RecordHash.h"

BotDoc::Version BotDoc::Version::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.optInteger(QStringLiteral("version")), reader.optString(QStringLiteral("changedBy")),
            reader.optString(QStringLiteral("changedAt"))};
}

BotDoc::Section BotDoc::Section::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.string(QStringLiteral("key")),       reader.optString(QStringLiteral("title")),
            reader.optString(QStringLiteral("label")),  reader.optInteger(QStringLiteral("max")),
            reader.optInteger(QStringLiteral("chars")), reader.optString(QStringLiteral("text"))};
}

BotDoc::Responsibility BotDoc::Responsibility::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.string(QStringLiteral("what")), reader.optString(QStringLiteral("when")),
            reader.optString(QStringLiteral("done")), reader.optString(QStringLiteral("check"))};
}

BotDoc BotDoc::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    BotDoc doc;
    doc.id = reader.string(QStringLiteral("id"));
    doc.name = reader.optString(QStringLiteral("name"));
    doc.lead = reader.optBool(QStringLiteral("lead"));
    doc.engine = reader.optString(QStringLiteral("engine"));
    doc.trust = reader.optString(QStringLiteral("trust"));
    doc.version = reader.optInteger(QStringLiteral("version"));
    doc.chars = reader.optInteger(QStringLiteral("chars"));
    doc.max = reader.optInteger(QStringLiteral("max"));
    doc.sections = reader.optList<Section>(QStringLiteral("sections"));
    doc.responsibilities = reader.optList<Responsibility>(QStringLiteral("responsibilities"));
    doc.versions = reader.optList<Version>(QStringLiteral("versions"));
    return doc;
}

size_t qHash(const BotDoc::Version& version, size_t seed) noexcept {
    seed = qHashOptional(version.version, seed);
    seed = qHashOptional(version.changedBy, seed);
    return qHashOptional(version.changedAt, seed);
}

size_t qHash(const BotDoc::Section& section, size_t seed) noexcept {
    seed = qHash(section.key, seed);
    seed = qHashOptional(section.title, seed);
    seed = qHashOptional(section.label, seed);
    seed = qHashOptional(section.max, seed);
    seed = qHashOptional(section.chars, seed);
    return qHashOptional(section.text, seed);
}

size_t qHash(const BotDoc::Responsibility& responsibility, size_t seed) noexcept {
    seed = qHash(responsibility.what, seed);
    seed = qHashOptional(responsibility.when, seed);
    seed = qHashOptional(responsibility.done, seed);
    return qHashOptional(responsibility.check, seed);
}
