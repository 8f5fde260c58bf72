#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/Json.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

// The owner's tasks as they travel between the service and the application, and the two bodies that
// make and change a task. Read strictly: one bad element fails the whole answer. Moments stay the texts
// the service wrote; a task's due day is the "yyyy-MM-dd" text.

// One line of a task's history.
struct QLLogEntry {
    QString at;
    QString by;
    QString kind;
    QString text;

    static QLLogEntry fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLLogEntry&, const QLLogEntry&) = default;
};

// A to-do the owner or a bot wrote. State: "open", "working", "needs_you", "done", "canceled" (or any
// other word the service sends); priority: "low", "normal", "high".
struct QLTask {
    QString id;
    QString title;
    QString notes;
    std::optional<QString> due;
    QString priority;
    std::optional<QString> assigneeId;
    QString state;
    std::optional<QString> homeJobId;
    QString createdBy;
    QString createdAt;
    std::optional<QString> doneAt;
    QList<QLLogEntry> log;
    std::optional<QString> runState;

    static QLTask fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLTask&, const QLTask&) = default;
};

struct QLTaskList {
    QList<QLTask> tasks;

    static QLTaskList fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

struct QLTaskRunStep {
    qint64 n = 0;
    QString at;
    QString text;

    static QLTaskRunStep fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLTaskRunStep&, const QLTaskRunStep&) = default;
};

// The bot job working on a task. State: "queued", "claimed", "done", "failed", "canceled".
struct QLTaskRun {
    QString jobId;
    QString state;
    QList<QLTaskRunStep> steps;
    std::optional<QString> output;
    std::optional<QString> error;
    std::optional<QString> model;
    std::optional<QString> startedAt;
    std::optional<QString> finishedAt;

    static QLTaskRun fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLTaskRun&, const QLTaskRun&) = default;
};

struct QLTaskApproval {
    QString id;
    QString title;
    QString status;
    QString createdAt;

    static QLTaskApproval fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLTaskApproval&, const QLTaskApproval&) = default;
};

// The answer of a task's own endpoint.
struct QLTaskDetail {
    QLTask task;
    std::optional<QLTaskRun> run;
    QList<QLTaskApproval> approvals;

    static QLTaskDetail fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLTaskDetail&, const QLTaskDetail&) = default;
};

// The body that makes a task; written only. "notes" goes out also when empty.
struct TaskNewBody {
    QString title;
    QString notes;
    std::optional<QString> due;  // "yyyy-MM-dd"
    QString priority = QStringLiteral("normal");
    std::optional<QString> assigneeId;

    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const TaskNewBody&, const TaskNewBody&) = default;
};

// The body that applies an action: "done", "reopen", "cancel", "reassign" (with assigneeId) or
// "comment" (with text); written only.
struct TaskActBody {
    QString action;
    std::optional<QString> text;
    std::optional<QString> assigneeId;

    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const TaskActBody&, const TaskActBody&) = default;
};

// The words shown for a run state: "claimed" is "Running", ...; any other text with every word
// capitalised.
[[nodiscard]] QString runStateText(const QString& state);
// Every word with its first letter upper case and the rest lower case ("needs_you" -> "Needs_you").
[[nodiscard]] QString capitalizedWords(const QString& text);

// Hashes over every field, as the records' equality.
[[nodiscard]] size_t qHash(const QLLogEntry& entry, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const QLTask& task, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const QLTaskRunStep& step, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const QLTaskRun& run, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const QLTaskApproval& approval, size_t seed = 0) noexcept;

// One page of the settled approvals. Items are read one by one (a bad one is dropped); a page block
// that does not read counts as none, so the list ends there.
struct SettledPage {
    struct Page {
        std::optional<qint64> limit;
        std::optional<QString> next;
        static Page fromJson(const QJsonValue& json);
    };
    QList<Approval> items;
    std::optional<Page> page;

    static SettledPage fromJson(const QJsonValue& json);
};
