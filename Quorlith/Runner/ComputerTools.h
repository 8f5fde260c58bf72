#pragma once

#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/RunError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class JobControl;
namespace LoginShell {
struct Result;
class Failure;
}

// The parts of the computer tools' preparation and job run: where the script and a Node.js are, the
// command lines, the job document and the readers of what the script prints.
namespace ComputerAgent {

using StepSink = std::function<void(const CLIRun::Step&)>;

// The script, in one place only: "share/quorlith/computer/kov-agent.mjs" beside the running program's
// folder (the install puts it there, and the build puts it at the same place in the build tree).
// Never looked for further up: a folder above the program's may be one another user made. Nothing
// when it is not there.
[[nodiscard]] std::optional<QString> installedScriptPath();

// A Node.js 22 or newer: the tool folders, Volta, nvm's versions (in descending name order), the system
// folder, then the login shell's answer; nothing when none passes.
QCoro::Task<std::optional<QString>> findNode(bool unfenced = false);
// The fixed candidates and nvm's, in the order they are tried (the login shell's answer comes after).
[[nodiscard]] QStringList nodeCandidates(const QString& home);
// The major version of "node --version" output ("v22.1.0" → 22; the leading letter is dropped
// whatever it is); nothing when it does not read.
[[nodiscard]] std::optional<int> nodeMajor(const QString& versionOutput);

[[nodiscard]] QString nodeMissingSentence();
[[nodiscard]] QString didNotStartSentence();

// The "computer-launch" command line (the script first).
[[nodiscard]] QStringList launchArguments(const QString& script, const QString& provider, const QString& dir,
                                          const QString& cwd, const QString& mode, const QString& job, const QString& node);
// What a "computer-launch" run printed: ready with its launch (no files yet), or off with the reason.
[[nodiscard]] Prepared readLaunch(const QString& standardOutput);

// The preparation with a known Node.js and script.
QCoro::Task<Prepared> prepareWith(Context context, QString node, QString script, QString job, QString engine, QString folder, QString mode);

// Where a provider's key is used and the headers that go with it (never the key itself); nothing for
// a provider the computer tools cannot call.
struct Endpoint {
    QString url;
    QJsonObject headers;
};
[[nodiscard]] std::optional<Endpoint> providerEndpoint(const ProviderHosts& hosts, const QString& provider,
                                                      const QMap<QString, QString>& values);

// The job document of "computer-job" (UTF-8 JSON, no line break).
[[nodiscard]] QByteArray jobDocument(const QString& job, const QString& provider, const QString& model,
                                     const QMap<QString, QString>& values, const QString& mode, const QString& prompt,
                                     const QString& dir, const QByteArray& answerKey, const Endpoint& endpoint);

// The job's result from an ended run; throws RunError when the run gave no result record.
[[nodiscard]] JobResult readJobAnswer(const LoginShell::Result& result, const QString& model);
// The RunError of a run the process runner ended (timeout, stop); nothing for a failure to pass on.
[[nodiscard]] std::optional<RunError> runFailure(const LoginShell::Failure& failure, double limit);
// The last plain line of standard error, else of standard output, cut to 400 characters.
[[nodiscard]] std::optional<QString> lastPlainLine(const QString& standardOutput, const QString& standardError);

// The job run with a known Node.js and script; steps go to `post`.
QCoro::Task<std::optional<JobResult>> runJobWith(Context context, QString node, QString script, ClaimedJob job, QString provider, QString model,
                                                 QMap<QString, QString> values, QString mode, QString prompt,
                                                 std::shared_ptr<JobControl> control, StepSink post);

// The notice step (97) of a job the computer tools could not take.
[[nodiscard]] CLIRun::Step noticeStep(const QString& text);

}
