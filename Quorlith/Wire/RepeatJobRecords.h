#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QJsonValue;

// The records of repeat jobs: work the service keeps as fixed, numbered steps (saved code and, where
// judgment is needed, one step a model reads) and runs on its cadence or on demand. Decoded strictly:
// a required key that is missing or of another type fails the whole answer.
struct QLSavedStep {
    qint64 n = 0;
    QString kind;  // "judge" for the judgment step
    QString title;

    static QLSavedStep fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLSavedStep&, const QLSavedStep&) = default;
};

struct QLStepResult {
    qint64 n = 0;
    QString title;
    QString kind;
    QString status;
    std::optional<double> ms;
    std::optional<QString> output;
    std::optional<QString> error;

    static QLStepResult fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLStepResult&, const QLStepResult&) = default;
};

struct QLSavedRun {
    QString id;
    QString at;
    QString trigger;  // "manual" for a run the owner started
    QString status;
    QList<QLStepResult> steps;
    std::optional<QString> judgeJobId;
    std::optional<QString> model;
    QStringList log;

    static QLSavedRun fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLSavedRun&, const QLSavedRun&) = default;
};

struct QLSavedJob {
    QString id;
    QString name;
    QString request;
    QString cadence;
    bool enabled = true;  // false while paused
    QList<QLSavedStep> steps;
    std::optional<QString> nextRunAt;
    std::optional<QString> lastStatus;
    QList<QLSavedRun> runs;

    static QLSavedJob fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLSavedJob&, const QLSavedJob&) = default;
};

struct QLSavedList {
    QList<QLSavedJob> jobs;
    static QLSavedList fromJson(const QJsonValue& json);
};

// The words of a status code: "ok" "Passed", "failed" "Failed", "waiting_judgment" "Waiting on the
// judgment step", "waiting" "Waiting", "skipped" "Skipped"; any other code capitalised word by word.
[[nodiscard]] QString stepStatusWords(const QString& status);

// The skills the service offers a new automation.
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
