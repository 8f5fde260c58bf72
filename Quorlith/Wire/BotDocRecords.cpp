#include "Quorlith/Wire/BotDocRecords.h"

#include "Quorlith/Wire/Json.h"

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
