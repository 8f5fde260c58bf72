#include "Quorlith/Runner/LoginShell.h"

#include "Quorlith/Platform/FenceHomes.h"
#include "Quorlith/Platform/ProcessGroup.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/JobFolders.h"
#include "Quorlith/Runner/ReadingThread.h"
#include "Quorlith/Runner/RunError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LoginShell {

namespace {

constexpr qsizetype captureCap = 2000000;
// A line longer than this is not a line any reader here could use; it is dropped instead of growing
// the buffer without bound.
constexpr qsizetype lineCap = 16 * 1024 * 1024;
constexpr qsizetype chunkSize = 65536;
constexpr double dayInSeconds = 86400.0;

using Steady = std::chrono::steady_clock;

struct Outcome {
    enum class Kind { ended, timedOut, stopped, unreadable } kind = Kind::ended;
    Result result;
};

// Everything one run shares between its caller and its reading thread.
struct Run {
    std::shared_ptr<ProcessGroup> group;
    std::shared_ptr<JobControl> control;
    OutputBox out{captureCap};
    OutputBox err{captureCap};
    std::unique_ptr<LineSplitter> splitter;
    QByteArray input;
    bool hasInput = false;
    Steady::time_point deadline;
    Completion<Outcome> done;
};

QString decode(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

// Reads what the pipe holds now. Returns false at its end (or on an error that ends it).
bool drain(int fd, OutputBox& box, LineSplitter* splitter) {
    char buffer[chunkSize];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            const QByteArrayView chunk(buffer, qsizetype(got));
            box.append(chunk);
            if (splitter) splitter->feed(chunk);
            continue;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void readLoop(std::shared_ptr<Run> run) {
    // A write to a program that closed its input must give EPIPE here, not end the application.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    ProcessGroup& group = *run->group;
    bool outOpen = true;
    bool errOpen = true;
    bool timedOut = false;
    bool unreadable = false;
    qsizetype written = 0;
    if (!run->hasInput) group.closeInput();

    while (true) {
        if (!timedOut && Steady::now() >= run->deadline && !group.hasEnded()) {
            timedOut = true;
            killProcessTree(run->group, run->control ? run->control->killGrace() : JobControl::standardKillGrace);
        }
        pollfd fds[4];
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            fds[count] = pollfd{fd, events, 0};
            return count++;
        };
        const nfds_t outIndex = outOpen ? watch(group.outputFd(), POLLIN) : nfds_t(-1);
        const nfds_t errIndex = errOpen ? watch(group.errorFd(), POLLIN) : nfds_t(-1);
        const bool writing = group.inputFd() >= 0;
        const nfds_t inIndex = writing ? watch(group.inputFd(), POLLOUT) : nfds_t(-1);
        const nfds_t endIndex = group.endFd() >= 0 ? watch(group.endFd(), POLLIN) : nfds_t(-1);

        int waitMs = group.endFd() >= 0 ? 1000 : 50;
        if (!timedOut) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(run->deadline - Steady::now()).count();
            waitMs = int(std::clamp<qint64>(left, 0, waitMs));
        }
        const int ready = ::poll(fds, count, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            // The program can no longer be watched: it is ended, never left to run on unread.
            unreadable = true;
            killProcessTree(run->group, run->control ? run->control->killGrace() : JobControl::standardKillGrace);
            break;
        }

        if (outOpen && outIndex != nfds_t(-1) && fds[outIndex].revents)
            outOpen = drain(group.outputFd(), run->out, run->splitter.get());
        if (errOpen && errIndex != nfds_t(-1) && fds[errIndex].revents)
            errOpen = drain(group.errorFd(), run->err, nullptr);
        if (writing && inIndex != nfds_t(-1) && fds[inIndex].revents) {
            while (written < run->input.size()) {
                const ssize_t sent = ::write(group.inputFd(), run->input.constData() + written,
                                             size_t(std::min<qsizetype>(run->input.size() - written, chunkSize)));
                if (sent > 0) {
                    written += sent;
                    continue;
                }
                if (sent < 0 && errno == EINTR) continue;
                if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                written = run->input.size();  // the program closed its input: the rest is dropped
            }
            if (written >= run->input.size()) group.closeInput();
        }
        const bool ended = endIndex != nfds_t(-1) ? (fds[endIndex].revents != 0 && group.hasEnded()) : group.hasEnded();
        if (ended) break;
    }

    // Whatever the program wrote before it ended is in the pipes now; a grandchild that still holds them
    // open is not waited for. Those last lines reach the caller too, an unterminated last one included.
    group.closeInput();
    if (outOpen) drain(group.outputFd(), run->out, run->splitter.get());
    if (errOpen) drain(group.errorFd(), run->err, nullptr);
    if (run->splitter) run->splitter->finish();

    // A job leaves nothing behind: whatever its tool started and did not end (a sleeper still in the
    // group, a daemon that left it) is ended now, as a stop would end it.
    if (run->control) endLeftovers(run->group, run->control->killGrace());

    Outcome outcome;
    if (run->control) run->control->markDone();
    if (unreadable) outcome.kind = Outcome::Kind::unreadable;
    else if (timedOut) outcome.kind = Outcome::Kind::timedOut;
    else if (run->control && run->control->by()) outcome.kind = Outcome::Kind::stopped;
    outcome.result.status = group.endStatus().value_or(-1);
    outcome.result.standardOutput = decode(run->out.bytes());
    outcome.result.standardError = decode(run->err.bytes());
    outcome.result.outputCut = run->out.cut();
    outcome.result.errorCut = run->err.cut();
    run->done.complete(std::move(outcome));
}

}

