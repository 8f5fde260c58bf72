#pragma once

#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/ProviderHosts.h"
#include "Quorlith/Wire/RunnerRecords.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ComputerServes;
class ControlWatch;
class JobControl;
class LivePoster;

// The computer-control tools a job may use besides its AI: what the runner asks of them. The tools are
// a Node.js script beside the application (see ComputerTools.h); the event tail follows what they do
// (ComputerEventTail.h).

// The folder of one computer-control session; the tools watch its "STOP" file.
struct ComputerSessionFiles {
    QString dir;
    [[nodiscard]] QString stopFile() const { return dir + QStringLiteral("/STOP"); }
    // The job's safe name (ComputerFiles::folderName), the folder's own name: how the tools know the job.
    [[nodiscard]] QString name() const { return dir.section(QLatin1Char('/'), -1); }
};

namespace ComputerAgent {

// What the computer tools of one runner work with: the watch the owner's indicator follows, the table
// of the tools' processes, the script (nothing: this copy has none, and the tools are off) and the
// providers' hosts the tools call.
struct Context {
    QPointer<ControlWatch> watch;
    QPointer<ComputerServes> serves;
    std::optional<QString> script;
    ProviderHosts hosts;
    bool unfencedAllowed = false;  // Fence::Sight::unfencedAllowed
};

struct Prepared {
    bool ready = false;
    std::optional<CLIArgs::ComputerLaunch> launch;  // when ready
    std::optional<ComputerSessionFiles> files;      // when ready
    std::optional<QString> reason;                  // when off: the owner's sentence, if any
};

// Gets the computer tools ready for a command-line job; never fails.
QCoro::Task<Prepared> prepare(Context context, QString job, QString engine, QString folder, QString mode);

// Runs a provider-key job through the computer tools; nothing when they did not take it (the reason is
// then posted as a step of its own).
QCoro::Task<std::optional<JobResult>> runJob(Context context, ClaimedJob job, QString provider, QString model, QMap<QString, QString> fields,
                                             QString mode, QString prompt, std::shared_ptr<JobControl> control,
                                             LivePoster* poster);

// The sentence of a copy without the computer-tools script.
[[nodiscard]] QString missingToolsSentence();

}
