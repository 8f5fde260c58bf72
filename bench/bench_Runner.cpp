#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "tests/support/Await.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QString claimPath = QStringLiteral("/api/home-base/jobs/claim");

QString writeTool(const QString& command, const QString& body) {
    const QString path = QDir::homePath() + QStringLiteral("/.local/bin/") + command;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("#!/bin/sh\n" + body.toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

qint64 wallNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

qint64 threadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

QJsonObject job(const QString& id, const QString& engine) {
    return {{"id", id}, {"kind", "machine.task"}, {"title", "Bench"}, {"prompt", "Go."}, {"engine", engine}, {"toolset", "read"}};
}

// The service of the memory figure, in a process of its own: the test server's threads, buffers and
// request log are then not counted as the runner's memory. The two processes share a page of counters;
// the server process takes nothing of this one but the copy of memory that fork gives it, and ends
// with it.
class ServiceProcess final {
public:
    explicit ServiceProcess(const QString& path) {
        void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        shared_ = new (page) Shared;
        child_ = fork();
        if (child_ == 0) serve(path);
        while (shared_->port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ServiceProcess() {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        munmap(shared_, sizeof(Shared));
    }
    [[nodiscard]] QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(shared_->port.load())); }
    [[nodiscard]] int posts() const { return shared_->posts; }
    [[nodiscard]] bool streaming() const { return shared_->streaming; }
    // The body of the last post (the job's result is posted last, after every other has gone out).
    [[nodiscard]] QByteArray lastBody() const { return QByteArray(shared_->last, shared_->lastSize); }

private:
    struct Shared {
        std::atomic<int> port{0};
        std::atomic<int> posts{0};
        std::atomic<bool> streaming{false};
        std::atomic<int> lastSize{0};
        char last[60000];
    };

    [[noreturn]] void serve(const QString& path) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        FakeService service;
        Shared& shared = *shared_;
        service.on(QStringLiteral("POST"), path, [&shared](const FakeService::Request& request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (body.contains(QLatin1String("n"))) shared.streaming = true;
            if (body.contains(QLatin1String("ok"))) shared.streaming = false;
            const int size = int(std::min<qsizetype>(request.body.size(), qsizetype(sizeof shared.last)));
            std::memcpy(shared.last, request.body.constData(), size_t(size));
            shared.lastSize = size;
            ++shared.posts;
            return FakeService::Response::json("{}");
        });
        shared.port = service.port();
        // The server keeps every request it saw; that log is nobody's memory worth measuring.
        while (true) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            service.clearRequests();
        }
    }

    Shared* shared_ = nullptr;
    pid_t child_ = -1;
};

// A login shell that knows no commands, so the tool search never reaches the real machine's tools.
void prepareEnvironment() {
    const QString shell = QDir::homePath() + QStringLiteral("/bin/quiet-shell");
    QDir().mkpath(QFileInfo(shell).absolutePath());
    QFile file(shell);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("SHELL", shell.toUtf8());
}

// What the runner's owner hands it: the system clock, preferences and a control watch of the bench's
// own, and no computer tools.
struct BenchOwner {
    Preferences preferences{QDir::homePath() + QStringLiteral("/bench-prefs.ini")};
    SystemRunnerClock clock;
    ControlWatch watch;
    QNetworkAccessManager network;
    MacRunner::Needs needs() {
        // No local model server answers, so the runner's scan finds none at once.
        RunnerNet net{&network};
        net.ports = LocalModels::Ports{closedPort(), closedPort()};
        return MacRunner::Needs{clock, preferences, watch, std::nullopt, net};
    }
};

}

