#pragma once

#include "Quorlith/Wire/Json.h"

#include <QString>
#include <QStringList>
#include <optional>

// Running and planned work: a job on a computer polled live, the three task lists and the
// scheduled routines. Read strictly, except the routines list, which keeps an empty slot for a
// routine that fails.

struct HomeJobLive {
    struct Step {
        struct Diff {
            std::optional<QString> path;
            std::optional<qint64> added;
            std::optional<qint64> removed;
            std::optional<QString> patch;

            static Diff fromJson(const QJsonValue& json);
            friend bool operator==(const Diff&, const Diff&) = default;
        };

        qint64 n = 0;  // the step's number and identity; polled again as "since"
        QString at;
        QString text;
        std::optional<QString> kind;  // "think", "read", "edit", "write", "search", "bash", ...
        std::optional<QString> tool;
        std::optional<QString> status;  // "running", "done", "error"
        std::optional<QString> input;
        std::optional<QString> output;
        std::optional<QStringList> files;
        std::optional<Diff> diff;
        std::optional<qint64> durationMs;  // whole milliseconds
        std::optional<qint64> parent;

        static Step fromJson(const QJsonValue& json);
        friend bool operator==(const Step&, const Step&) = default;
    };
    struct Proof {
        QString kind;
        QString label;
        std::optional<QString> url;
        std::optional<QString> detail;

        static Proof fromJson(const QJsonValue& json);
        friend bool operator==(const Proof&, const Proof&) = default;
    };
    struct Session {
        std::optional<QString> id;
        std::optional<QString> title;
        std::optional<QString> folder;
        std::optional<QString> project;

        static Session fromJson(const QJsonValue& json);
        friend bool operator==(const Session&, const Session&) = default;
    };
    struct SubTask {
        qint64 n = 0;
        QString title;
        std::optional<QString> state;
        std::optional<qint64> steps;

        static SubTask fromJson(const QJsonValue& json);
        friend bool operator==(const SubTask&, const SubTask&) = default;
    };

    QString id;
    QString kind;
    QString title;
    QString state;  // "queued", "claimed", "running", "done", "failed", "canceled"
    QList<Step> steps;
    qint64 cursor = 0;  // held as received
    std::optional<QString> error;
    std::optional<QString> claimedAt;
    std::optional<QString> finishedAt;
    std::optional<QList<Proof>> proof;
    std::optional<QString> thinking;
    std::optional<QList<SubTask>> tasks;
    std::optional<Session> session;

    static HomeJobLive fromJson(const QJsonValue& json);
};

// One piece of work in the task lists.
struct OpsTaskItem {
    QString id;
    QString group;
    QString source;
    QString title;
    QString kindWords;
    QString state;
    std::optional<QString> step;
    std::optional<QString> startedAt;
    std::optional<QString> finishedAt;
    std::optional<QString> receipt;
    std::optional<QString> approvalId;
    std::optional<QString> homeJobId;
    std::optional<QString> routineId;
    std::optional<bool> faceId;  // approving needs the owner's confirmation; a flag, not an id

    static OpsTaskItem fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const OpsTaskItem&, const OpsTaskItem&) = default;
};

struct OpsTasksView {
    QList<OpsTaskItem> working;
    QList<OpsTaskItem> needsYou;
    QList<OpsTaskItem> done;
    qint64 needsYouCount = 0;

    static OpsTasksView fromJson(const QJsonValue& json);
    friend bool operator==(const OpsTasksView&, const OpsTasksView&) = default;
    [[nodiscard]] QJsonObject toJson() const;
};

// One scheduled routine.
struct ScheduleJob {
    QString id;
    QString name;
    std::optional<QString> cadence;
    std::optional<bool> enabled;
    std::optional<QString> stateWord;
    std::optional<QString> tone;  // "bad" marks a routine with a problem
    std::optional<QString> lastLine;
    std::optional<QString> nextLine;
    std::optional<QString> problem;
    std::optional<QString> blocked;

    static ScheduleJob fromJson(const QJsonValue& json);
    friend bool operator==(const ScheduleJob&, const ScheduleJob&) = default;
};

// Every field takes part, in their order, as in their equality.
[[nodiscard]] size_t qHash(const HomeJobLive::Step::Diff& diff, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const HomeJobLive::Step& step, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const HomeJobLive::Proof& proof, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const HomeJobLive::Session& session, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const HomeJobLive::SubTask& task, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ScheduleJob& job, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const OpsTaskItem& item, size_t seed = 0) noexcept;

struct SchedulesView {
    QString state;
    std::optional<QList<Lenient<ScheduleJob>>> jobs;  // a routine that failed is an empty slot

    static SchedulesView fromJson(const QJsonValue& json);
};
