#include "Quorlith/Wire/BotDocRecords.h"

#include "Quorlith/Wire/Json.h"

namespace {

// An absent value hashes apart from every present one.
template <typename T>
size_t hashed(size_t seed, const std::optional<T>& value) {
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

}  // namespace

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
    seed = hashed(seed, version.version);
    seed = hashed(seed, version.changedBy);
    return hashed(seed, version.changedAt);
}

size_t qHash(const BotDoc::Section& section, size_t seed) noexcept {
    seed = qHash(section.key, seed);
    seed = hashed(seed, section.title);
    seed = hashed(seed, section.label);
    seed = hashed(seed, section.max);
    seed = hashed(seed, section.chars);
    return hashed(seed, section.text);
}

size_t qHash(const BotDoc::Responsibility& responsibility, size_t seed) noexcept {
    seed = qHash(responsibility.what, seed);
    seed = hashed(seed, responsibility.when);
    seed = hashed(seed, responsibility.done);
    return hashed(seed, responsibility.check);
}