QString Failure::text() const {
    switch (kind_) {
    case Kind::notStarted: return launchError_.isEmpty() ? QStringLiteral("The program could not start.") : launchError_;
    case Kind::timedOut: return QStringLiteral("The program ran past its time limit.");
    case Kind::stopped: return QStringLiteral("The program was stopped.");
    }
    return {};
}

void OutputBox::append(QByteArrayView chunk) {
    QMutexLocker locker(&lock_);
    while (!chunk.isEmpty()) {
        if (blocks_.empty() || blocks_.back().size() == blockSize) {
            blocks_.emplace_back();
            blocks_.back().reserve(blockSize);
        }
        QByteArray& block = blocks_.back();
        const qsizetype take = std::min(chunk.size(), blockSize - block.size());
        block.append(chunk.first(take));
        size_ += take;
        chunk = chunk.sliced(take);
    }
    while (blocks_.size() > 1 && size_ - blocks_.front().size() >= cap_) {
        size_ -= blocks_.front().size();
        blocks_.pop_front();
        cut_ = true;
    }
}

QByteArray OutputBox::bytes() const {
    QMutexLocker locker(&lock_);
    qsizetype skip = std::max<qsizetype>(0, size_ - cap_);
    QByteArray tail;
    tail.reserve(size_ - skip);
    for (const QByteArray& block : blocks_) {
        if (skip >= block.size()) {
            skip -= block.size();
            continue;
        }
        tail.append(QByteArrayView(block).sliced(skip));
        skip = 0;
    }
    if (!cut_ && size_ <= cap_) return tail;
    // Never start in the middle of a character.
    qsizetype lead = 0;
    while (lead < tail.size() && lead < 4 && (quint8(tail.at(lead)) & 0xC0) == 0x80) ++lead;
    return lead ? tail.sliced(lead) : tail;
}

bool OutputBox::cut() const {
    QMutexLocker locker(&lock_);
    return cut_ || size_ > cap_;
}

void LineSplitter::feed(QByteArrayView chunk) {
    if (!onLine_ || chunk.isEmpty()) return;
    QList<QString> lines;
    {
        QMutexLocker locker(&lock_);
        qsizetype start = 0;
        while (true) {
            const qsizetype feed = chunk.indexOf('\n', start);
            if (feed < 0) break;
            if (skipping_) skipping_ = false;
            else {
                buffer_.append(chunk.constData() + start, feed - start);
                if (!buffer_.isEmpty()) lines.append(QString::fromUtf8(buffer_));
            }
            buffer_.clear();
            start = feed + 1;
        }
        if (!skipping_) buffer_.append(chunk.constData() + start, chunk.size() - start);
        if (buffer_.size() > lineCap) {
            buffer_.clear();
            skipping_ = true;
        }
    }
    for (const QString& line : std::as_const(lines)) onLine_(line);
}

void LineSplitter::finish() {
    if (!onLine_) return;
    QString last;
    {
        QMutexLocker locker(&lock_);
        if (!skipping_ && !buffer_.isEmpty()) last = QString::fromUtf8(buffer_);
        buffer_.clear();
        skipping_ = false;
    }
    if (!last.isEmpty()) onLine_(last);
}

QStringList toolSearchPath() {
    const QString home = QDir::homePath();
    return {home + QStringLiteral("/.local/bin"), QStringLiteral("/home/linuxbrew/.linuxbrew/bin"),
            QStringLiteral("/usr/local/bin"), home + QStringLiteral("/.npm-global/bin")};
}

