#pragma once

#include "Quorlith/Wire/SavedJobRecords.h"

#include <QList>
#include <QString>
#include <optional>

class QJsonValue;

// Repeat jobs are the service's saved jobs (SavedJobRecords.h); the new-automation form also reads the
// skills the service offers.
struct SkillsList {
    struct Skill {
        QString id;
        QString name;
        std::optional<QString> when;
        static Skill fromJson(const QJsonValue& json);
        friend bool operator==(const Skill&, const Skill&) = default;
    };
    QList<Skill> skills;
    static SkillsList fromJson(const QJsonValue& json);
};
