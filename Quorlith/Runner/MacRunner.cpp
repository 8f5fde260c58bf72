#include "Quorlith/Runner/MacRunner.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Runner/CLIRun.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerServes.h"
#include "Quorlith/Runner/ComputerTools.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/JobClock.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/JobDispatch.h"
#include "Quorlith/Runner/LivePoster.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Runner/SentOnce.h"
#include "Quorlith/Wire/Json.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>
#include <exception>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcRunner, "com.kovsolutions.quorlith.runner")

namespace {

const QString inflightKey = QStringLiteral("ql.mac.inflight-job");

constexpr double requestSeconds = RunnerLink::requestSeconds;
constexpr double claimSeconds = RunnerLink::claimSeconds;
constexpr double resultSeconds = RunnerLink::resultSeconds;
constexpr double heartbeatGap = 60;
constexpr double reportGap = 300;
constexpr double pausedGap = 3;
constexpr double renewGap = 60;
constexpr qint64 enginesMaxAgeMs = 600 * 1000;
constexpr double resultWaitCap = 60;
// The wait before the next try of a result the service did not take: doubling from 2 s, at most the cap.
double resultRetryWait(int retries) { return std::min(resultWaitCap, std::ldexp(2.0, std::min(retries, 10))); }

QString jobPath(const QString& job) { return RunnerLink::jobPath(job); }
bool isSuccess(int status) { return RunnerLink::isSuccess(status); }
bool isFinalResultAnswer(int status) { return RunnerLink::isFinalResultAnswer(status); }

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.text();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return QStringLiteral("an unknown error");
}

}

MacRunner::MacRunner(Needs needs, QObject* parent)
    : QObject(parent), clock_(needs.clock), preferences_(needs.preferences), watch_(needs.watch),
      computerScript_(std::move(needs.computerScript)), net_(std::move(needs.net)), killGrace_(needs.killGrace),
      serves_(new ComputerServes(this)), outbox_(std::move(needs.outboxFolder)) {
    dispatch_ = new JobDispatch(clock_, preferences_, net_, computerContext(), this);
    connect(dispatch_, &JobDispatch::fencedChanged, this, &MacRunner::fencedChanged);
    // The owner's Stop in the indicator ends this runner's job when it is the one watched; queued, so the
    // watch has finished its own reaction first.
    connect(&watch_, &ControlWatch::stopRequested, this, &MacRunner::stopIfCurrent, Qt::QueuedConnection);
    // Quitting with a job running ends the job's programs; its in-flight mark stays, so the service's
    // next hand-out of the job is noted as picked up again.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (control_) control_->endBeforeExit(1.0);
        });
}

MacRunner::~MacRunner() {
    cancelTasks();
    // A job still running when its runner goes (its owner did not await shutdown) ends with it.
    if (control_) control_->stop(JobControl::By::owner);
}

ComputerAgent::Context MacRunner::computerContext() const {
    return ComputerAgent::Context{QPointer<ControlWatch>(&watch_), QPointer<ComputerServes>(serves_), computerScript_, net_.hosts};
}

ResultOutbox::Binding MacRunner::bindingOf(const Config& config) {
    return ResultOutbox::Binding{config.api, config.machine, config.account, config.business};
}

// --- Phases and lifetime ---------------------------------------------------------------------------

void MacRunner::report(Phase::Kind kind, const QString& title) {
    if (onPhase_) onPhase_(Phase{kind, title});
}

void MacRunner::cancelTasks() {
    for (CancelToken* task : {&loop_, &beat_, &localReport_}) {
        if (*task) (*task)->cancel();
        task->reset();
    }
}

void MacRunner::start(Config config) {
    if (shutDown_) return;
    if (config_ && config_->sameRunner(config) && loop_) {
        config_ = std::move(config);
        return;
    }
    cancelTasks();
    config_ = std::move(config);
    report(paused_ ? Phase::Kind::paused : Phase::Kind::connecting);
    beat_ = std::make_shared<Cancellation>();
    localReport_ = std::make_shared<Cancellation>();
    loop_ = std::make_shared<Cancellation>();
    beatLoop(this, beat_);
    localReportLoop(this, localReport_);
    claimLoop(this, loop_);
}

