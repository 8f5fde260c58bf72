#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Saved jobs (shown as repeat jobs): a fixed list of steps the service runs again on a schedule or on
// demand. Read strictly: a missing or mistyped required key fails the whole answer. Time stamps stay
// ISO 8601 text; screens parse them only to show relative times.

struct QLSavedStep {
    qint64 n = 0;
    QString kind;  // "judge": the one step that reads with a model; anything else is a code step
    QString title;
    std::optional<QString> tool;
    std::optional<QString> prompt;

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
    QString trigger;  // "manual", or a scheduled run
    QString status;
    std::optional<QString> finishedAt;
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
    QString cron;     // the service's schedule, not parsed here
    QString cadence;  // the schedule in words, shown as sent
    bool enabled = true;
    QList<QLSavedStep> steps;
    std::optional<QString> nextRunAt;
    std::optional<QString> lastRunAt;
    std::optional<QString> lastStatus;
    QList<QLSavedRun> runs;

    static QLSavedJob fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLSavedJob&, const QLSavedJob&) = default;
};

struct QLSavedList {
    QList<QLSavedJob> jobs;

    static QLSavedList fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

// The words shown for a job's, run's or step's status word: the known words by the table, any other
// text capitalised word by word ("running" -> "Running", "OK" -> "Ok").
[[nodiscard]] QString stepStatusWords(const QString& status);

size_t qHash(const QLSavedStep& step, size_t seed = 0) noexcept;
size_t qHash(const QLStepResult& result, size_t seed = 0) noexcept;
size_t qHash(const QLSavedRun& run, size_t seed = 0) noexcept;
size_t qHash(const QLSavedJob& job, size_t seed = 0) noexcept;
