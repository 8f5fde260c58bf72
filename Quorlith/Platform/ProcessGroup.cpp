#include "Quorlith/Platform/ProcessGroup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

int pidfdOpen(pid_t pid) {
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSignal(int fd, int signal) {
    return int(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// One row of the process table.
struct ProcEntry {
    pid_t pid = 0;
    pid_t ppid = 0;
    pid_t pgrp = 0;
    char state = '?';
    quint64 startTime = 0;
};

// Reads /proc/<pid>/stat. The command name may hold spaces and parentheses: the fields start after the
// last ")".
std::optional<ProcEntry> readEntry(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = file.read(4096);
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime cstime
    // priority nice threads itrealvalue starttime
    if (fields.size() < 20) return std::nullopt;
    ProcEntry entry;
    entry.pid = pid;
    entry.state = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
    entry.ppid = fields.at(1).toInt();
    entry.pgrp = fields.at(2).toInt();
    entry.startTime = fields.at(19).toULongLong();
    return entry;
}

QList<ProcEntry> processTable() {
    QList<ProcEntry> table;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool number = false;
        const pid_t pid = name.toInt(&number);
        if (!number || pid <= 0) continue;
        if (const auto entry = readEntry(pid)) table.append(*entry);
    }
    return table;
}

QList<ProcEntry> descendantsIn(const QList<ProcEntry>& table, pid_t root) {
    QHash<pid_t, QList<ProcEntry>> children;
    for (const ProcEntry& entry : table) children[entry.ppid].append(entry);
    QList<ProcEntry> found;
    QSet<pid_t> seen{root};
    std::vector<pid_t> stack{root};
    while (!stack.empty()) {
        const pid_t parent = stack.back();
        stack.pop_back();
        for (const ProcEntry& child : children.value(parent)) {
            if (seen.contains(child.pid)) continue;
            seen.insert(child.pid);
            found.append(child);
            stack.push_back(child.pid);
        }
    }
    return found;
}

// Signals one process only when it is still the one the table showed: the pid file descriptor pins it,
// and the start time read after pinning proves it is not a newer process under the same id.
void signalExactly(pid_t pid, quint64 startTime, int signal) {
    const int fd = pidfdOpen(pid);
    if (fd < 0) return;
    const auto now = readEntry(pid);
    if (now && now->startTime == startTime) pidfdSignal(fd, signal);
    ::close(fd);
}

// Whether a process's environment holds the exact entry (only this user's processes can be read).
bool carriesMark(pid_t pid, const QByteArray& mark) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (mark.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray environment = file.read(1 << 20);
    for (const QByteArray& entry : environment.split('\0'))
        if (entry == mark) return true;
    return false;
}

std::atomic<quint64> runCounter{0};

// The start time of this process, so that a mark names its owner exactly even after its id is reused.
quint64 ownStartTime() {
    static const quint64 start = [] {
        const auto self = readEntry(::getpid());
        return self ? self->startTime : quint64(0);
    }();
    return start;
}

// The leaders this application still holds (unreaped until their group object ends): the reaping of
// adopted processes never takes one of them. Guarded by its lock, which is also held from a spawn to
// the leader's entry, so a leader that ends at once is never taken for an adopted process.
std::mutex leadersLock;
QSet<pid_t>& heldLeaders() {
    static auto* leaders = new QSet<pid_t>;
    return *leaders;
}

pid_t sessionOf(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = file.read(4096);
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 3 ? pid_t(fields.at(3).toInt()) : pid_t(-1);
}

// The direct children of this process, from every thread's list (the kernel keeps them per thread).
QList<pid_t> ownChildren() {
    QList<pid_t> children;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile file(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& word : file.readAll().split(' ')) {
            bool number = false;
            const pid_t pid = word.trimmed().toInt(&number);
            if (number && pid > 0 && !children.contains(pid)) children << pid;
        }
    }
    return children;
}

// The owner of a mark ("<pid>-<n>" or "<pid>-<n>-<start time>") and its start time (0: not given).
std::optional<std::pair<pid_t, quint64>> markOwner(const QByteArray& value) {
    const QList<QByteArray> parts = value.split('-');
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    bool number = false;
    const pid_t pid = parts.at(0).toInt(&number);
    if (!number || pid <= 0) return std::nullopt;
    const quint64 start = parts.size() == 3 ? parts.at(2).toULongLong() : 0;
    return std::make_pair(pid, start);
}

std::optional<QByteArray> markIn(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray environment = file.read(1 << 20);
    static const QByteArray prefix = "QUORLITH_RUN=";
    for (const QByteArray& entry : environment.split('\0'))
        if (entry.startsWith(prefix)) return entry.mid(prefix.size());
    return std::nullopt;
}

std::mutex lingeringLock;
// Never destroyed: a job's last kill may still end its group (and record it here) while the process
// exits, from an exit handler that may run after this static's would have.
QSet<pid_t>& lingeringGroups() {
    static auto* groups = new QSet<pid_t>;
    return *groups;
}

}