void MacRunner::setPaused(bool paused) {
    paused_ = paused;
    if (!config_) return;
    if (paused) report(Phase::Kind::paused);
    else if (current_) report(Phase::Kind::working, *current_);
    else report(Phase::Kind::online);
}

void MacRunner::shutDown(Phase::Kind kind) {
    cancelTasks();
    config_.reset();
    current_.reset();
    report(kind);
}

QCoro::Task<> MacRunner::shutdown(double seconds) {
    if (shutDown_) co_return;
    shutDown_ = true;
    QPointer<MacRunner> self(this);
    if (jobRunning_) {
        // The claim loop's token stays alive meanwhile, so the stopped job's result still goes out.
        if (control_) control_->stop(JobControl::By::owner);
        Completion<bool> ended;
        jobEndWaiters_.append(ended);
        QTimer::singleShot(std::max(0, int(seconds * 1000)), this, [ended] { ended.complete(false); });
        co_await ended;
        if (!self) co_return;
    }
    shutDown(Phase::Kind::notConnected);
    serves_->deleteLater();  // the computer tools' processes end now
    serves_ = nullptr;
}

void MacRunner::stop() { shutDown(Phase::Kind::notConnected); }

void MacRunner::stopRevoked() { shutDown(Phase::Kind::revoked); }

void MacRunner::stopIfCurrent(const QString& job) {
    if (currentID_ && *currentID_ == job && control_) control_->stop(JobControl::By::owner);
}

double MacRunner::jitter() const { return 1.0 + 0.25 * QRandomGenerator::global()->generateDouble(); }

double MacRunner::timeLimit(const std::optional<qint64>& timeoutMs) {
    const double seconds = timeoutMs ? double(*timeoutMs) / 1000.0 : 600.0;
    // A limit beyond a day is clamped before it reaches a timer.
    return std::clamp(seconds, 5.0, 86400.0);
}

QList<Engine> MacRunner::engines() const { return dispatch_->engines(); }

std::optional<qint64> MacRunner::enginesCheckedAt() const { return dispatch_->enginesCheckedAt(); }

std::optional<bool> MacRunner::fenced() const { return dispatch_->fenced(); }


void MacRunner::postPlanUsage(QByteArray bytes, Config config) { dispatch_->postPlanUsage(std::move(bytes), std::move(config)); }

void MacRunner::postSignInLink(QString line, std::shared_ptr<SentOnce> once, Config config, QString job) {
    dispatch_->postSignInLink(std::move(line), std::move(once), std::move(config), std::move(job));
}

QCoro::Task<JobResult> MacRunner::dispatchJob(ClaimedJob job, Config config, std::shared_ptr<JobControl> control,
                                              LivePoster* poster, CancelToken cancel) {
    return dispatch_->dispatchJob(std::move(job), std::move(config), std::move(control), poster, std::move(cancel));
}

// --- Runner requests ------------------------------------------------------------------------------

QCoro::Task<MacRunner::Answer> MacRunner::post(Config config, QString path, QJsonObject body, double timeout, CancelToken cancel) {
    return RunnerLink::post(net_.manager, std::move(config), std::move(path), std::move(body), timeout, std::move(cancel));
}

QCoro::Task<MacRunner::Answer> MacRunner::postBytes(Config config, QString path, QByteArray body, double timeout,
                                                    CancelToken cancel) {
    return RunnerLink::postBytes(net_.manager, std::move(config), std::move(path), std::move(body), timeout, std::move(cancel));
}

void MacRunner::postJobAnswer(const QString& job, const Answer& answer) {
    if (currentID_ && *currentID_ == job && control_ && isStopAnswer(answer.status, answer.body))
        control_->stop(JobControl::By::server);
}

