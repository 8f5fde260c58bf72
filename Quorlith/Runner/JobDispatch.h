#pragma once

#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/Cancellation.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Runner/RunnerLink.h"
#include "Quorlith/Runner/RunnerNet.h"
#include "Quorlith/Wire/RunnerRecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class JobControl;
class LivePoster;
class Preferences;
class RunnerClock;
class SentOnce;

// Settles how one claimed job runs and runs it: a download of a local model, an AI command-line tool
// signed in here (with the computer tools when the job may act on this computer), a provider key the
// service hands out, or a local model server. Keeps the tools found here (looked for again after ten
// minutes, or when a job names one that is missing). A job's failure comes out as a RunError with the
// owner's sentence. On the GUI thread, owned by the runner.
class JobDispatch final : public QObject {
    Q_OBJECT
public:
    using Config = RunnerLink::Config;

    JobDispatch(RunnerClock& clock, Preferences& preferences, RunnerNet net, ComputerAgent::Context computer,
                QObject* parent = nullptr);

    QCoro::Task<JobResult> dispatchJob(ClaimedJob job, Config config, std::shared_ptr<JobControl> control, LivePoster* poster,
                                       CancelToken cancel);

    [[nodiscard]] QList<Engine> engines() const { return engines_; }
    [[nodiscard]] std::optional<qint64> enginesCheckedAt() const { return enginesCheckedAt_; }
    // The tools of a full look, made at `at`.
    void setEngines(QList<Engine> engines, qint64 at);

    // Any thread: posts a plan-usage report ({"provider", "plan"}) when the bytes are a JSON object.
    void postPlanUsage(QByteArray bytes, Config config);
    // Any thread: posts the sign-in link step once the line completes it.
    void postSignInLink(QString line, std::shared_ptr<SentOnce> once, Config config, QString job);

    // Once per process, before the first claim: ends what an earlier instance's jobs left running, removes
    // the jobs' folders and tries the fence. Gives how many leftover processes it ended.
    QCoro::Task<int> prepareStart();
    // Whether jobs run in the fence (Fence.h): nothing until prepareStart has tried it.
    [[nodiscard]] std::optional<bool> fenced() const { return fenced_; }
    // Tries the fence again (off the GUI thread) when the last try failed; emits fencedChanged when the
    // answer changed.
    QCoro::Task<> tryFenceAgain();
    // Whether the owner switched "Run jobs without the fence" on for this computer.
    [[nodiscard]] bool unfencedAllowed(const QString& machine) const;
    // Whether a job's programs may start: in the fence, or without it as the owner allowed.
    [[nodiscard]] bool programsMayRun(const QString& machine) const;
    // The preferences key of the owner's switch for one computer.
    [[nodiscard]] static QString unfencedKey(const QString& machine);

Q_SIGNALS:
    void fencedChanged();

public:

    // Reports the local model servers found now.
    static QCoro::Task<> reportLocalModels(RunnerNet net, Config config, CancelToken cancel);

private:
    QCoro::Task<JobResult> signIn(ClaimedJob job, Config config, QString engine);
    QCoro::Task<JobResult> runWithTool(ClaimedJob job, Config config, std::shared_ptr<JobControl> control, LivePoster* poster,
                                       Engine tool, QString engine, QString folder, bool quickChat,
                                       std::optional<CLIArgs::Launch> launch);
    QCoro::Task<JobResult> runWithKey(RunnerLink::Answer keyAnswer, ClaimedJob job, std::shared_ptr<JobControl> control,
                                      LivePoster* poster, bool quickChat, QString provider, QString model, CancelToken cancel,
                                      QString machine);
    static QCoro::Task<> postLinkStep(QPointer<JobDispatch> self, QString line, std::shared_ptr<SentOnce> once, Config config,
                                      QString job);
    static QCoro::Task<> sendPlanUsage(QPointer<JobDispatch> self, QJsonObject body, Config config);
    [[nodiscard]] std::optional<Engine> engineFor(const QString& provider) const;
    [[nodiscard]] ComputerAgent::Context computerContext(const QString& machine) const;

    RunnerClock& clock_;
    Preferences& preferences_;
    RunnerNet net_;
    ComputerAgent::Context computer_;
    QList<Engine> engines_;
    std::optional<qint64> enginesCheckedAt_;
    std::optional<QString> cleanedFor_;  // the account whose jobs the folders last held
    bool prepared_ = false;
    std::optional<bool> fenced_;
};
