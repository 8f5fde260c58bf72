#pragma once

#include "Quorlith/Runner/RunnerSpeed.h"
#include "Quorlith/Wire/RunnerRecords.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The reader of Claude Code's streamed JSON output: the answer text so far, one step per tool call with
// its result, the early events of the run, the permission hint of a shell command that waited on a
// protected folder, and the plan's rate limits. Lines come in one at a time on the run's reading
// thread; every change happens under the lock and the callbacks are called after it is released.
class StreamReader final {
public:
    using PartialHandler = std::function<void(const QString&)>;
    using StepHandler = std::function<void(const CLIRun::Step&)>;
    using EventHandler = std::function<void(RunnerSpeed::Event)>;

    StreamReader(PartialHandler onPartial, StepHandler onStep, EventHandler onEvent)
        : onPartial_(std::move(onPartial)), onStep_(std::move(onStep)), onEvent_(std::move(onEvent)) {}

    void read(const QString& line);

    // The limits report of the plan's rate limits, or nothing.
    [[nodiscard]] std::optional<QJsonObject> limits() const;
    [[nodiscard]] std::optional<QString> privacyFolder() const;
    [[nodiscard]] std::optional<QString> privacy() const;
    [[nodiscard]] std::optional<QJsonObject> rateLimit() const;
    // Whether any line was a JSON object (the tool spoke its streamed format).
    [[nodiscard]] bool sawObject() const;

private:
    using Clock = std::chrono::steady_clock;

    mutable QMutex lock_;
    QString soFar_;
    QHash<QString, CLIRun::Step> steps_;
    QHash<QString, Clock::time_point> started_;
    int next_ = 100;
    QHash<QString, int> taskOf_;
    std::optional<QJsonObject> rateLimit_;
    std::optional<QString> privacy_;
    std::optional<QString> privacyFolder_;
    bool sawObject_ = false;
    const PartialHandler onPartial_;
    const StepHandler onStep_;
    const EventHandler onEvent_;
};

// The kind word of a tool name ("read", "edit", "write", "bash", "search", "web", "task", "mcp", "other").
[[nodiscard]] QString toolKind(const QString& name);
struct ToolInput {
    std::optional<QString> summary;
    QStringList files;
};
[[nodiscard]] ToolInput toolInput(const QJsonObject& input);
[[nodiscard]] QString stepText(const QString& name, const std::optional<QString>& summary);
// The job's usage from a tool's final result object, or nothing when it names none.
[[nodiscard]] std::optional<JobUsage> usageFromResult(const QJsonObject& result);
