#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

class ProcessGroup;

// The handle that ties a running job to its programs: it records who stopped the job (the first stopper
// only), tells the computer tools to stop through their stop file, and ends the whole process tree of
// the program running under it. Shared by the runner, the process runner and the stop paths; safe from
// any thread (no lock is held while signalling or writing the file).
class JobControl final {
public:
    enum class By { server, timeout, owner };

    // The grace period between the polite stop of a program's tree and the kill of what is left of it.
    static constexpr double standardKillGrace = 3.0;

    explicit JobControl(double limit, double killGrace = standardKillGrace) : limit_(limit), killGrace_(killGrace) {}

    // The job's time limit in seconds, fixed at creation.
    [[nodiscard]] double limit() const { return limit_; }
    // The grace period its programs get between the polite stop and the kill.
    [[nodiscard]] double killGrace() const { return killGrace_; }

    // Records the stop and ends the job's programs. A second stop does nothing more.
    void stop(By who);
    // Called once on the first stop, on the stopping thread, after the programs were told to end; set
    // after a stop, it is called at once. For the work of a job that runs no program (a request to a
    // provider or a local model server), so a stop reaches it too.
    void onStop(std::function<void()> hook);

    [[nodiscard]] std::optional<By> by() const;
    [[nodiscard]] bool done() const;
    [[nodiscard]] pid_t pid() const;
    [[nodiscard]] std::optional<QString> stopFile() const;
    void setStopFile(std::optional<QString> path);

    // The process runner registers each program it starts; gives the stop recorded before, in the same
    // critical section, so a stop can never fall between the start and the registration.
    std::optional<By> attach(std::shared_ptr<ProcessGroup> program);
    // The program last started has ended: a later stop records itself but signals nothing.
    void markDone();
    // The application is about to exit: stops the job (owner) and waits up to `graceSeconds` for its
    // tree to end before it kills what is left, so nothing of the job outlives the application.
    void endBeforeExit(double graceSeconds);

private:
    mutable QMutex lock_;
    pid_t pid_ = 0;
    std::shared_ptr<ProcessGroup> program_;
    std::optional<By> by_;
    bool done_ = false;
    const double limit_;
    const double killGrace_;
    std::optional<QString> stopFile_;
    std::function<void()> onStop_;
};

// Ends a program's whole tree: SIGTERM now to the group and its descendants, then, after the grace
// period in seconds, SIGKILL to whatever of it still runs. Returns at once.
void killProcessTree(std::shared_ptr<ProcessGroup> program, double grace = JobControl::standardKillGrace);

// Ends what a program's tree left running after the program itself exited (children still in its
// group, marked processes that left it): the same polite stop and kill as killProcessTree, started only
// when something of the tree still runs. Returns at once.
void endLeftovers(std::shared_ptr<ProcessGroup> program, double grace = JobControl::standardKillGrace);

// A service answer that asks for the job's stop: status 409 and a JSON object whose "stop" is true.
[[nodiscard]] bool isStopAnswer(int status, const std::optional<QByteArray>& body);
// A heartbeat answer whose "stopJobs" (an array of texts) holds the job's id exactly.
[[nodiscard]] bool isListedInStopJobs(const std::optional<QByteArray>& body, const QString& job);