// Figures of the job runner: how fast a claimed job's tool starts, whether a tool's heavy streamed
// output ever holds up the GUI thread, and what a running job costs in memory.
class BenchRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The same ticker with nothing else to do: the gaps this computer's scheduler gives any thread.
    void baselineTickerGaps() {
        qint64 longestGapUs = 0;
        int ticks = 0;
        int over5 = 0;
        QElapsedTimer gap;
        gap.start();
        QTimer ticker;
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const qint64 us = gap.nsecsElapsed() / 1000;
            longestGapUs = std::max(longestGapUs, us);
            ++ticks;
            if (us > 5000) ++over5;
            gap.restart();
        });
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.start();
        // An event loop of its own: QTest::qWait sleeps 10 ms between its passes, which would be measured.
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        qInfo("an idle GUI thread's longest gap between 1 ms ticks over 3 s: %.2f ms; %d of %d gaps over 5 ms",
              double(longestGapUs) / 1000.0, over5, ticks);
    }

    void claimToProcessStart() {
        prepareEnvironment();
        const QString started = QDir::homePath() + QStringLiteral("/started");
        writeTool(QStringLiteral("codex"), QStringLiteral("date +%s%N > \"%1\"\nif [ \"$1\" = login ]; then exit 0; fi\ncat > /dev/null\necho ok\n")
                                               .arg(started));
        FakeService service;
        service.on("POST", QStringLiteral("/api/home-base/heartbeat"), FakeService::Response::json("{}"));
        service.on("POST", QStringLiteral("/api/home-base/local-models"), FakeService::Response::json("{}"));
        std::atomic<qint64> answeredNs{0};
        std::atomic<int> served{0};
        service.on("POST", claimPath, [&](const FakeService::Request&) {
            const int n = served++;
            answeredNs = wallNs();
            const QJsonObject answer{{"jobs", QJsonArray{job(QStringLiteral("job-%1").arg(n), QStringLiteral("cli:codex-cli"))}}};
            return FakeService::Response::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        });
        for (int i = 0; i < 40; ++i)
            service.on("POST", QStringLiteral("/api/home-base/jobs/job-%1").arg(i), FakeService::Response::json("{}"));

        BenchOwner owner;
        MacRunner runner(owner.needs());
        QList<double> delays;
        int seen = 0;
        runner.setOnPhase([&](const MacRunner::Phase& phase) {
            if (phase.kind != MacRunner::Phase::Kind::online || seen >= 30) return;
            QFile file(started);
            const qint64 start = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
            if (start > answeredNs.load()) delays << double(start - answeredNs.load()) / 1e6;
            ++seen;
        });
        runner.start({service.base(), QStringLiteral("Bench"), QStringLiteral("t"), {}});
        QVERIFY(waitUntil([&] { return delays.size() >= 25; }, 120000));
        runner.stop();
        // The first job also looked for the tools; the figure is the steady one.
        delays.removeFirst();
        std::sort(delays.begin(), delays.end());
        qInfo("claim answer to the tool's first instruction: median %.2f ms, max %.2f ms (target under 50 ms)",
              delays.at(delays.size() / 2), delays.last());
    }

    void streamedOutputLeavesTheGuiFree() {
        prepareEnvironment();
        // About 10 MB of Claude Code's streamed output: tool calls with large results and the answer in
        // small pieces, as a long job prints it.
        const QString streamFile = QDir::homePath() + QStringLiteral("/stream.jsonl");
        {
            QFile file(streamFile);
            file.open(QIODevice::WriteOnly);
            file.write("{\"type\":\"system\",\"subtype\":\"init\"}\n");
            const QByteArray result(2000, 'r');
            qint64 written = 0;
            for (int i = 0; written < 10 * 1024 * 1024; ++i) {
                QByteArray lines;
                const QByteArray id = "t" + QByteArray::number(i);
                lines += "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\",\"id\":\"" + id +
                         "\",\"name\":\"Read\",\"input\":{\"file_path\":\"/w/f" + QByteArray::number(i) + ".txt\"}}]}}\n";
                lines += "{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"" + id +
                         "\",\"content\":\"" + result + "\"}]}}\n";
                for (int j = 0; j < 20; ++j)
                    lines += "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":"
                             "\"text_delta\",\"text\":\"word \"}}}\n";
                written += file.write(lines);
            }
            file.write("{\"type\":\"result\",\"result\":\"done\",\"is_error\":false}\n");
        }
        writeTool(QStringLiteral("claude"),
                  QStringLiteral("if [ \"$1\" = auth ]; then echo '{\"loggedIn\":true}'; exit 0; fi\ncat > /dev/null\ncat \"%1\"\ntouch \"%1.read\"\n").arg(streamFile));
        // Started before the runner, so that the server process's copy of this one holds nothing of it.
        ServiceProcess service(QStringLiteral("/api/home-base/jobs/job-s"));
        BenchOwner owner;
        MacRunner runner(owner.needs());
        const MacRunner::Config config{service.base(), QStringLiteral("Bench"), QStringLiteral("t"), {}};
        const qint64 before = residentKb();
        qint64 peak = before;
        qint64 longestGapUs = 0;
        qint64 longestStreamingGapUs = 0;
        qint64 streamingPeak = before;
        int streamingTicks = 0;
        int streamingOver5 = 0;
        // When the tool has written its last byte (the pipe holds at most 64 KB more): how many posts
        // the service had by then, so the backlog of progress posts waiting in order shows.
        int postsWhenRead = -1;
        qint64 readAtMs = 0;
        // Streaming: from the first step posted until the tool has written its last byte (the capture's
        // decoding and the result come after).
        const auto streaming = [&] { return service.streaming() && postsWhenRead < 0; };
        QElapsedTimer total;
        QElapsedTimer gap;
        gap.start();
        QTimer ticker;
        ticker.setInterval(1);
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const qint64 us = gap.nsecsElapsed() / 1000;
            longestGapUs = std::max(longestGapUs, us);
            const qint64 resident = residentKb();
            if (streaming()) {
                longestStreamingGapUs = std::max(longestStreamingGapUs, us);
                ++streamingTicks;
                if (us > 5000) ++streamingOver5;
                streamingPeak = std::max(streamingPeak, resident);
            }
            gap.restart();
            peak = std::max(peak, resident);
            if (postsWhenRead < 0 && QFile::exists(streamFile + QStringLiteral(".read"))) {
                postsWhenRead = service.posts();
                readAtMs = total.elapsed();
            }
        });
        // Each pass of the GUI thread's event loop (from waking to blocking again): its length and the
        // thread's own CPU time in it tell the thread's work apart from time the scheduler took away.
        qint64 longestPassUs = 0;
        qint64 longestPassCpuUs = 0;
        qint64 mostPassCpuUs = 0;
        int passes = 0;
        int passesOver5 = 0;
        int passesOver5Cpu = 0;
        QElapsedTimer pass;
        qint64 passCpuStart = 0;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        const QMetaObject::Connection awake = connect(dispatcher, &QAbstractEventDispatcher::awake, this, [&] {
            pass.start();
            passCpuStart = threadCpuUs();
        });
        const QMetaObject::Connection blocking = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [&] {
            if (!pass.isValid() || !streaming()) return;
            const qint64 us = pass.nsecsElapsed() / 1000;
            const qint64 cpu = threadCpuUs() - passCpuStart;
            if (us > longestPassUs) {
                longestPassUs = us;
                longestPassCpuUs = cpu;
            }
            mostPassCpuUs = std::max(mostPassCpuUs, cpu);
            ++passes;
            if (us > 5000) ++passesOver5;
            if (cpu > 5000) ++passesOver5Cpu;
        });
        total.start();
        ticker.start();
        const auto outcome = await(runner.runJob(ClaimedJob::fromJson(job(QStringLiteral("job-s"), QStringLiteral("cli:claude-code"))),
                                                 config),
                                   300000);
        ticker.stop();
        disconnect(awake);
        disconnect(blocking);
        QVERIFY(outcome.ok());
        QCOMPARE(QJsonDocument::fromJson(service.lastBody()).object().value("output").toString(), QStringLiteral("done"));
        qInfo("10 MB of streamed output read, parsed and posted in %lld ms; %d posts; longest GUI-thread gap while the "
              "tool streamed %.2f ms (target under 5 ms; %d of %d gaps over 5 ms), over the whole job %.2f ms",
              total.elapsed(), service.posts(), double(longestStreamingGapUs) / 1000.0, streamingOver5, streamingTicks,
              double(longestGapUs) / 1000.0);
        qInfo("the tool had written all its output after %lld ms, when the service had %d of the %d posts",
              readAtMs, postsWhenRead, service.posts());
        qInfo("while the tool streamed, the GUI thread's longest event-loop pass: %.2f ms (%.2f ms of it on the CPU); "
              "the most CPU time in one pass: %.2f ms; %d of %d passes over 5 ms (%d over 5 ms of CPU time)",
              double(longestPassUs) / 1000.0, double(longestPassCpuUs) / 1000.0, double(mostPassCpuUs) / 1000.0, passesOver5,
              passes, passesOver5Cpu);
        // The process also holds the test server (its threads and their memory) and the allocator's
        // per-thread pools, so this is an upper bound of what the job costs.
        qInfo("resident memory above the start: %lld KB while the tool streamed, %lld KB at the peak of the whole job "
              "(target under 5 MB plus the 2 MB capture)",
              streamingPeak - before, peak - before);
    }
};

QL_TEST(BenchRunner)
#include "bench_Runner.moc"