QCoro::Task<> MacRunner::renew(QString job, Config config, CancelToken cancel) {
    QPointer<MacRunner> self(this);
    const Answer answer = co_await post(config, jobPath(job), renewBody(config.machine), requestSeconds, cancel);
    if (self) postJobAnswer(job, answer);
}

QCoro::Task<bool> MacRunner::postPartial(QString job, Config config, QString text) {
    QPointer<MacRunner> self(this);
    const Answer answer = co_await post(config, jobPath(job), partialBody(config.machine, text), requestSeconds);
    if (self) postJobAnswer(job, answer);
    co_return answer.status != 409;
}

QCoro::Task<> MacRunner::postStep(QString job, Config config, CLIRun::Step step) {
    QPointer<MacRunner> self(this);
    const Answer answer = co_await post(config, jobPath(job), stepBody(config.machine, step), requestSeconds);
    if (self) postJobAnswer(job, answer);
}

QCoro::Task<> MacRunner::postJobBody(QString job, Config config, QByteArray body) {
    QPointer<MacRunner> self(this);
    const Answer answer = co_await postBytes(config, jobPath(job), body, requestSeconds);
    if (self) postJobAnswer(job, answer);
}

QCoro::Task<> MacRunner::postNote(QString job, Config config, QString text, CancelToken cancel) {
    QPointer<MacRunner> self(this);
    const Answer answer = co_await post(config, jobPath(job), noteBody(config.machine, text), requestSeconds, cancel);
    if (self) postJobAnswer(job, answer);
}

// --- Heartbeat and local-model report -------------------------------------------------------------

QJsonObject MacRunner::engineEntry(const Engine& engine) {
    QJsonObject entry{{QStringLiteral("provider"), engine.provider},
                      {QStringLiteral("signedIn"), engine.signedIn ? QJsonValue(*engine.signedIn) : QJsonValue()}};
    // The tools whose sign-in this computer can start and hand back as a link.
    if (engine.provider == QLatin1String("codex-cli") || engine.provider == QLatin1String("grok-cli"))
        entry.insert(QStringLiteral("signInLink"), true);
    return entry;
}

QJsonObject MacRunner::heartbeatBody(const Config& config) const {
    QJsonArray engines;
    // While no program of a job may start here, no tool is offered: the service sends such jobs elsewhere.
    const QList<Engine> offered = dispatch_->programsMayRun(config.machine) ? dispatch_->engines() : QList<Engine>();
    for (const Engine& engine : offered) engines.append(engineEntry(engine));
    const QString version = appVersion();
    return {{QStringLiteral("name"), config.machine},
            {QStringLiteral("runner"), QString(QStringLiteral("quorlith-mac ") + version)},
            {QStringLiteral("stoppedSeen"), false},
            {QStringLiteral("platform"), QStringLiteral("mac")},
            {QStringLiteral("runnerVersion"), QString(version + QStringLiteral("+read"))},
            {QStringLiteral("engines"), engines}};
}

QCoro::Task<> MacRunner::sendHeartbeat(CancelToken cancel) {
    if (!config_) co_return;
    QPointer<MacRunner> self(this);
    const std::optional<qint64> checkedAt = dispatch_->enginesCheckedAt();
    if (dispatch_->engines().isEmpty() || !checkedAt || clock_.nowMs() - *checkedAt > enginesMaxAgeMs) {
        co_await dispatch_->tryFenceAgain();
        if (!self || !config_) co_return;
        QList<Engine> found = co_await findEngines(dispatch_->unfencedAllowed(config_->machine));
        if (!self) co_return;
        dispatch_->setEngines(std::move(found), clock_.nowMs());
    }
    if (!config_ || isCancelled(cancel)) co_return;
    const Config config = *config_;
    const Answer answer = co_await post(config, QStringLiteral("/api/home-base/heartbeat"), heartbeatBody(config), requestSeconds, cancel);
    if (!self || isCancelled(cancel)) co_return;
    if (answer.status == 401) {
        stopRevoked();
        co_return;
    }
    if (answer.body && currentID_ && control_ && isListedInStopJobs(answer.body, *currentID_))
        control_->stop(JobControl::By::server);
    if (isSuccess(answer.status) && !current_) report(paused_ ? Phase::Kind::paused : Phase::Kind::online);
}

