#pragma once

#include "Quorlith/Runner/Cancellation.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/ResultOutbox.h"
#include "Quorlith/Runner/RunnerLink.h"
#include "Quorlith/Runner/RunnerNet.h"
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

class ComputerServes;
class ControlWatch;
class JobDispatch;
class LivePoster;
class Preferences;
class RunnerClock;
class SentOnce;

// The one object that makes this computer one of the machines the bots work on. It keeps in touch with
// the service's runner API with the machine token (a heartbeat every minute, a report of the local model
// servers every five minutes), long-polls for one job at a time, has each job run (JobDispatch settles
// how: an AI command-line tool signed in here, a provider key the service hands out, or a local model
// server) under its time limit, stops it when the owner, the service or the limit says so, and reports
// progress and the result. Every request goes through RunnerLink. A finished job's result is never
// dropped: it waits on disk (ResultOutbox) until the service has it, bound to the machine, account and
// business that made it. When the disk will not take it (full, or the folder cannot be written), it
// waits in memory instead, and no job is claimed until the service has it or the disk took it after
// all; meanwhile `resultProblem()` says so.
//
// One per account session: it takes what it works with from its owner, and the owner awaits shutdown()
// before it goes. Lives on the GUI thread (concurrency policy: its three loops are tasks that interleave
// there; a job runs inside the claim loop, so one at a time). `onPhase` is called synchronously, in order.
class MacRunner final : public QObject {
    Q_OBJECT
public:
    using Config = RunnerLink::Config;
    using Answer = RunnerLink::Answer;

    struct Phase {
        enum class Kind { working, notConnected, connecting, online, paused, revoked };
        Kind kind = Kind::notConnected;
        QString title;  // the job's title (working only)
        friend bool operator==(const Phase&, const Phase&) = default;
    };
    using PhaseHandler = std::function<void(const Phase&)>;

    // What a runner works with, all owned by its owner and outliving it.
    struct Needs {
        RunnerClock& clock;
        Preferences& preferences;     // the mode cap and the in-flight mark
        ControlWatch& watch;          // the owner's view of the computer tools, and the owner's Stop
        std::optional<QString> computerScript;  // the computer tools' script; nothing: the tools are off
        RunnerNet net;                // where its requests go out (the manager outlives the runner)
        QString outboxFolder = ResultOutbox::defaultFolder();
        // Between the polite stop of a job's programs and the kill of what is left of them.
        double killGrace = JobControl::standardKillGrace;
    };

    explicit MacRunner(Needs needs, QObject* parent = nullptr);
    ~MacRunner() override;


    // Starts the runner, or, for the same runner while running, only takes the new configuration.
    // Does nothing after shutdown().
    void start(Config config);
    // The end of the runner (sign-out, account or business switch, quit): no new claim; a running job
    // is stopped with its whole process tree and its result reported as not finished, waiting at most
    // `seconds` for the report (a result the service did not take stays on disk, bound to this account).
    // Then every loop ends and the runner does nothing more.
    QCoro::Task<> shutdown(double seconds = 5);
    [[nodiscard]] bool isShutDown() const { return shutDown_; }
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
    [[nodiscard]] QList<Engine> engines() const;
    [[nodiscard]] std::optional<qint64> enginesCheckedAt() const;
    [[nodiscard]] RunnerClock& clock() const { return clock_; }
    // The sentence for the owner while a finished result could not be kept on disk and has not been
    // delivered yet; nothing otherwise.
    [[nodiscard]] const std::optional<QString>& resultProblem() const { return resultProblem_; }
    static inline const QString unsavedResultText = QStringLiteral(
        "This Mac could not save a finished job's result on its disk (it may be full). It keeps the result until the "
        "service has it and takes no new job before.");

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

    // Whether jobs run in their fence here (nothing until the runner's first start has tried it).
    [[nodiscard]] std::optional<bool> fenced() const;
    // A job's time limit in seconds: its timeoutMs, else 600 s; at least 5 s and at most a day.
    [[nodiscard]] static double timeLimit(const std::optional<qint64>& timeoutMs);
    // One tool's entry in the heartbeat.
    [[nodiscard]] static QJsonObject engineEntry(const Engine& engine);
    // The heartbeat body for the engines found.
    [[nodiscard]] QJsonObject heartbeatBody(const Config& config) const;

    // Where the results of jobs the service has not taken yet wait.
    [[nodiscard]] const ResultOutbox& outbox() const { return outbox_; }
    [[nodiscard]] static ResultOutbox::Binding bindingOf(const Config& config);
    // What the computer tools of this runner work with.
    [[nodiscard]] ComputerAgent::Context computerContext() const;

Q_SIGNALS:
    void resultProblemChanged();
    // Whether jobs here run in their fence is known (once, before the first claim).
    void fencedChanged();

private:
    static QCoro::Task<> beatLoop(QPointer<MacRunner> self, CancelToken cancel);
    static QCoro::Task<> localReportLoop(QPointer<MacRunner> self, CancelToken cancel);
    static QCoro::Task<> claimLoop(QPointer<MacRunner> self, CancelToken cancel);
    static QCoro::Task<> renewLoop(QPointer<MacRunner> self, QString job, Config config, CancelToken cancel);

    enum class Delivery { taken, retry };
    QCoro::Task<Delivery> deliverResult(QString job, Config config, QJsonObject body, CancelToken cancel);
    // Saves on a thread beside the GUI thread (up to a few megabytes, synced to the disk).
    [[nodiscard]] Completion<bool> saveResult(const ResultOutbox::Binding& binding, const ResultOutbox::Unsent& unsent) const;
    // One try to settle the result only memory holds: the disk first, then the service. True when one
    // of them took it.
    QCoro::Task<bool> settleHeld(CancelToken cancel);
    void setResultProblem(std::optional<QString> problem);

    void report(Phase::Kind kind, const QString& title = {});
    void cancelTasks();
    void shutDown(Phase::Kind kind);
    void postJobAnswer(const QString& job, const Answer& answer);
    [[nodiscard]] double jitter() const;

    RunnerClock& clock_;
    Preferences& preferences_;
    ControlWatch& watch_;
    std::optional<QString> computerScript_;
    RunnerNet net_;
    double killGrace_;
    ComputerServes* serves_ = nullptr;  // a child: the tools' processes end with the runner
    ResultOutbox outbox_;
    // A finished result the disk did not take and the service does not have yet, with the
    // configuration it is delivered under.
    struct Held {
        ResultOutbox::Unsent unsent;
        Config config;
    };
    std::optional<Held> held_;
    std::optional<QString> resultProblem_;
    bool shutDown_ = false;
    std::optional<Config> config_;
    CancelToken loop_;
    CancelToken beat_;
    CancelToken localReport_;
    bool paused_ = false;
    std::optional<QString> current_;
    std::optional<QString> currentID_;
    std::shared_ptr<JobControl> control_;
    JobDispatch* dispatch_ = nullptr;  // a child
    PhaseHandler onPhase_;
    // A job is running (it may belong to the claim loop of an earlier start, which a stop does not
    // end); the claim loops waiting for its end.
    bool jobRunning_ = false;
    QList<Completion<bool>> jobEndWaiters_;
    // The in-flight mark as it stood when this runner first needed it (read once, then removed).
    bool resumedRead_ = false;
    std::optional<QString> resumedJobID_;
};
