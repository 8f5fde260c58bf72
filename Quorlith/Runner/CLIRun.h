#pragma once

#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/RunnerSpeed.h"
#include "Quorlith/Wire/RunnerRecords.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class JobControl;

// One job run through an AI command-line tool: its command line and environment, the process under the
// job's control, Claude Code's streamed output read as it comes, and, at the end, the tool's answer,
// usage or failure in the owner's words.
namespace CLIRun {

struct Options {
    bool quickChat = false;
    // The folders the run may write besides its own (a full job's granted folders); the rest it reads.
    QStringList writable;
    bool unfencedAllowed = false;  // Fence::Sight::unfencedAllowed
    std::optional<QString> effort;
    std::optional<qint64> compactWindow;
    // A job with computer control: what the tools' server that the AI tool starts needs, lent
    // read-only: the tools' job folder (the launch's files, the pipes to the tools' agent; the tool
    // writes no file there, so every event and question in it is the tools') and their script.
    QStringList computerLent;
};

// Makes the first-line event fire once per run.
class FirstLine final {
public:
    // True the first time only.
    bool take();

private:
    QMutex lock_;
    bool seen_ = false;
};

// The callbacks are called from the run's reading thread and must return at once.
struct Callbacks {
    std::function<void(const QString&)> onPartial;
    std::function<void(const Step&)> onStep;
    std::function<void(RunnerSpeed::Event)> onEvent;
    std::function<void(const QByteArray&)> onPlan;
};

// Runs the tool at `path` for the engine and gives the job's result; throws RunError with the owner's
// words, or the process runner's notStarted failure unchanged. `folder` is the working folder, `folders`
// the further folders the job may use.
QCoro::Task<JobResult> run(QString engine, QString path, QString prompt, std::optional<QString> model, Toolset toolset,
                           QString folder, QStringList folders, std::optional<CLIArgs::Launch> launch,
                           std::optional<CLIArgs::ReadRule> readRule, std::optional<QStringList> readAllow,
                           std::shared_ptr<JobControl> control, std::optional<CLIArgs::ComputerLaunch> computer,
                           Options options, Callbacks callbacks);

// Whether an answer holds tool-call markup the tool printed instead of calling its tools.
[[nodiscard]] bool hasToolCallMarkup(const QString& answer);
// Claude Code's result line (the JSON object it prints last; the line splitter and the capture keep it
// within their caps) read as the job's answer with its usage; nothing when the line is no JSON object.
// Throws RunError, with `log`, for an error result, a failed exit `status` or an answer of tool-call markup;
// `secrets` are masked out of the error's words.
[[nodiscard]] std::optional<JobResult> readClaudeResult(const QString& line, int status, const QString& log,
                                                        const std::optional<QString>& model, const QStringList& secrets);
// BASH_DEFAULT_TIMEOUT_MS and BASH_MAX_TIMEOUT_MS of a read-only job: a quarter of the time limit,
// kept between 20 and 120 seconds.
[[nodiscard]] qint64 readShellTimeoutMs(double limitSeconds);

}