std::shared_ptr<ProcessGroup> ProcessGroup::start(const Launch& launch, QString* failure) {
    becomeSubreaper();
    reapLingering();

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    const auto fail = [&](int error) {
        for (int* pipe : {outPipe, errPipe, inPipe}) {
            closeFd(pipe[0]);
            closeFd(pipe[1]);
        }
        if (failure) *failure = QString::fromLocal8Bit(std::strerror(error));
        return nullptr;
    };
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return fail(errno);
    if (launch.withInput && ::pipe2(inPipe, O_CLOEXEC) != 0) return fail(errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (launch.withInput) posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The fence's filter, read by the fence from descriptor 3.
    int filterFile = launch.filter.isEmpty() ? -1 : memoryFileOf(launch.filter);
    if (!launch.filter.isEmpty() && filterFile < 0) {
        posix_spawn_file_actions_destroy(&actions);
        return fail(errno ? errno : EIO);
    }
    if (filterFile >= 0) posix_spawn_file_actions_adddup2(&actions, filterFile, 3);
    const int firstClosed = filterFile >= 0 ? 4 : 3;
    // Nothing of this application's beyond the three streams (and the filter) reaches the program,
    // whatever a library opened without close-on-exec.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
#else
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        if (fd >= firstClosed && fd != filterFile) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
#endif
    QByteArray directory;
    if (launch.workingDirectory) {
        directory = QFile::encodeName(*launch.workingDirectory);
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    }

    // A session of its own (so a group of its own), every signal at its default and none blocked: an
    // ignored SIGPIPE or SIGTERM of this application must not carry over into the tool.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray program = QFile::encodeName(launch.program);
    std::vector<QByteArray> argumentBytes{program};
    for (const QString& argument : launch.arguments) argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes) argv.push_back(bytes.data());
    argv.push_back(nullptr);
    // The run's mark, which the program's descendants inherit: how an orphan of this run is told apart.
    // It names this application by its id and start time, so a later start can tell a leftover of an
    // application that is gone from the work of one that runs.
    const QByteArray mark = "QUORLITH_RUN=" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++runCounter) + '-' +
                            QByteArray::number(ownStartTime());
    std::vector<QByteArray> environmentBytes;
    for (auto it = launch.environment.begin(); it != launch.environment.end(); ++it)
        if (it.key() != QLatin1String("QUORLITH_RUN")) environmentBytes.push_back(it.key().toLocal8Bit() + '=' + it.value().toLocal8Bit());
    environmentBytes.push_back(mark);
    std::vector<char*> envp;
    for (QByteArray& bytes : environmentBytes) envp.push_back(bytes.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int spawned = 0;
    {
        std::lock_guard leaders(leadersLock);
        spawned = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), envp.data());
        if (spawned == 0) heldLeaders().insert(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeFd(filterFile);
    if (spawned != 0) return fail(spawned);

    std::shared_ptr<ProcessGroup> group(new ProcessGroup);
    group->pid_ = pid;
    group->mark_ = mark;
    group->fenced_ = launch.fenced;
    group->out_ = outPipe[0];
    group->err_ = errPipe[0];
    group->in_ = inPipe[1];
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    closeFd(inPipe[0]);
    for (int fd : {group->out_, group->err_, group->in_})
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The child is not reaped before this object ends, so its id cannot be reused in between.
    group->pidFd_ = pidfdOpen(pid);
    return group;
}

ProcessGroup::~ProcessGroup() {
    closeFd(out_);
    closeFd(err_);
    closeFd(in_);
    if (pid_ > 0) {
        if (!hasEnded()) {
            ::kill(-pid_, SIGKILL);
        }
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard leaders(leadersLock);
            heldLeaders().remove(pid_);
        }
        {
            std::lock_guard guard(lingeringLock);
            lingeringGroups().insert(pid_);
        }
        reapLingering();
    }
    closeFd(pidFd_);
}

void ProcessGroup::closeInput() {
    QMutexLocker locker(&lock_);
    closeFd(in_);
}

bool ProcessGroup::peek() {
    if (ended_) return true;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    if (info.si_pid != pid_) return false;
    ended_ = true;
    signalled_ = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    status_ = info.si_status;
    return true;
}

bool ProcessGroup::hasEnded() {
    QMutexLocker locker(&lock_);
    return peek();
}

std::optional<int> ProcessGroup::endStatus() {
    QMutexLocker locker(&lock_);
    if (!peek()) return std::nullopt;
    return status_;
}

bool ProcessGroup::endedBySignal() {
    QMutexLocker locker(&lock_);
    return peek() && signalled_;
}

