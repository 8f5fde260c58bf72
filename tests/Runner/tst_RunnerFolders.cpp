#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Platform/ProcessGroup.h"
#include "Quorlith/Runner/ComputerFiles.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/JobFolders.h"
#include "Quorlith/Runner/LegacyConnector.h"
#include "Quorlith/Runner/MacRunner.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sys/wait.h>

using RunnerTest::home;
using RunnerTest::processRuns;
using RunnerTest::readText;
using RunnerTest::writeTool;

namespace {

const QString claimPath = QStringLiteral("/api/home-base/jobs/claim");

int modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

// A process left running: `sleep` with the given run mark (none when empty).
qint64 startMarked(const QString& mark) {
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sleep"));
    process.setArguments({QStringLiteral("1000")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!mark.isEmpty()) environment.insert(QStringLiteral("QUORLITH_RUN"), mark);
    process.setProcessEnvironment(environment);
    // Not holding the test's output: a sleeper left by a failed case would keep the run's log open.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    return process.startDetached(&pid) ? pid : 0;
}

// Ends the sleepers of a case on every way out of it. Each is pinned as it starts: one the runner ended
// meanwhile has left its id free, and another process may have it by the end of the case.
class Sleepers {
public:
    Sleepers(std::initializer_list<qint64> pids) {
        for (const qint64 pid : pids) pinned_ << (pid > 0 ? int(::syscall(SYS_pidfd_open, pid_t(pid), 0)) : -1);
    }
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;
    ~Sleepers() {
        for (const int fd : pinned_) {
            if (fd < 0) continue;
            ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
            ::close(fd);
        }
    }

private:
    QList<int> pinned_;
};

// The id of a process that ran and has ended.
qint64 endedPid() {
    QProcess process;
    process.start(QStringLiteral("/bin/true"), {});
    if (!process.waitForStarted(5000)) return 0;
    const qint64 pid = process.processId();
    process.waitForFinished(5000);
    return pid;
}

QJsonObject codexJob(const QString& id) {
    return {{"id", id}, {"kind", "machine.task"}, {"title", "Tidy"}, {"prompt", "Tidy."}, {"engine", "cli:codex-cli"}};
}

}

class TestRunnerFolders : public QObject, RunnerRig {
    Q_OBJECT
private:
    MacRunner::Config config(const QString& account = QStringLiteral("ann@example.com")) const {
        MacRunner::Config made{service->base(), QStringLiteral("Studio"), QStringLiteral("qlm_t"), {}};
        made.account = account;
        return made;
    }

private Q_SLOTS:
    void init() {
        setUp();
        service->on("POST", QStringLiteral("/api/home-base/usage"), FakeService::Response::json("{}"));
    }
    void cleanup() { tearDown(); }

    // Each job's folder is its own and the owner's alone, whatever the umask, at every level.
    void eachJobHasAPrivateFolder() {
        const mode_t saved = ::umask(022);
        const std::optional<QString> first = JobFolders::workspace(QStringLiteral("job-1"));
        const std::optional<QString> second = JobFolders::workspace(QStringLiteral("job-2"));
        const std::optional<QString> chat = JobFolders::quickChat(QStringLiteral("job-3"));
        ::umask(saved);
        QVERIFY(first && second && chat);
        QCOMPARE(*first, home(QStringLiteral("quorlith-workspace/jobs/job-1")));
        QVERIFY(*first != *second);
        QCOMPARE(*chat, *PrivateFolder::root() + QStringLiteral("/chats/job-3/quorlith-chat"));
        const QStringList folders{home(QStringLiteral("quorlith-workspace")), home(QStringLiteral("quorlith-workspace/jobs")), *first,
                                  *second, *PrivateFolder::root() + QStringLiteral("/chats"), QFileInfo(*chat).path(), *chat};
        for (const QString& folder : folders)
            QVERIFY2(modeOf(folder) == 0700, qPrintable(folder));
        // A name that is not one: the job id's path-like parts never leave the jobs' folder.
        const std::optional<QString> odd = JobFolders::workspace(QStringLiteral("../../x"));
        QVERIFY(odd);
        QCOMPARE(QFileInfo(*odd).path(), home(QStringLiteral("quorlith-workspace/jobs")));
    }