QCoro::Task<> MacRunner::beatLoop(QPointer<MacRunner> self, CancelToken cancel) {
    while (self && !cancel->isCancelled()) {
        co_await self->sendHeartbeat(cancel);
        if (!self || cancel->isCancelled()) co_return;
        co_await self->clock_.sleep(heartbeatGap, cancel);
    }
}

QCoro::Task<> MacRunner::reportLocalModels(CancelToken cancel) {
    if (!config_) co_return;
    co_await JobDispatch::reportLocalModels(net_, *config_, cancel);
}

QCoro::Task<> MacRunner::localReportLoop(QPointer<MacRunner> self, CancelToken cancel) {
    while (self && !cancel->isCancelled()) {
        if (self->config_) co_await self->reportLocalModels(cancel);
        if (!self || cancel->isCancelled()) co_return;
        co_await self->clock_.sleep(reportGap, cancel);
    }
}

// --- Claim loop -----------------------------------------------------------------------------------

QCoro::Task<> MacRunner::claimLoop(QPointer<MacRunner> self, CancelToken cancel) {
    double backoff = 2;
    int resultRetries = 0;
    // Before any claim: what a killed earlier instance left running ends, and the fence is tried.
    co_await self->dispatch_->prepareStart();
    if (!self) co_return;
    Q_EMIT self->fencedChanged();
    if (cancel->isCancelled()) co_return;
    while (self && !cancel->isCancelled()) {
        if (!self->config_ || self->shutDown_) co_return;
        const Config config = *self->config_;

        // The job of an earlier start of this runner may still be running (a stop does not end it): one
        // job at a time, so this loop claims only after it has ended.
        if (self->jobRunning_) {
            Completion<bool> ended;
            self->jobEndWaiters_.append(ended);
            if (cancel) connect(cancel.get(), &Cancellation::cancelled, cancel.get(), [ended] { ended.complete(false); });
            co_await ended;
            continue;
        }

        // A result only memory holds goes before anything else: the disk is tried again (then it waits
        // there like any other), else the service.
        if (self->held_) {
            const bool settled = co_await self->settleHeld(cancel);
            if (!self || cancel->isCancelled()) co_return;
            if (settled) {
                resultRetries = 0;
                continue;
            }
            const double wait = resultRetryWait(resultRetries++);
            co_await self->clock_.sleep(wait, cancel);
            continue;
        }

        // A finished job's result the service has not taken yet goes first, before any new work.
        if (const std::optional<ResultOutbox::Unsent> unsent = self->outbox_.load(bindingOf(config))) {
            const Delivery delivery = co_await self->deliverResult(unsent->job, config, unsent->body, cancel);
            if (!self || cancel->isCancelled()) co_return;
            if (delivery == Delivery::taken) {
                self->outbox_.clear(bindingOf(config));
                if (self->preferences_.string(inflightKey) == unsent->job) self->preferences_.remove(inflightKey);
                resultRetries = 0;
                continue;
            }
            const double wait = resultRetryWait(resultRetries++);
            co_await self->clock_.sleep(wait, cancel);
            continue;
        }

        if (self->shutDown_) co_return;
        if (self->paused_) {
            co_await self->clock_.sleep(pausedGap, cancel);
            continue;
        }

        const qint64 claimStart = self->clock_.nowMs();
        const Answer answer =
            co_await self->post(config, QStringLiteral("/api/home-base/jobs/claim"), claimBody(config.machine), claimSeconds, cancel);
        if (!self || cancel->isCancelled()) co_return;
        if (answer.status == 401) {
            self->stopRevoked();
            co_return;
        }
        if (!isSuccess(answer.status) || !answer.body) {
            co_await self->clock_.sleep(backoff * self->jitter(), cancel);
            backoff = backoff <= 2 ? 4 : std::min(backoff * 2, 15.0);
            continue;
        }

        std::optional<ClaimedJob> job;
        try {
            const ClaimAnswer claimed = ClaimAnswer::fromJson(Json::parse(*answer.body));
            job = claimed.jobToRun();
            if (claimed.jobs && claimed.jobs->size() > 1)
                qCWarning(lcRunner) << "the service handed out" << claimed.jobs->size() << "jobs for one claim; only the first runs";
        } catch (const DecodingError& error) {
            if (!answer.body->trimmed().isEmpty()) qCWarning(lcRunner).noquote() << "unreadable claim answer:" << error.text();
        }
        if (job) {
            co_await self->runJob(*job, config, cancel);
            if (!self || cancel->isCancelled()) co_return;
            backoff = 2;
            // A result the service did not take is sent again after the first of the growing waits, as
            // one found on disk is, not at once to a service that has just turned it away.
            if (self->outbox_.load(bindingOf(config))) co_await self->clock_.sleep(resultRetryWait(resultRetries++), cancel);
            continue;
        }
        if (answer.status == 200 && self->clock_.nowMs() - claimStart >= 1000) {
            backoff = 2;
            continue;
        }
        co_await self->clock_.sleep(0.5 * self->jitter(), cancel);
        backoff = 2;
    }
}

