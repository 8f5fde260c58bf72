#pragma once

#include "Quorlith/Platform/Failure.h"
#include "Quorlith/Platform/Fence.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class JobControl;

// The one way the application starts an outside program and waits for it: the AI command-line tools
// of a job, the login shell that looks a command up, the sign-in checks and the small checks of this
// computer. Each program runs in a process group of its own; its output is read on a thread of the run
// (never the GUI thread), each finished line handed to the caller as it comes.
namespace LoginShell {

struct Result {
    int status = 0;          // exit code, or the signal number when a signal ended the program
    QString standardOutput;  // the collected output (its tail when it outgrew the capture)
    QString standardError;
    bool outputCut = false;  // earlier output was dropped to keep the capture within its cap
    bool errorCut = false;
};

class Failure final : public ::Failure {
public:
    enum class Kind { notStarted, timedOut, stopped };
    Failure(Kind kind, QString launchError = {}) : kind_(kind), launchError_(std::move(launchError)) {}
    [[nodiscard]] Kind kind() const { return kind_; }
    // The system's description of the launch error (notStarted only).
    [[nodiscard]] const QString& launchError() const { return launchError_; }
    [[nodiscard]] QString text() const override;

private:
    Kind kind_;
    QString launchError_;
};

// The captured bytes of one stream, kept within the cap: once the cap is passed the oldest bytes go,
// so the capture is always the tail of the output, and `cut` says that something was dropped.
// The bytes sit in blocks of a fixed size and the oldest block leaves whole once the newer ones hold
// the cap: a long stream holds the cap and one block, and nothing is copied while it streams.
class OutputBox final {
public:
    explicit OutputBox(qsizetype cap = 2000000) : cap_(cap) {}
    void append(QByteArrayView chunk);
    // The last `cap` bytes (or all of them), never starting in the middle of a UTF-8 character.
    [[nodiscard]] QByteArray bytes() const;
    [[nodiscard]] bool cut() const;

    static constexpr qsizetype blockSize = 65536;

private:
    mutable QMutex lock_;
    std::deque<QByteArray> blocks_;
    qsizetype size_ = 0;  // bytes in the blocks
    qsizetype cap_;
    bool cut_ = false;
};

// Splits standard output into lines: each line ended by a line feed is handed on (a carriage return
// before it stays), empty lines are skipped, and finish() hands on a last line without a line feed.
class LineSplitter final {
public:
    using Handler = std::function<void(const QString&)>;
    explicit LineSplitter(Handler onLine) : onLine_(std::move(onLine)) {}
    void feed(QByteArrayView chunk);
    void finish();

private:
    mutable QMutex lock_;
    QByteArray buffer_;
    bool skipping_ = false;  // inside a line longer than any line kept; dropped up to its end
    Handler onLine_;
};

using LineHandler = std::function<void(const QString&)>;

// Runs `executable` (an absolute path, never through a shell) in the fence (Fence.h) and waits for its
// end. `input` is written to its standard input (absent: the null device); `cwd` is its working folder;
// `env` is laid over the prepared environment; `timeout` (seconds, at most a day) ends its tree with
// `timedOut`; `control` lets a job stop it (`stopped`); `onLine` gets each standard-output line on the
// run's reading thread; `sight` adds to what every run sees (fenced()). The run's tools get homes of its
// own (Fence::ToolHomes), of which only refreshed sign-in files are kept. Throws Failure (`notStarted`
// with Fence::unavailableSentence() where no fence can be made and the sight does not allow running
// without one); a non-zero exit is a normal Result. Output that can no longer be read (a wait on the
// pipes that fails) ends the program's tree and the run fails with a RunError.
QCoro::Task<Result> run(QString executable, QStringList arguments, std::optional<QString> input, std::optional<QString> cwd,
                        double timeout, QMap<QString, QString> env, std::shared_ptr<JobControl> control,
                        LineHandler onLine, Fence::Sight sight = {});

// The launch in the fence as every run of a job has it: the folders a run shares with the application
// (JobFolders::shared) kept but for the runs' configuration in them, lent read-only; the jobs' working
// folders hidden, the working folder kept when it is a
// job's own (inside JobFolders::roots()) and lent read-only otherwise (a folder the caller grants
// writing is in `sight.kept`), and `sight` laid over that. Nothing when no fence can be made and the
// sight does not allow running without one.
[[nodiscard]] std::optional<ProcessGroup::Launch> fenced(ProcessGroup::Launch launch, Fence::Sight sight);

// The folders searched for command-line tools, in this order: the home folder's ".local/bin", the
// Linuxbrew "bin", "/usr/local/bin", the home folder's ".npm-global/bin".
[[nodiscard]] QStringList toolSearchPath();
// The system folders that follow them in PATH.
[[nodiscard]] QStringList systemFolders();
// The environment of every program: what of this process's own passes the fence's allow list for
// `engine` (Fence::passes, Fence::passedValue), PATH with the tool folders first, NO_COLOR=1, TERM=dumb,
// then the caller's pairs over it.
[[nodiscard]] QMap<QString, QString> environment(const QMap<QString, QString>& env, const QString& engine = {});

}
