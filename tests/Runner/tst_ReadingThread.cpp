#include "Quorlith/Runner/CLIRun.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/RunError.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QPointer>
#include <QTest>

using RunnerTest::home;
using RunnerTest::pidIn;
using RunnerTest::processRuns;

namespace {

const QString deltaLine =
    QStringLiteral(R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"word "}}})");

// Where the run's callbacks were called: the thread they ran on (gone once its object is), and whether
// any of them ran on the GUI thread; `held` expires when no copy of the callbacks is left anywhere.
struct Seen {
    QMutex lock;
    QPointer<QThread> thread;
    std::weak_ptr<int> held;
    bool onGui = false;
    int partials = 0;
    int steps = 0;

    void mark() {
        QMutexLocker locker(&lock);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) onGui = true;
        else thread = QThread::currentThread();
    }
    CLIRun::Callbacks callbacks() {
        CLIRun::Callbacks made;
        const auto token = std::make_shared<int>(0);
        held = token;
        made.onPartial = [this, token](const QString&) {
            mark();
            QMutexLocker locker(&lock);
            ++partials;
        };
        made.onStep = [this, token](const CLIRun::Step&) {
            mark();
            QMutexLocker locker(&lock);
            ++steps;
        };
        return made;
    }
    int partialCount() {
        QMutexLocker locker(&lock);
        return partials;
    }
};

// What is left of a stopped tool is killed this soon after the polite stop.
constexpr double killGrace = 0.3;

QCoro::Task<JobResult> runClaude(const QString& body, std::shared_ptr<JobControl> control, Seen& seen) {
    const QString path = RunnerTest::writeTool(QStringLiteral("claude"), body);
    return CLIRun::run(QStringLiteral("claude-code"), path, QStringLiteral("Say hi."), std::nullopt, Toolset::none, QDir::homePath(), {},
                       std::nullopt, std::nullopt, std::nullopt, std::move(control), std::nullopt, {}, seen.callbacks());
}

}

// A tool's output is read and parsed on a thread of the run's own, which has ended when the run ends.
class TestReadingThread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outputIsParsedOffTheGuiThreadAndTheThreadEndsWithTheRun() {
        QString body = QStringLiteral("cat > /dev/null\n");
        body += QStringLiteral("echo '%1'\n")
                    .arg(QStringLiteral(R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"Read","input":{"file_path":"/w/a.txt"}}]}})"));
        body += QStringLiteral("echo '%1'\n")
                    .arg(QStringLiteral(R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"ok"}]}})"));
        body += QStringLiteral("for i in 1 2 3 4 5; do echo '%1'; done\n").arg(deltaLine);
        body += QStringLiteral("echo '{\"type\":\"result\",\"result\":\"done\",\"is_error\":false}'\n");
        Seen seen;
        const auto outcome = await(runClaude(body, std::make_shared<JobControl>(60, killGrace), seen), QLTest::waitMs);
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->output, QStringLiteral("done"));
        QMutexLocker locker(&seen.lock);
        QCOMPARE(seen.steps, 2);
        QCOMPARE(seen.partials, 5);
        QVERIFY(!seen.onGui);
        // A QThread is never destroyed while it runs: the run joined it before it ended, and nothing
        // that could call back into the caller is left behind.
        QVERIFY(seen.thread.isNull());
        QVERIFY(seen.held.expired());
    }

    void aStopWhileTheToolStreamsEndsItsWholeTree() {
        const QString body = QStringLiteral(
                                 "cat > /dev/null\n"
                                 "trap '' TERM\n") +
                             RunnerTest::startRecorded(QStringLiteral("sleep 1000"), QStringLiteral("grandchild.pid")) +
                             RunnerTest::startRecorded(QStringLiteral("setsid sleep 1001"), QStringLiteral("escaped.pid")) +
                             QStringLiteral("while :; do echo '%1'; done\n").arg(deltaLine);
        auto control = std::make_shared<JobControl>(600, killGrace);
        Seen seen;
        auto task = runClaude(body, control, seen);
        QVERIFY(waitUntil([&] { return seen.partialCount() > 100; }, QLTest::waitMs));
        control->stop(JobControl::By::owner);
        const auto outcome = await(std::move(task), QLTest::waitMs);
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.errorAs<RunError>()->reason, QStringLiteral("stopped"));
        for (const char* name : {"grandchild.pid", "escaped.pid"}) {
            const qint64 pid = pidIn(QString::fromLatin1(name));
            QVERIFY2(pid > 0, name);
            QVERIFY2(waitUntil([pid] { return !processRuns(pid); }, QLTest::waitMs), name);
        }
        QMutexLocker locker(&seen.lock);
        QVERIFY(!seen.onGui);
        QVERIFY(seen.thread.isNull());
        QVERIFY(seen.held.expired());
    }
};

QL_TEST(TestReadingThread)
#include "tst_ReadingThread.moc"
