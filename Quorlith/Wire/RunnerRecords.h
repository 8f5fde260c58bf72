#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The records of the runner's own endpoints under "/api/home-base/" (machine token): what it decodes
// from the service (strictly: a required field missing, null or mistyped, or an optional field of
// another type, fails the whole record) and the bodies it sends.

namespace CLIArgs {

// How the service asks a tool to be started (the job input's "launch").
struct Launch {
    std::optional<QString> provider;  // the engine id these instructions are for; absent: any
    std::optional<QString> mode;      // "recon", "clearance", "command", "full_ops"
    QStringList modeArgs;
    QStringList effortArgs;
    std::optional<bool> readOnly;

    static Launch fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const Launch&, const Launch&) = default;
};

// What a read-only job may run.
struct ReadRule {
    std::optional<QStringList> args;
    std::optional<QStringList> allow;
    std::optional<QStringList> deny;

    static ReadRule fromJson(const QJsonValue& json);
    friend bool operator==(const ReadRule&, const ReadRule&) = default;
};

// A message the owner added after the job was queued.
struct FollowUp {
    std::optional<QString> at;
    QString text;

    static FollowUp fromJson(const QJsonValue& json);
    friend bool operator==(const FollowUp&, const FollowUp&) = default;
};

}

namespace LocalModels {

// A job's request to download a model (the input's "localPull").
struct Pull {
    std::optional<QString> provider;
    std::optional<QString> model;

    static Pull fromJson(const QJsonValue& json);
};

}

// The extra input of a claimed job.
struct RunnerInput {
    std::optional<QString> purpose;         // "sign-in" marks a sign-in job
    std::optional<QString> permissionMode;
    std::optional<QString> effort;
    std::optional<CLIArgs::Launch> launch;
    std::optional<bool> cleared;
    std::optional<QList<CLIArgs::FollowUp>> followUps;
    std::optional<QString> contextProfile;  // "chat" marks a quick chat
    std::optional<qint64> compactWindow;
    std::optional<LocalModels::Pull> localPull;

    static RunnerInput fromJson(const QJsonValue& json);
};

// One job for this computer.
struct ClaimedJob {
    QString id;
    QString kind;
    QString title;
    QString prompt;
    std::optional<QString> engine;  // the engine reference, "kind:name[@...]"
    std::optional<QString> model;
    std::optional<bool> tools;
    std::optional<QString> toolset;
    std::optional<qint64> timeoutMs;
    std::optional<CLIArgs::ReadRule> readRule;
    std::optional<QStringList> readAllow;
    std::optional<RunnerInput> input;

    static ClaimedJob fromJson(const QJsonValue& json);
    [[nodiscard]] bool isQuickChat() const;
};

// The answer of a claim.
struct ClaimAnswer {
    std::optional<ClaimedJob> job;
    std::optional<QList<ClaimedJob>> jobs;

    static ClaimAnswer fromJson(const QJsonValue& json);
    // The first of a non-empty "jobs", else "job".
    [[nodiscard]] std::optional<ClaimedJob> jobToRun() const;
};

// The answer of the model-key request. The values are secrets: they go only to the provider call.
struct KeyAnswer {
    QString provider;
    QMap<QString, QString> values;

    static KeyAnswer fromJson(const QJsonValue& json);
};

// The error body of a runner endpoint.
struct ServerWords {
    std::optional<QString> error;

    static ServerWords fromJson(const QJsonValue& json);
};

// Token and cost use of one job.
struct JobUsage {
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> cacheReadTokens;
    std::optional<qint64> cacheWriteTokens;
    std::optional<double> costUsd;
    std::optional<qint64> durationMs;

    // The fields that have a value; no keys when none has.
    [[nodiscard]] QJsonObject dictionary() const;
    friend bool operator==(const JobUsage&, const JobUsage&) = default;
};

// The end of one job, made by a run and posted by the runner.
struct JobResult {
    bool ok = false;
    std::optional<QString> output;
    std::optional<QString> error;
    std::optional<QString> model;
    std::optional<QString> log;
    std::optional<JobUsage> usage;
    std::optional<QString> reason;
    std::optional<QString> detail;
};

namespace CLIRun {

// One step of a job as the runner posts it. A step that changes is posted again under its number.
struct Step {
    int n = 0;
    QString text;
    QString kind;  // "read", "edit", "write", "bash", "search", "web", "task", "mcp", "other", "computer"
    std::optional<QString> tool;
    QString status;  // "running", "ok", "error", "done", "failed"
    std::optional<QString> input;
    std::optional<QString> output;
    QStringList files;
    std::optional<qint64> durationMs;
    std::optional<int> parent;
    friend bool operator==(const Step&, const Step&) = default;
};

}

// How a job's engine reference says to run it: a command-line tool by engine id, a provider's API by
// provider id, or a local model server by server id (the model then comes from the job).
struct EngineRoute {
    enum class Kind { cli, key, local };
    Kind kind = Kind::cli;
    QString name;
    friend bool operator==(const EngineRoute&, const EngineRoute&) = default;
};

// Reads "kind:name", anything from the first "@" on ignored; nothing when it is not of that form.
[[nodiscard]] std::optional<EngineRoute> parseEngine(const QString& reference);
// "Recon", "Clearance", "Full ops"; "Command" for any other text.
[[nodiscard]] QString modeDisplayName(const QString& mode);
// The application's version, "0" when it has none.
[[nodiscard]] QString appVersion();

// --- Bodies ------------------------------------------------------------------------------------------

// Texts cut by what a person counts (grapheme clusters): the first or the last `count` of them.
[[nodiscard]] QString graphemeHead(const QString& text, qsizetype count);
[[nodiscard]] QString graphemeTail(const QString& text, qsizetype count);

[[nodiscard]] QJsonObject renewBody(const QString& runner);
[[nodiscard]] QJsonObject partialBody(const QString& runner, const QString& text);
[[nodiscard]] QJsonObject stepBody(const QString& runner, const CLIRun::Step& step);
[[nodiscard]] QJsonObject noteBody(const QString& runner, const QString& text);
[[nodiscard]] QJsonObject claimBody(const QString& runner);
// The result: `durationMs` from the job's start, `timing` the job clock's record.
[[nodiscard]] QJsonObject resultBody(const QString& runner, const JobResult& result, qint64 durationMs,
                                     const QJsonObject& timing);