// --- One job --------------------------------------------------------------------------------------

QCoro::Task<MacRunner::Delivery> MacRunner::deliverResult(QString job, Config config, QJsonObject body, CancelToken cancel) {
    const Answer answer = co_await post(config, jobPath(job), body, resultSeconds, cancel);
    if (!isSuccess(answer.status) && isFinalResultAnswer(answer.status))
        qCWarning(lcRunner) << "the service refused the result of a job with status" << answer.status;
    co_return isFinalResultAnswer(answer.status) ? Delivery::taken : Delivery::retry;
}

Completion<bool> MacRunner::saveResult(const ResultOutbox::Binding& binding, const ResultOutbox::Unsent& unsent) const {
    Completion<bool> saved;
    // On the application's pool, which the application waits for as it ends: a result being saved
    // reaches its file.
    QThreadPool::globalInstance()->start([outbox = outbox_, binding, unsent, saved] { saved.complete(outbox.save(binding, unsent)); });
    return saved;
}

QCoro::Task<bool> MacRunner::settleHeld(CancelToken cancel) {
    QPointer<MacRunner> self(this);
    // Named, not made inside the awaited calls (see runJob).
    const Held held = *held_;
    const ResultOutbox::Binding binding = bindingOf(held.config);
    const QString path = jobPath(held.unsent.job);
    const bool saved = co_await saveResult(binding, held.unsent);
    if (!self || !held_ || isCancelled(cancel)) co_return false;
    bool taken = false;
    if (!saved) {
        const Answer answer = co_await post(held.config, path, held.unsent.body, resultSeconds, cancel);
        if (!self || !held_ || isCancelled(cancel)) co_return false;
        taken = isFinalResultAnswer(answer.status);
    }
    if (!saved && !taken) co_return false;
    if (taken) {
        const std::optional<QString> mark = preferences_.string(inflightKey);
        if (mark == held.unsent.job) preferences_.remove(inflightKey);
    }
    held_.reset();
    setResultProblem(std::nullopt);
    co_return true;
}

void MacRunner::setResultProblem(std::optional<QString> problem) {
    if (resultProblem_ == problem) return;
    resultProblem_ = std::move(problem);
    Q_EMIT resultProblemChanged();
}

QCoro::Task<> MacRunner::renewLoop(QPointer<MacRunner> self, QString job, Config config, CancelToken cancel) {
    while (self && !cancel->isCancelled()) {
        co_await self->clock_.sleep(renewGap, cancel);
        if (!self || cancel->isCancelled()) co_return;
        co_await self->renew(job, config, cancel);
    }
}

