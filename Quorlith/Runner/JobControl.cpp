#include "Quorlith/Runner/JobControl.h"

#include "Quorlith/Platform/ProcessGroup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>
#include <utility>

namespace {

// The stop word for the computer tools: the file is the user's alone, and a link planted in its place
// is never followed.
void writeStopFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    static const char word[] = "stop\n";
    qsizetype written = 0;
    while (written < qsizetype(sizeof word - 1)) {
        const ssize_t sent = ::write(fd, word + written, sizeof word - 1 - size_t(written));
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) break;
        written += sent;
    }
    ::close(fd);
}

}

void JobControl::stop(By who) {
    std::shared_ptr<ProcessGroup> program;
    std::optional<QString> file;
    bool done = false;
    std::function<void()> hook;
    {
        QMutexLocker locker(&lock_);
        if (by_) return;
        by_ = who;
        program = program_;
        file = stopFile_;
        done = done_;
        hook = std::exchange(onStop_, {});
    }
    if (file) writeStopFile(*file);
    if (program && !done) killProcessTree(program, killGrace_);
    if (hook) hook();
}

void JobControl::onStop(std::function<void()> hook) {
    {
        QMutexLocker locker(&lock_);
        if (!by_) {
            onStop_ = std::move(hook);
            return;
        }
    }
    if (hook) hook();
}

std::optional<JobControl::By> JobControl::by() const {
    QMutexLocker locker(&lock_);
    return by_;
}

bool JobControl::done() const {
    QMutexLocker locker(&lock_);
    return done_;
}

pid_t JobControl::pid() const {
    QMutexLocker locker(&lock_);
    return pid_;
}

std::optional<QString> JobControl::stopFile() const {
    QMutexLocker locker(&lock_);
    return stopFile_;
}

void JobControl::setStopFile(std::optional<QString> path) {
    QMutexLocker locker(&lock_);
    stopFile_ = std::move(path);
}

std::optional<JobControl::By> JobControl::attach(std::shared_ptr<ProcessGroup> program) {
    QMutexLocker locker(&lock_);
    pid_ = program ? program->pid() : 0;
    program_ = std::move(program);
    // `done` speaks of the program last started: a second program under the same job must still be
    // stoppable after the first one ended.
    done_ = false;
    return by_;
}

void JobControl::markDone() {
    QMutexLocker locker(&lock_);
    done_ = true;
}

void JobControl::endBeforeExit(double graceSeconds) {
    stop(By::owner);
    std::shared_ptr<ProcessGroup> program;
    {
        QMutexLocker locker(&lock_);
        program = program_;
    }
    if (!program) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(graceSeconds * 1000));
    while (program->treeAlive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (program->treeAlive()) program->signalTree(SIGKILL);
}

namespace {

// The second, hard pass of every tree kill: one thread that waits out each grace period and kills what
// is left of the tree. It is joined as the process ends (this object's destructor), and a kill still
// waiting then is done at once: nothing of a job outlives the application, and no thread runs past
// the end of main. A pending kill holds its group, so the leader stays unreaped (and its id unused)
// until the kill is done.
class GraceKills final {
public:
    using Clock = std::chrono::steady_clock;

    ~GraceKills() {
        {
            const std::lock_guard locker(lock_);
            ending_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void add(std::shared_ptr<ProcessGroup> program, Clock::time_point at) {
        std::unique_lock locker(lock_);
        if (ending_) {
            locker.unlock();
            if (program->treeAlive()) program->signalTree(SIGKILL);
            return;
        }
        pending_.push_back({std::move(program), at});
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

private:
    struct Pending {
        std::shared_ptr<ProcessGroup> program;
        Clock::time_point at;
    };

    void run() {
        pthread_setname_np(pthread_self(), "grace kills");
        std::unique_lock locker(lock_);
        while (!ending_) {
            if (pending_.empty()) {
                wake_.wait(locker);
                continue;
            }
            const auto next = std::min_element(pending_.begin(), pending_.end(),
                                               [](const Pending& a, const Pending& b) { return a.at < b.at; });
            if (const Clock::time_point at = next->at; Clock::now() < at) {
                // A copy: the wait may outlast the list's storage, which a new kill can move.
                wake_.wait_until(locker, at);
                continue;
            }
            const std::shared_ptr<ProcessGroup> program = std::move(next->program);
            pending_.erase(next);
            locker.unlock();
            if (program->treeAlive()) program->signalTree(SIGKILL);
            locker.lock();
        }
        const std::vector<Pending> rest = std::move(pending_);
        pending_.clear();
        locker.unlock();
        for (const Pending& pending : rest)
            if (pending.program->treeAlive()) pending.program->signalTree(SIGKILL);
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Pending> pending_;
    bool ending_ = false;
    std::thread worker_;
};

GraceKills& graceKills() {
    static GraceKills kills;
    return kills;
}

}

void killProcessTree(std::shared_ptr<ProcessGroup> program, double grace) {
    if (!program || program->pid() < 1) return;
    program->signalTree(SIGTERM);
    graceKills().add(std::move(program), GraceKills::Clock::now() + std::chrono::milliseconds(qint64(grace * 1000)));
}

void endLeftovers(std::shared_ptr<ProcessGroup> program, double grace) {
    if (!program || program->pid() < 1 || !program->treeAlive()) return;
    killProcessTree(std::move(program), grace);
}

bool isStopAnswer(int status, const std::optional<QByteArray>& body) {
    if (status != 409 || !body) return false;
    const QJsonDocument document = QJsonDocument::fromJson(*body);
    if (!document.isObject()) return false;
    const QJsonValue stop = document.object().value(QStringLiteral("stop"));
    return stop.isBool() && stop.toBool();
}

bool isListedInStopJobs(const std::optional<QByteArray>& body, const QString& job) {
    if (!body) return false;
    const QJsonDocument document = QJsonDocument::fromJson(*body);
    if (!document.isObject()) return false;
    const QJsonValue list = document.object().value(QStringLiteral("stopJobs"));
    if (!list.isArray()) return false;
    const QJsonArray ids = list.toArray();
    bool listed = false;
    for (const QJsonValue& id : ids) {
        if (!id.isString()) return false;  // an array of texts only
        if (id.toString() == job) listed = true;
    }
    return listed;
}