QStringList systemFolders() {
    return {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
}

QMap<QString, QString> environment(const QMap<QString, QString>& env, const QString& engine) {
    QMap<QString, QString> made;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        if (Fence::passes(key, true, engine)) made.insert(key, Fence::passedValue(key, system.value(key)));
    QString path = (toolSearchPath() + systemFolders()).join(QLatin1Char(':'));
    // An empty inherited PATH adds nothing: an empty entry would mean the working folder.
    const QString inherited = made.value(QStringLiteral("PATH"));
    if (!inherited.isEmpty()) path += QLatin1Char(':') + inherited;
    made.insert(QStringLiteral("PATH"), path);
    made.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    made.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    for (auto it = env.begin(); it != env.end(); ++it) made.insert(it.key(), it.value());
    return made;
}

std::optional<ProcessGroup::Launch> fenced(ProcessGroup::Launch launch, Fence::Sight sight) {
    const QStringList roots = JobFolders::roots();
    if (launch.workingDirectory) {
        const QString folder = QDir::cleanPath(*launch.workingDirectory);
        const bool own = std::any_of(roots.begin(), roots.end(), [&folder](const QString& root) {
            return folder.startsWith(QDir::cleanPath(root) + QLatin1Char('/'));
        });
        if (own) sight.kept.prepend(folder);
        else sight.lent.prepend(folder);
    }
    // The folders a run shares with the application are kept. The runs' configuration and tool homes
    // lie apart, hidden: each run is lent its own (by its caller and by the fence), never another's.
    for (const QString& folder : JobFolders::shared()) sight.kept << folder;
    sight.hidden << roots;
    return Fence::prepare(std::move(launch), sight);
}

QCoro::Task<Result> run(QString executable, QStringList arguments, std::optional<QString> input, std::optional<QString> cwd,
                        double timeout, QMap<QString, QString> env, std::shared_ptr<JobControl> control,
                        LineHandler onLine, Fence::Sight sight) {
    // Inside the fence the program is started by the fence: a program that cannot start is told apart
    // here, as the system would have refused it.
    const QByteArray path = QFile::encodeName(executable);
    if (::access(path.constData(), X_OK) != 0) throw Failure(Failure::Kind::notStarted, QString::fromLocal8Bit(std::strerror(errno)));
    if (QFileInfo(executable).isDir()) throw Failure(Failure::Kind::notStarted, QString::fromLocal8Bit(std::strerror(EACCES)));
    // The tools' state of this run only: homes of its own with a copy of the sign-in, of which only the
    // refreshed sign-in files are kept when it ends.
    const auto homes = std::make_shared<Fence::ToolHomes>(sight.engine);
    if (!homes->made())
        throw Failure(Failure::Kind::notStarted,
                      QStringLiteral("This Mac could not make a private folder for the program's settings, so it did not start it."));
    QMap<QString, QString> withHomes = homes->environment();
    for (auto it = env.begin(); it != env.end(); ++it) withHomes.insert(it.key(), it.value());
    sight.homes = homes->standIns();
    ProcessGroup::Launch launch;
    launch.program = executable;
    launch.arguments = arguments;
    launch.environment = environment(withHomes, sight.engine);
    launch.workingDirectory = cwd;
    launch.withInput = input.has_value();
    const std::optional<ProcessGroup::Launch> inFence = fenced(std::move(launch), std::move(sight));
    if (!inFence) throw Failure(Failure::Kind::notStarted, Fence::unavailableSentence());
    QString launchError;
    std::shared_ptr<ProcessGroup> group = ProcessGroup::start(*inFence, &launchError);
    if (!group) throw Failure(Failure::Kind::notStarted, launchError);

    auto shared = std::make_shared<Run>();
    shared->group = group;
    shared->control = control;
    if (onLine) shared->splitter = std::make_unique<LineSplitter>(std::move(onLine));
    shared->hasInput = input.has_value();
    if (input) shared->input = input->toUtf8();
    const double limit = std::isfinite(timeout) ? std::clamp(timeout, 0.0, dayInSeconds) : dayInSeconds;
    shared->deadline = Steady::now() + std::chrono::milliseconds(qint64(limit * 1000.0));

    // Registering and reading an earlier stop happen in one critical section of the control.
    if (control && control->attach(group)) killProcessTree(group, control->killGrace());

    // The output is read, split and handed over on a thread of this run's own, joined as soon as the
    // program has ended (the loop's last step is to report the end), so nothing of the run reads on
    // after it. Should the run go away first, the program's tree is ended so that the join ends.
    const auto reading = std::make_unique<ReadingThread>([group] { killProcessTree(group); });
    reading->begin([shared] { readLoop(shared); });
    const Outcome outcome = co_await shared->done;
    reading->join();
    homes->keepRefreshed();
    switch (outcome.kind) {
    case Outcome::Kind::timedOut: throw Failure(Failure::Kind::timedOut);
    case Outcome::Kind::stopped: throw Failure(Failure::Kind::stopped);
    case Outcome::Kind::unreadable:
        throw RunError(QStringLiteral("This Mac could not read what the program wrote, so it stopped the program."));
    case Outcome::Kind::ended: break;
    }
    co_return outcome.result;
}

}
