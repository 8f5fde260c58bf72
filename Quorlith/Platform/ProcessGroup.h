#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <optional>

// One outside program started in a session (and so a process group) of its own, the application being
// a child subreaper, so that a stop can end the program's whole tree, grandchildren whose parent has
// already gone included, and never a process that merely got a reused id. A process that left the group
// and lost its parent is still found: it was seen in the tree before, or it carries the run's mark
// ("QUORLITH_RUN" in its environment) and was orphaned to this application.
//
// The leader is not reaped before this object ends: while it stays a zombie its id (which is also the
// group's id) cannot be handed to another process, so signals to the group can never reach a stranger.
// Everything here is safe from any thread.
class ProcessGroup final {
public:
    struct Launch {
        QString program;                      // absolute path; started as it is, never through a shell
        QStringList arguments;
        QMap<QString, QString> environment;   // the whole environment of the program
        std::optional<QString> workingDirectory;
        bool withInput = false;               // a pipe on standard input, else the null device
        // The program is the fence around the real one (Fence.h): a polite stop goes to what runs inside
        // it, since the fence ends its whole namespace at once when it goes itself.
        bool fenced = false;
        // A compiled system-call filter the fence loads (Fence::socketFilter): handed to the program on
        // descriptor 3 when not empty.
        QByteArray filter;
    };

    // Starts the program; nothing and the system's description of the failure when it cannot start.
    [[nodiscard]] static std::shared_ptr<ProcessGroup> start(const Launch& launch, QString* failure);

    ~ProcessGroup();
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    // Read ends of standard output and standard error, the write end of standard input (-1 when none).
    // Non-blocking; owned here, the caller may close the input early with closeInput().
    [[nodiscard]] int outputFd() const { return out_; }
    [[nodiscard]] int errorFd() const { return err_; }
    [[nodiscard]] int inputFd() const { return in_; }
    void closeInput();
    // Readable once the leader has ended (-1 when this kernel has no process file descriptors; then
    // poll hasEnded()).
    [[nodiscard]] int endFd() const { return pidFd_; }

    // Whether the leader has ended, without reaping it.
    [[nodiscard]] bool hasEnded();
    // The leader's end: its exit code, or the number of the signal that ended it (nothing while running).
    [[nodiscard]] std::optional<int> endStatus();
    [[nodiscard]] bool endedBySignal();

    // Signals every process of the group and the leader's descendants that left it. Returns at once.
    void signalTree(int signal);
    // Whether any process of the tree is still running (zombies do not count).
    [[nodiscard]] bool treeAlive();

    // Makes the application a child subreaper (once; later calls do nothing).
    static void becomeSubreaper();
    // Reaps ended processes of groups this application started whose leader is gone, and every ended
    // process handed to this application as their subreaper (the grandchildren of detached starts:
    // xdg-open and the like). Cheap; called on every start and end of a program and on SIGCHLD.
    static void reapLingering();
    // Reaps the ended processes handed to this application that it did not start itself: those of
    // another session than its own, none of them a leader this application still holds.
    static void reapAdopted();
    // Ends (SIGKILL) every process that carries the run mark of an application that no longer runs:
    // what an earlier instance left behind when it was killed. Returns how many it ended.
    static int endOrphanedRuns();

private:
    // A process once seen in the tree, pinned by its start time so that a newer process under the same
    // id is never taken for it.
    struct Known {
        pid_t pid = 0;
        quint64 startTime = 0;
    };

    ProcessGroup() = default;
    bool peek();
    // The tree now: the group, the leader's descendants, the processes orphaned to this application that
    // carry the run's mark, and every process of the tree seen before that still runs.
    QList<Known> currentTree();

    QMutex knownLock_;     // guards known_
    QList<Known> known_;
    QByteArray mark_;      // the run's mark in its environment, inherited by what it starts
    bool fenced_ = false;

    mutable QMutex lock_;  // guards the end state below
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int in_ = -1;
    int pidFd_ = -1;
    bool ended_ = false;
    bool signalled_ = false;
    int status_ = 0;
};

// The descendants of a process as the process table shows them now, depth first, the root left out.
[[nodiscard]] QList<pid_t> descendantProcesses(pid_t root);

// An in-memory file holding `bytes`, read from its start, close-on-exec, at a descriptor of 10 or more (so
// that a spawn's copy to a low descriptor is a real copy); -1 on failure. The caller closes it.
[[nodiscard]] int memoryFileOf(const QByteArray& bytes);