    // A job granted no folder works in its own; another account's job finds nothing of it.
    void anAccountChangeEmptiesTheFolders() {
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n"
                                                          "pwd > \"$RECORDS/codex.pwd\"\necho kept > left.txt\ncat > /dev/null\necho hi\n"));
        service->on("POST", QStringLiteral("/api/home-base/jobs/job-a"), FakeService::Response::json(R"({"ok":true})"));
        service->on("POST", QStringLiteral("/api/home-base/jobs/job-b"), FakeService::Response::json(R"({"ok":true})"));
        QVERIFY(await(runner->runJob(ClaimedJob::fromJson(codexJob(QStringLiteral("job-a"))), config()), 60000).ok());
        const QString folder = home(QStringLiteral("quorlith-workspace/jobs/job-a"));
        QCOMPARE(readText(RunnerTest::record(QStringLiteral("codex.pwd"))), folder);
        QCOMPARE(modeOf(folder), 0700);
        QVERIFY(QFile::exists(folder + QStringLiteral("/left.txt")));
        // The owner's own files beside the jobs' folder are never touched.
        QFile own(home(QStringLiteral("quorlith-workspace/mine.txt")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();

        // What the run before shared with the application (its computer folder) is gone before the next job.
        const QString events = *PrivateFolder::root() + QStringLiteral("/computer/job-a/events.jsonl");
        QDir().mkpath(QFileInfo(events).path());
        QFile shared(events);
        QVERIFY(shared.open(QIODevice::WriteOnly));
        shared.close();
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n"
                                                          "if [ -e '%1' ]; then echo seen > \"$RECORDS/codex.events\"; fi\n"
                                                          "echo kept > left.txt\ncat > /dev/null\necho hi\n")
                                               .arg(events));
        QVERIFY(await(runner->runJob(ClaimedJob::fromJson(codexJob(QStringLiteral("job-b"))), config(QStringLiteral("bo@example.com"))), 60000)
                    .ok());
        QVERIFY(!QFile::exists(RunnerTest::record(QStringLiteral("codex.events"))));
        QVERIFY(!QFile::exists(events));
        QVERIFY(!QFile::exists(folder));
        QVERIFY(QFile::exists(home(QStringLiteral("quorlith-workspace/jobs/job-b/left.txt"))));
        QVERIFY(QFile::exists(home(QStringLiteral("quorlith-workspace/mine.txt"))));
    }

    // Emptying the folders removes a link planted among them, never what it points to: neither in the
    // runs' shared folders nor among the computer folders of earlier jobs.
    void cleanupNeverFollowsALink() {
        const QString outside = home(QStringLiteral("Documents/keep"));
        QVERIFY(QDir().mkpath(outside));
        QFile kept(outside + QStringLiteral("/report.txt"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        const QStringList shared = JobFolders::shared() << JobFolders::computerRoot().value_or(QString());
        for (const QString& folder : shared) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(outside, folder + QStringLiteral("/planted")));
        }
        JobFolders::endEarlierRuns();
        for (const QString& folder : shared) QVERIFY(!QFileInfo(folder + QStringLiteral("/planted")).isSymLink());
        QVERIFY(QFile::exists(outside + QStringLiteral("/report.txt")));

        const QString computer = *PrivateFolder::root() + QStringLiteral("/computer");
        QVERIFY(QFile::link(outside, computer + QStringLiteral("/other-job")));
        ControlWatch watch;
        QVERIFY(ComputerFiles::make(QStringLiteral("job-c"), watch.answerKeys()));
        QVERIFY(!QFileInfo(computer + QStringLiteral("/other-job")).isSymLink());
        QVERIFY(QFile::exists(outside + QStringLiteral("/report.txt")));
    }

    // What an application that is gone left running (its mark names an owner no longer there) ends
    // when the runner starts, before its first claim; the work of a running owner and unmarked
    // processes are left alone. The folders of earlier jobs go at the same time.
    void aStartEndsALeftover() {
        const qint64 gone = endedPid();
        QVERIFY(gone > 0);
        const qint64 unmarked = startMarked(QString());
        const qint64 leftover = startMarked(QStringLiteral("%1-4-99").arg(gone));
        const qint64 oldStyle = startMarked(QStringLiteral("%1-5").arg(gone));
        const qint64 owned = startMarked(QStringLiteral("%1-6").arg(unmarked));
        const Sleepers sleepers{unmarked, leftover, oldStyle, owned};
        QVERIFY(unmarked > 0 && leftover > 0 && oldStyle > 0 && owned > 0);
        const std::optional<QString> earlier = JobFolders::workspace(QStringLiteral("job-old"));
        QVERIFY(earlier);

        // What the first claim found, kept past this case: the runner claims on until it is torn down.
        struct AtClaim {
            std::atomic<bool> looked{false};
            std::atomic<bool> ran{true};
        };
        const auto atClaim = std::make_shared<AtClaim>();
        service->on("POST", claimPath, [atClaim, leftover, oldStyle](const FakeService::Request&) {
            if (!atClaim->looked.load()) {
                atClaim->ran = processRuns(leftover) || processRuns(oldStyle);
                atClaim->looked = true;
            }
            return FakeService::Response::json(R"({"jobs":[]})");
        });
        runner->start(config());
        QVERIFY(QTest::qWaitFor([&] { return atClaim->looked.load(); }, QLTest::waitMs));
        QVERIFY(!atClaim->ran.load());
        QVERIFY(!QFileInfo::exists(*earlier));
        QVERIFY(processRuns(unmarked));
        QVERIFY(processRuns(owned));
        QCOMPARE(runner->fenced(), std::optional<bool>(Fence::available()));
    }

    // The zombies of detached starts (a link opened with xdg-open) are reaped by their subreaper; a
    // process this application waits for itself keeps its own end.
    void adoptedProcessesAreReaped() {
        ProcessGroup::becomeSubreaper();
        qint64 pid = 0;
        QVERIFY(QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}, QString(), &pid));
        const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
        QVERIFY(QTest::qWaitFor([&] { return readText(stat).contains(QStringLiteral(") Z ")) || !QFile::exists(stat); }, QLTest::waitMs));
        // Ended, and not yet reaped by Qt (no event is handled meanwhile): it must be left to Qt.
        QProcess own;
        own.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
        QVERIFY(own.waitForStarted(5000));
        const QString ownStat = QStringLiteral("/proc/%1/stat").arg(own.processId());
        // Waits for its end without reaping it and without handling an event.
        siginfo_t ended {};
        QCOMPARE(::waitid(P_PID, id_t(own.processId()), &ended, WEXITED | WNOWAIT), 0);
        QVERIFY(readText(ownStat).contains(QStringLiteral(") Z ")));
        ProcessGroup::reapAdopted();
        QVERIFY(!QFile::exists(stat));
        QVERIFY(own.waitForFinished(5000));
        QCOMPARE(own.exitCode(), 3);
    }

    // The old connector's leftovers: its agent is unloaded before its property list goes, each of its
    // three files goes on its own, and nothing else in the folders is touched; with no property list
    // launchctl never starts.
    void theOldConnectorIsRemoved() {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString support = dir.filePath(QStringLiteral("support"));
        const QString calls = dir.filePath(QStringLiteral("calls"));
        const QString agent = home + QStringLiteral("/Library/LaunchAgents/com.kovsolutions.quorlith.connector.plist");
        const QString launchctl = RunnerTest::writeScript(dir.filePath(QStringLiteral("launchctl")),
                                                          QStringLiteral("[ -e '%1' ] && echo plist-there >> '%2'\n"
                                                                         "echo \"$@\" >> '%2'\necho noise; echo noise >&2; exit 5\n")
                                                              .arg(agent, calls));
        const auto put = [](const QString& path) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        };

        // Never installed: nothing starts, and the missing files are passed over.
        removeLegacyConnector(home, support, launchctl);
        QVERIFY(!QFile::exists(calls));

        put(agent);
        put(support + QStringLiteral("/quorlith/connector.log"));
        put(support + QStringLiteral("/quorlith/settings.json"));
        put(home + QStringLiteral("/Library/LaunchAgents/other.plist"));
        removeLegacyConnector(home, support, launchctl);
        QCOMPARE(readText(calls), QStringLiteral("plist-there\nbootout gui/%1/com.kovsolutions.quorlith.connector").arg(::getuid()));
        QVERIFY(!QFile::exists(agent));
        QVERIFY(!QFile::exists(support + QStringLiteral("/quorlith/connector.log")));
        QVERIFY(QFile::exists(support + QStringLiteral("/quorlith/settings.json")));
        QVERIFY(QFile::exists(home + QStringLiteral("/Library/LaunchAgents/other.plist")));

        // A launchctl that is not there changes nothing of the rest.
        put(agent);
        put(support + QStringLiteral("/quorlith/machine-token"));
        removeLegacyConnector(home, support, dir.filePath(QStringLiteral("no-launchctl")));
        QVERIFY(!QFile::exists(agent));
        QVERIFY(!QFile::exists(support + QStringLiteral("/quorlith/machine-token")));
    }
};

QL_TEST(TestRunnerFolders)
#include "tst_RunnerFolders.moc"