QCoro::Task<> MacRunner::runJob(ClaimedJob job, Config config, CancelToken cancel) {
    QPointer<MacRunner> self(this);
    jobRunning_ = true;
    current_ = job.title;
    currentID_ = job.id;
    const std::shared_ptr<JobControl> control = std::make_shared<JobControl>(timeLimit(job.timeoutMs), killGrace_);
    control_ = control;
    report(Phase::Kind::working, job.title);

    if (!resumedRead_) {
        resumedRead_ = true;
        resumedJobID_ = preferences_.string(inflightKey);
        preferences_.remove(inflightKey);
    }
    if (resumedJobID_ && *resumedJobID_ == job.id) {
        co_await postNote(job.id, config, QStringLiteral("Picked up where I left off."), cancel);
        if (!self) co_return;
    }
    preferences_.setString(inflightKey, job.id);

    const qint64 startMs = clock_.nowMs();
    RunnerClock* time = &clock_;
    auto jobClock = std::make_shared<JobClock>(startMs, [time] { return time->nowMs(); });
    QPointer<LivePoster> poster = new LivePoster(this, job.id, config, jobClock, clock_);

    auto renewal = std::make_shared<Cancellation>();
    if (cancel) connect(cancel.get(), &Cancellation::cancelled, renewal.get(), &Cancellation::cancel);
    renewLoop(self, job.id, config, renewal);

    JobResult result;
    try {
        result = co_await dispatchJob(job, config, control, poster, cancel);
    } catch (const RunError& error) {
        result = JobResult{};
        result.error = error.words;
        result.log = error.log;
        result.reason = error.reason;
        result.detail = error.detail;
        result.model = job.model;
    } catch (...) {
        result = JobResult{};
        result.error = QStringLiteral("The job stopped on this Mac: ") + describe(std::current_exception());
        result.model = job.model;
    }
    if (!self) co_return;

    // The result is the job's last word: every progress post queued before it goes out first (unless the
    // runner was stopped meanwhile, whose waits end at once).
    if (poster && !isCancelled(cancel)) co_await poster->waitForSends();
    if (!self) co_return;

    bool unsent = false;
    if (control->by() != JobControl::By::server) {
        const std::optional<QString> engine = job.engine ? std::optional<QString>(graphemeHead(*job.engine, 60)) : std::nullopt;
        const QString profile = job.isQuickChat() ? QStringLiteral("chat") : QStringLiteral("work");
        const QJsonObject timing = jobClock->timing(profile, engine);
        const QJsonObject body = resultBody(config.machine, result, clock_.nowMs() - startMs, timing);
        // Kept on disk before the first attempt, so not even a crash in between can lose it.
        const ResultOutbox::Binding binding = bindingOf(config);
        // Named, not made inside the awaited call: GCC 12 can destroy a temporary of an awaited
        // expression twice.
        const ResultOutbox::Unsent finished{job.id, body};
        const bool saved = co_await saveResult(binding, finished);
        if (!self) co_return;
        const Delivery delivery = co_await deliverResult(job.id, config, body, cancel);
        if (!self) co_return;
        if (delivery == Delivery::taken) {
            if (saved) outbox_.clear(binding);
        } else {
            unsent = true;
            if (!saved) {
                // Neither the disk nor the service has it: memory keeps it, and the claim loop takes
                // no job before one of them does.
                held_ = Held{finished, config};
                setResultProblem(unsavedResultText);
            }
        }
    }

    current_.reset();
    // A runner that was stopped meanwhile has reported its own phase; the job's end does not undo it.
    if (config_) report(paused_ ? Phase::Kind::paused : Phase::Kind::online);
    control_.reset();
    currentID_.reset();
    renewal->cancel();
    if (!unsent) preferences_.remove(inflightKey);
    if (poster) poster->deleteLater();
    jobRunning_ = false;
    for (const Completion<bool>& waiter : std::exchange(jobEndWaiters_, {})) waiter.complete(true);
}


#include "moc_MacRunner.cpp"
