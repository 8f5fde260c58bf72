#pragma once

#include "Quorlith/Runner/JobFolders.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Runner/RunnerNet.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <QThread>

#include <atomic>
#include <csignal>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// A clock the test moves by hand: sleeps end only when advance() passes their end (or their
// cancellation fires). advance() is safe from any thread, so a scripted server route can move time too.
class ManualClock final : public RunnerClock {
public:
    qint64 nowMs() const override { return now_.load(); }

    QCoro::Task<> sleep(double seconds, CancelToken cancel) override {
        if (isCancelled(cancel)) co_return;
        Completion<bool> done;
        {
            QMutexLocker locker(&lock_);
            requested_.append(seconds);
            sleeps_.push_back({now_.load() + qint64(seconds * 1000.0 + 0.5), done});
        }
        if (cancel) QObject::connect(cancel.get(), &Cancellation::cancelled, cancel.get(), [done] { done.complete(false); });
        co_await done;
    }

    void advance(qint64 ms) {
        std::vector<Completion<bool>> due;
        {
            QMutexLocker locker(&lock_);
            now_ += ms;
            for (auto it = sleeps_.begin(); it != sleeps_.end();) {
                if (it->end <= now_.load()) {
                    due.push_back(it->done);
                    it = sleeps_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto& done : due) done.complete(true);
    }

    // Seconds of every sleep asked for so far, in order.
    QList<double> requested() const {
        QMutexLocker locker(&lock_);
        return requested_;
    }
    void clearRequested() {
        QMutexLocker locker(&lock_);
        requested_.clear();
    }
    // Sleeps not yet over (cancelled ones included until their end passes).
    int waiting() const {
        QMutexLocker locker(&lock_);
        int open = 0;
        for (const auto& sleep : sleeps_)
            if (!sleep.done.isComplete()) ++open;
        return open;
    }

private:
    struct Sleep {
        qint64 end;
        Completion<bool> done;
    };
    mutable QMutex lock_;
    std::atomic<qint64> now_{1000000};
    QList<double> requested_;
    std::vector<Sleep> sleeps_;
};

namespace RunnerTest {

// Whether everything queued has run and no request is under way: the point after which a post that
// was wrongly started would already be in the service's log. Used in place of a fixed wait where a
// test shows that something does NOT go out.
inline bool settled(const QNetworkAccessManager& network) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return network.findChildren<QNetworkReply*>().isEmpty();
}

// The runner's network for a test: the test's own manager, no local model server answering (nothing
// listens on their ports) and the providers' built-in hosts.
inline RunnerNet quietNet(QNetworkAccessManager& network) {
    RunnerNet net{&network};
    net.ports = LocalModels::Ports{closedPort(), closedPort()};
    return net;
}

// Where a stand-in tool writes what the test reads afterwards. Inside the fence the home folder is
// hidden and the tools' state is the run's own; what every fence keeps writable is the folder the runs
// share with the application ("jobs" in the private folder). Each job's start empties it: what a test
// reads is what the last job's tools wrote.
inline QString records() {
    const QString folder = JobFolders::shared().first() + QStringLiteral("/test-records");
    QDir().mkpath(folder);
    return folder;
}
inline QString record(const QString& name) { return records() + QLatin1Char('/') + name; }

// Writes an executable script (a stand-in AI command-line tool) and returns its path. "$RECORDS" in the
// body is the records() folder.
inline QString writeScript(const QString& path, const QString& body) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Each job's start empties the shared folders, so the records folder is made again as the tool starts.
    file.write("#!/bin/sh\nmkdir -p '" + records().toUtf8() + "' 2>/dev/null\n" +
               QString(body).replace(QStringLiteral("$RECORDS"), records()).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A tool in the home folder's ".local/bin", the first tool folder.
inline QString writeTool(const QString& command, const QString& body) {
    return writeScript(QDir::homePath() + QStringLiteral("/.local/bin/") + command, body);
}

// A login shell that knows no commands, so a search never reaches the real machine's tools.
inline void useQuietShell() {
    const QString shell = writeScript(QDir::homePath() + QStringLiteral("/bin/quiet-shell"), QStringLiteral("exit 0\n"));
    qputenv("SHELL", shell.toUtf8());
}

inline QString home(const QString& name) { return QDir::homePath() + QLatin1Char('/') + name; }

inline QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The fields of a process's stat line from its state (field 3) on, after the command's name (which
// may hold spaces and parentheses); empty when there is no such process.
inline QList<QByteArray> statFields(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return {};
    return text.mid(close + 2).split(' ');
}

// The start time of a process (clock ticks after boot, field 22 of its stat line), -1 when there is none.
inline qint64 startTimeOf(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 19 ? fields.at(19).toLongLong() : -1;
}

// What a shell's `read` of its own stat line takes after the id, so that `$st` holds the start time
// (the command's name of the shells and tools these scripts run has no space in it).
inline QString statFieldsToStart() { return QStringLiteral("_c _s _pp _pg _se _tt _tp _fl _mi _cm _ma _cx _ut _stt _cu _cs _pr _ni _nt _ir st _"); }

// Whether a process still runs (a zombie waiting to be reaped has ended).
inline bool processRuns(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    if (fields.isEmpty() || fields.first().isEmpty()) return false;
    const char state = fields.first().at(0);
    return state != 'Z' && state != 'X';
}

// The id, in this computer's process table, of the process whose record (recordSelf, startRecorded) is
// in the file: inside the fence a process sees only its own PID namespace, so it records its id there,
// the namespace's name and its start time; the process with all three is looked up here. The start
// time matters: a namespace's name is reused as soon as it ends and its first ids are alike in every
// namespace, so once the recorded process is gone another job's could match the id and the name (and
// on a busy machine a process id is soon reused too). 0 when nothing is recorded; when the recorded
// process no longer runs, an id no process can have (so it counts as recorded, not running).
inline qint64 pidIn(const QString& name) {
    const QStringList parts = readText(record(name)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return 0;
    const qint64 inner = parts.first().toLongLong();
    if (parts.size() < 3) return inner;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || QFile::symLinkTarget(proc.filePath(entry + QStringLiteral("/ns/pid"))).section(QLatin1Char('/'), -1) != parts.at(1))
            continue;
        if (startTimeOf(pid) != parts.at(2).toLongLong()) continue;
        QFile status(proc.filePath(entry + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("NSpid:") && line.simplified().split(' ').last().toLongLong() == inner) return pid;
    }
    return std::numeric_limits<qint32>::max();
}

// Shell lines that write the script's own id and PID namespace into the file in records(), for pidIn.
inline QString recordSelf(const QString& file) {
    return QStringLiteral("read -r me %2 < /proc/self/stat; echo \"$me $(readlink /proc/self/ns/pid) $st\" > \"$RECORDS/%1\"\n")
        .arg(file, statFieldsToStart());
}

// Shell lines that start `command` (run with exec, redirections included) in the background and write
// its real id into the file, waiting until it is there.
inline QString startRecorded(const QString& command, const QString& file) {
    return QStringLiteral("(read -r p %3 < /proc/self/stat; echo \"$p $(readlink /proc/self/ns/pid) $st\" > \"$RECORDS/%2.part\"; mv \"$RECORDS/%2.part\" \"$RECORDS/%2\"; exec %1) &\n"
                          "while [ ! -s \"$RECORDS/%2\" ]; do sleep 0.01; done\n")
        .arg(command, file, statFieldsToStart());
}

// A script body that ignores SIGTERM, starts a grandchild that ignores it too and one that leaves the
// process group, writes their ids, then waits (forever, for a stop).
inline QString stubbornTreeScript() {
    return QStringLiteral("trap '' TERM\n") + startRecorded(QStringLiteral("sleep 1000"), QStringLiteral("grandchild.pid")) +
           startRecorded(QStringLiteral("setsid sleep 1001"), QStringLiteral("escaped.pid")) + recordSelf(QStringLiteral("child.pid")) +
           QStringLiteral("echo started\n"
                          "while :; do sleep 1; done\n");
}

// The same tree whose programs end on the polite stop: for tests of what happens around a stop (its
// report, the session's end) rather than of the kill, so the runner's bounded waits are not raced by the
// kill grace on a loaded machine.
inline QString politeTreeScript() { return stubbornTreeScript().remove(QStringLiteral("trap '' TERM\n")); }

inline QJsonObject jsonOf(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

}

// What a runner's owner hands it, made fresh under each test's home: its own preferences file, control
// watch, network (no local model server answering) and result folder, and a short kill grace so a
// stubborn job's tree ends quickly. Make it after the test's home is set.
struct RunnerWorld {
    RunnerClock& clock;
    Preferences preferences{QDir::homePath() + QStringLiteral("/runner-test-prefs.ini")};
    ControlWatch watch;
    QNetworkAccessManager network;
    RunnerNet net = RunnerTest::quietNet(network);
    QString outboxFolder = QDir::homePath() + QStringLiteral("/runner-outbox");
    double killGrace = 0.3;

    explicit RunnerWorld(RunnerClock& time) : clock(time) {}
    // Requests still under way end before the network goes: a reply deleted with its manager never
    // finishes, and the coroutine waiting on it would be left suspended.
    ~RunnerWorld() { (void)QTest::qWaitFor([this] { return settled(); }, QLTest::waitMs); }

    // Without the computer tools, or with the given script for them.
    [[nodiscard]] std::unique_ptr<MacRunner> makeRunner() {
        return std::make_unique<MacRunner>(MacRunner::Needs{clock, preferences, watch, std::nullopt, net, outboxFolder, killGrace});
    }
    [[nodiscard]] std::unique_ptr<MacRunner> makeRunner(const QString& script) {
        return std::make_unique<MacRunner>(MacRunner::Needs{clock, preferences, watch, script, net, outboxFolder, killGrace});
    }
    // No request of the runner is under way and everything queued has run.
    [[nodiscard]] bool settled() const { return RunnerTest::settled(network); }
    // Where a result made under the configuration waits while the service has not taken it.
    [[nodiscard]] QString unsentPath(const MacRunner::Config& config) const {
        return ResultOutbox(outboxFolder).pathFor(MacRunner::bindingOf(config));
    }
};

// The parts of a runner test, made fresh for each test function: the service with the runner's
// standing routes answered (heartbeat, local model reports, an empty claim), a manual clock, the
// owner's world and a runner that records its phases. Test classes take it as a base and call
// setUp() in init() and tearDown() in cleanup().
struct RunnerRig {
    std::unique_ptr<FakeService> service;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<RunnerWorld> world;
    std::unique_ptr<MacRunner> runner;
    QList<MacRunner::Phase> phases;

    void setUp() {
        resetTestEnvironment();
        RunnerTest::useQuietShell();
        service = std::make_unique<FakeService>();
        service->on("POST", QStringLiteral("/api/home-base/heartbeat"), FakeService::Response::json(R"({"ok":true,"stopJobs":[]})"));
        service->on("POST", QStringLiteral("/api/home-base/local-models"), FakeService::Response::json(R"({"ok":true})"));
        service->on("POST", QStringLiteral("/api/home-base/jobs/claim"), FakeService::Response::json(R"({"jobs":[]})"));
        clock = std::make_unique<ManualClock>();
        world = std::make_unique<RunnerWorld>(*clock);
        phases.clear();
        remakeRunner();
    }
    void tearDown() {
        runner->stop();
        runner.reset();
        service.reset();
    }
    // A runner made anew over the world as the test has now set it (the old one stopped).
    void remakeRunner(std::optional<QString> script = std::nullopt) {
        if (runner) runner->stop();
        runner = script ? world->makeRunner(*script) : world->makeRunner();
        runner->setOnPhase([this](const MacRunner::Phase& phase) { phases << phase; });
    }
};
