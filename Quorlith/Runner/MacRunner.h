#pragma once

#include "Quorlith/Runner/Cancellation.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Wire/RunnerRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class JobControl;
class LivePoster;
class RunnerClock;
class SentOnce;

// The one object that makes this computer one of the machines the bots work on. It keeps in touch with
// the service's runner API with the machine token (a heartbeat every minute, a report of the local model
// servers every five minutes), long-polls for one job at a time, settles how each job runs (an AI
// command-line tool signed in here, a provider key the service hands out, or a local model server),
// runs it under its time limit, stops it when the owner, the service or the limit says so, and reports
// progress and the result. A finished job's result is never dropped: it waits on disk until the service
// has it.
//
// Lives on the GUI thread (concurrency policy: its three loops are tasks that interleave there; a job
// runs inside the claim loop, so one at a time). `onPhase` is called synchronously, in order.
class MacRunner final : public QObject {
    Q_OBJECT
public:
    struct Config {
        QUrl api;             // the service's base address
        QString machine;      // the name under which the service registered this computer
        QString token;        // the machine token
        QStringList folders;  // the folders the owner granted to jobs
        // Two configurations of one runner: the same service, machine and token (folders aside).
        [[nodiscard]] bool sameRunner(const Config& other) const;
    };

    struct Phase {
        enum class Kind { working, notConnected, connecting, online, paused, revoked };
        Kind kind = Kind::notConnected;
        QString title;  // the job's title (working only)
        friend bool operator==(const Phase&, const Phase&) = default;
    };
    using PhaseHandler = std::function<void(const Phase&)>;

    // The answer of a runner request: its status (0 when no HTTP answer came) and body.
    struct Answer {
        int status = 0;
        std::optional<QByteArray> body;
    };

    explicit MacRunner(RunnerClock& clock, QObject* parent = nullptr);
    explicit MacRunner(QObject* parent = nullptr);
    ~MacRunner() override;

    // The process's single runner.
    [[nodiscard]] static MacRunner& shared();

    // Starts the runner, or, for the same runner while running, only takes the new configuration.
    void start(Config config);
    void setPaused(bool paused);
    void stop();
    void stopRevoked();
    // The owner's stop of the job now running, when it is the given one.
    void stopIfCurrent(const QString& job);
    void setOnPhase(PhaseHandler handler) { onPhase_ = std::move(handler); }

    [[nodiscard]] std::optional<Config> config() const { return config_; }
    [[nodiscard]] bool paused() const { return paused_; }
    [[nodiscard]] std::optional<QString> current() const { return current_; }
    [[nodiscard]] std::optional<QString> currentID() const { return currentID_; }
    [[nodiscard]] std::shared_ptr<JobControl> control() const { return control_; }
    [[nodiscard]] QList<Engine> engines() const { return engines_; }
    [[nodiscard]] std::optional<qint64> enginesCheckedAt() const { return enginesCheckedAt_; }
    [[nodiscard]] RunnerClock& clock() const { return clock_; }

    // --- Runner requests (never throw; status 0 when no HTTP answer came) ---
    QCoro::Task<Answer> post(Config config, QString path, QJsonObject body, double timeout, CancelToken cancel = {});
    QCoro::Task<Answer> postBytes(Config config, QString path, QByteArray body, double timeout, CancelToken cancel = {});
    QCoro::Task<> renew(QString job, Config config, CancelToken cancel = {});
    // False when the service answered 409.
    QCoro::Task<bool> postPartial(QString job, Config config, QString text);
    QCoro::Task<> postStep(QString job, Config config, CLIRun::Step step);
    // A job post whose body is already made (a step's, by the live poster).
    QCoro::Task<> postJobBody(QString job, Config config, QByteArray body);
    QCoro::Task<> postNote(QString job, Config config, QString text, CancelToken cancel = {});
    // Any thread: posts a plan-usage report ({"provider", "plan"}) when the bytes are a JSON object.
    void postPlanUsage(QByteArray bytes, Config config);
    // Any thread: posts the sign-in link step once the line completes it.
    void postSignInLink(QString line, std::shared_ptr<SentOnce> once, Config config, QString job);