QList<ProcessGroup::Known> ProcessGroup::currentTree() {
    const QList<ProcEntry> table = processTable();
    // Roots: the leader, and the processes orphaned to this application that carry this run's mark
    // (another run's orphans carry their own).
    const pid_t self = ::getpid();
    QList<ProcEntry> found = descendantsIn(table, pid_);
    for (const ProcEntry& entry : table)
        if (entry.pgrp == pid_ && entry.pid != pid_) found.append(entry);
    for (const ProcEntry& entry : table) {
        if (entry.ppid != self || entry.pid == pid_ || entry.state == 'Z' || !carriesMark(entry.pid, mark_)) continue;
        found.append(entry);
        found.append(descendantsIn(table, entry.pid));
    }
    QHash<pid_t, const ProcEntry*> rows;
    for (const ProcEntry& entry : table) rows.insert(entry.pid, &entry);

    QMutexLocker locker(&knownLock_);
    for (const ProcEntry& entry : std::as_const(found)) {
        const bool seen = std::any_of(known_.begin(), known_.end(), [&](const Known& known) {
            return known.pid == entry.pid && known.startTime == entry.startTime;
        });
        if (!seen) known_.append(Known{entry.pid, entry.startTime});
    }
    // What ran before and runs no more (or is another process now) is forgotten; an ended orphan of this
    // application is reaped here, since no group's reaping reaches it.
    QList<Known> running;
    for (const Known& known : std::as_const(known_)) {
        const ProcEntry* now = rows.value(known.pid);
        if (!now || now->startTime != known.startTime) continue;
        if (now->state == 'Z' || now->state == 'X') {
            if (now->ppid == self && now->pgrp != pid_) ::waitpid(known.pid, nullptr, WNOHANG);
            continue;
        }
        running.append(known);
    }
    known_ = running;
    return running;
}

void ProcessGroup::signalTree(int signal) {
    // Each process of the tree by its pinned id (those that left the group are reached only this way),
    // then the group as a whole. A fence that ended would take its namespace down at once, so only the
    // kill reaches it: a polite stop goes to the programs inside, and the fence ends after them.
    for (const Known& known : currentTree()) signalExactly(known.pid, known.startTime, signal);
    if (!fenced_ || signal == SIGKILL) ::kill(-pid_, signal);
}

bool ProcessGroup::treeAlive() {
    const QList<Known> tree = currentTree();
    if (!tree.isEmpty()) return true;
    const auto leader = readEntry(pid_);
    return leader && leader->state != 'Z' && leader->state != 'X';
}

void ProcessGroup::becomeSubreaper() {
    static std::once_flag once;
    std::call_once(once, [] { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); });
}

void ProcessGroup::reapLingering() {
    reapAdopted();
    std::lock_guard guard(lingeringLock);
    QSet<pid_t>& groups = lingeringGroups();
    for (auto it = groups.begin(); it != groups.end();) {
        bool gone = false;
        while (true) {
            siginfo_t info;
            std::memset(&info, 0, sizeof info);
            if (::waitid(P_PGID, id_t(*it), &info, WEXITED | WNOHANG) != 0) {
                gone = errno == ECHILD;
                break;
            }
            if (info.si_pid == 0) break;  // members left, none ended yet
        }
        it = gone ? groups.erase(it) : std::next(it);
    }
}

void ProcessGroup::reapAdopted() {
    const pid_t ownSession = ::getsid(0);
    std::lock_guard leaders(leadersLock);
    for (const pid_t child : ownChildren()) {
        if (heldLeaders().contains(child)) continue;
        const auto entry = readEntry(child);
        if (!entry || entry->state != 'Z') continue;
        // A child of this session may be one that Qt (or another library) started and will reap itself.
        if (sessionOf(child) == ownSession) continue;
        ::waitpid(child, nullptr, WNOHANG);
    }
}

int ProcessGroup::endOrphanedRuns() {
    const pid_t self = ::getpid();
    const QList<ProcEntry> table = processTable();
    QHash<pid_t, quint64> started;
    for (const ProcEntry& entry : table) started.insert(entry.pid, entry.startTime);
    int ended = 0;
    for (const ProcEntry& entry : table) {
        if (entry.pid == self || entry.state == 'Z' || entry.state == 'X') continue;
        const std::optional<QByteArray> mark = markIn(entry.pid);
        if (!mark) continue;
        const auto owner = markOwner(*mark);
        if (!owner || owner->first == self) continue;
        const auto running = started.constFind(owner->first);
        const bool ownerRuns = running != started.constEnd() && (owner->second == 0 || *running == owner->second);
        if (ownerRuns) continue;
        signalExactly(entry.pid, entry.startTime, SIGKILL);
        ++ended;
    }
    return ended;
}

QList<pid_t> descendantProcesses(pid_t root) {
    QList<pid_t> found;
    for (const ProcEntry& entry : descendantsIn(processTable(), root)) found.append(entry.pid);
    return found;
}

int memoryFileOf(const QByteArray& bytes) {
    const int made = ::memfd_create("quorlith-fence-filter", MFD_CLOEXEC);
    if (made < 0) return -1;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(made, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            ::close(made);
            return -1;
        }
        done += wrote;
    }
    ::lseek(made, 0, SEEK_SET);
    const int high = ::fcntl(made, F_DUPFD_CLOEXEC, 10);
    ::close(made);
    return high;
}

