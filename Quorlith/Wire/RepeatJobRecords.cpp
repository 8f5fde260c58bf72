/*
 * Reads the offered skills from JSON; an entry must have an id and a name, while its "when" may be
 * absent.
 */
#include "Quorlith/Wire/RepeatJobRecords.h"

#include "Quorlith/Wire/Json.h"

SkillsList::Skill SkillsList::Skill::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name")), r.optString(QStringLiteral("when"))};
}

SkillsList SkillsList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.list<Skill>(QStringLiteral("skills"))};
}