    // --- The loops' single passes ---
    QCoro::Task<> sendHeartbeat(CancelToken cancel = {});
    QCoro::Task<> reportLocalModels(CancelToken cancel = {});

    // --- One job ---
    QCoro::Task<> runJob(ClaimedJob job, Config config, CancelToken cancel = {});
    QCoro::Task<JobResult> dispatchJob(ClaimedJob job, Config config, std::shared_ptr<JobControl> control, LivePoster* poster,
                                       CancelToken cancel);
    QCoro::Task<JobResult> signIn(ClaimedJob job, Config config, QString engine, std::shared_ptr<JobControl> control);
    QCoro::Task<JobResult> runWithTool(ClaimedJob job, Config config, std::shared_ptr<JobControl> control, LivePoster* poster,
                                       Engine tool, QString engine, QString folder, bool quickChat,
                                       std::optional<CLIArgs::Launch> launch);
    QCoro::Task<JobResult> runWithKey(Answer keyAnswer, ClaimedJob job, std::shared_ptr<JobControl> control, LivePoster* poster,
                                      bool quickChat, QString provider, QString model, CancelToken cancel);

    // The working folder of a job that is not a quick chat: the first granted folder, else
    // "quorlith-workspace" in the home folder (made when missing).
    [[nodiscard]] static QString workspaceFolder(const QStringList& folders);
    // A job's time limit in seconds: its timeoutMs, else 600 s; at least 5 s and at most a day.
    [[nodiscard]] static double timeLimit(const std::optional<qint64>& timeoutMs);
    // The heartbeat body for the engines found.
    [[nodiscard]] QJsonObject heartbeatBody(const Config& config) const;

    // Where the result of a job the service has not taken yet waits (a private file).
    [[nodiscard]] static QString unsentResultPath();

private:
    static QCoro::Task<> beatLoop(QPointer<MacRunner> self, CancelToken cancel);
    static QCoro::Task<> localReportLoop(QPointer<MacRunner> self, CancelToken cancel);
    static QCoro::Task<> claimLoop(QPointer<MacRunner> self, CancelToken cancel);
    static QCoro::Task<> renewLoop(QPointer<MacRunner> self, QString job, Config config, CancelToken cancel);
    static QCoro::Task<> postLinkStep(QPointer<MacRunner> self, QString line, std::shared_ptr<SentOnce> once, Config config,
                                      QString job);
    static QCoro::Task<> sendPlanUsage(QPointer<MacRunner> self, QJsonObject body, Config config);

    enum class Delivery { taken, retry };
    QCoro::Task<Delivery> deliverResult(QString job, Config config, QJsonObject body, CancelToken cancel);
    // A result the service has not taken yet, waiting on disk.
    struct Unsent {
        QString job;
        QJsonObject body;
    };
    [[nodiscard]] static std::optional<Unsent> loadUnsent();
    static void saveUnsent(const Unsent& unsent);
    static void clearUnsent();

    void report(Phase::Kind kind, const QString& title = {});
    void cancelTasks();
    void shutDown(Phase::Kind kind);
    [[nodiscard]] std::optional<Engine> engineFor(const QString& provider) const;
    void postJobAnswer(const QString& job, const Answer& answer);
    [[nodiscard]] double jitter() const;

    RunnerClock& clock_;
    std::optional<Config> config_;
    CancelToken loop_;
    CancelToken beat_;
    CancelToken localReport_;
    bool paused_ = false;
    std::optional<QString> current_;
    std::optional<QString> currentID_;
    std::shared_ptr<JobControl> control_;
    QList<Engine> engines_;
    std::optional<qint64> enginesCheckedAt_;
    PhaseHandler onPhase_;
    // A job is running (it may belong to the claim loop of an earlier start, which a stop does not
    // end); the claim loops waiting for its end.
    bool jobRunning_ = false;
    QList<Completion<bool>> jobEndWaiters_;
    // The in-flight mark as it stood when this runner first needed it (read once, then removed).
    bool resumedRead_ = false;
    std::optional<QString> resumedJobID_;
};
