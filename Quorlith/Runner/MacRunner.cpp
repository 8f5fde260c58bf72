#include "Quorlith/Runner/MacRunner.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/CLIRun.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerEventTail.h"
#include "Quorlith/Runner/ComputerIndicator.h"
#include "Quorlith/Runner/ComputerServes.h"
#include "Quorlith/Runner/ComputerTools.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/EarlyRows.h"
#include "Quorlith/Runner/JobClock.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LivePoster.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/ProviderCall.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Runner/RunnerHttp.h"
#include "Quorlith/Runner/SentOnce.h"
#include "Quorlith/Runner/LoginShell.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/RequestPath.h"
#include "Quorlith/Wire/Json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>
#include <QStandardPaths>

#include <cmath>
#include <exception>
#include <thread>

Q_LOGGING_CATEGORY(lcRunner, "com.kovsolutions.quorlith.runner")

namespace {

const QString inflightKey = QStringLiteral("ql.mac.inflight-job");
const QString modeCapKey = QStringLiteral("ql.mac.modeCap");
const QString jobsPath = QStringLiteral("/api/home-base/jobs/");

constexpr double requestSeconds = 20;
constexpr double claimSeconds = 40;
constexpr double resultSeconds = 30;
constexpr double heartbeatGap = 60;
constexpr double reportGap = 300;
constexpr double pausedGap = 3;
constexpr double renewGap = 60;
constexpr qint64 enginesMaxAgeMs = 600 * 1000;
constexpr double resultWaitCap = 60;

QString jobPath(const QString& job) { return jobsPath + API::encodePathSegment(job); }

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// A result answer after which the service has the result, or never will: not sent again. Besides 400,
// 401 and 409, every refusal of the service itself is final too (404 for a job it no longer knows, say):
// sent again forever it would hold back every later job of this computer. No answer, a server error or
// "try later" (408, 425, 429) keeps the result for another attempt.
bool isFinalResultAnswer(int status) {
    if (isSuccess(status)) return true;
    return status >= 400 && status <= 499 && status != 408 && status != 425 && status != 429;
}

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

bool MacRunner::Config::sameRunner(const Config& other) const {
    return api == other.api && machine == other.machine && token == other.token;
}

MacRunner::MacRunner(Needs needs, QObject* parent)
    : QObject(parent), clock_(needs.clock), preferences_(needs.preferences), watch_(needs.watch),
      computerScript_(std::move(needs.computerScript)), serves_(new ComputerServes(this)),
      outbox_(std::move(needs.outboxFolder)) {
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

ControlWatch& ControlWatch::shared() {
    static ControlWatch* watch = new ControlWatch;
    return *watch;
}

MacRunner& MacRunner::shared() {
    static MacRunner* runner = [] {
        ControlWatch& watch = ControlWatch::shared();
        new ComputerIndicator(watch, &watch);
        return new MacRunner(Needs{RunnerClock::system(), Preferences::standard(), watch, ComputerAgent::installedScriptPath()});
    }();
    return *runner;
}

ComputerAgent::Context MacRunner::computerContext() const {
    return ComputerAgent::Context{QPointer<ControlWatch>(&watch_), QPointer<ComputerServes>(serves_), computerScript_};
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

std::optional<Engine> MacRunner::engineFor(const QString& provider) const {
    for (const Engine& engine : engines_)
        if (engine.provider == provider) return engine;
    return std::nullopt;
}

double MacRunner::jitter() const { return 1.0 + 0.25 * QRandomGenerator::global()->generateDouble(); }

double MacRunner::timeLimit(const std::optional<qint64>& timeoutMs) {
    const double seconds = timeoutMs ? double(*timeoutMs) / 1000.0 : 600.0;
    // A limit beyond a day is clamped before it reaches a timer.
    return std::clamp(seconds, 5.0, 86400.0);
}

QString MacRunner::workspaceFolder(const QStringList& folders) {
    if (!folders.isEmpty()) return folders.first();
    const QString folder = QDir::homePath() + QStringLiteral("/quorlith-workspace");
    QDir().mkpath(folder);
    return folder;
}

// --- Runner requests ------------------------------------------------------------------------------

QCoro::Task<MacRunner::Answer> MacRunner::post(Config config, QString path, QJsonObject body, double timeout, CancelToken cancel) {
    co_return co_await postBytes(config, path, Json::serialize(body), timeout, cancel);
}

QCoro::Task<MacRunner::Answer> MacRunner::postBytes(Config config, QString path, QByteArray body, double timeout,
                                                    CancelToken cancel) {
    // The path goes after the service base's own path, through the one request-path guard: a path it
    // refuses is never sent, and neither is the token.
    const std::optional<QUrl> url = RequestPath::resolveUnder(config.api, path);
    if (!url) co_return Answer{};

    QNetworkRequest request = Network::request(*url);
    request.setRawHeader("Authorization", "Bearer " + config.token.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    const RunnerHttp::Answer answer = co_await RunnerHttp::send(request, "POST", body, timeout, cancel);
    Answer made;
    made.status = answer.isHttp ? answer.status : 0;
    if (answer.isHttp) made.body = answer.body;
    co_return made;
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

void MacRunner::postPlanUsage(QByteArray bytes, Config config) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) return;
    const QJsonObject body = document.object();
    QMetaObject::invokeMethod(
        this, [this, body, config] { sendPlanUsage(this, body, config); }, Qt::QueuedConnection);
}

QCoro::Task<> MacRunner::sendPlanUsage(QPointer<MacRunner> self, QJsonObject body, Config config) {
    if (!self) co_return;
    co_await self->post(config, QStringLiteral("/api/home-base/usage"), body, requestSeconds);
}

void MacRunner::postSignInLink(QString line, std::shared_ptr<SentOnce> once, Config config, QString job) {
    QMetaObject::invokeMethod(
        this, [this, line, once, config, job] { postLinkStep(this, line, once, config, job); }, Qt::QueuedConnection);
}

QCoro::Task<> MacRunner::postLinkStep(QPointer<MacRunner> self, QString line, std::shared_ptr<SentOnce> once, Config config,
                                      QString job) {
    const std::optional<QString> text = once->take(line);
    if (!text || !self) co_return;
    const QJsonObject body{{QStringLiteral("runner"), config.machine},
                           {QStringLiteral("step"), QStringLiteral("Sign in link ready")},
                           {QStringLiteral("tool"), QStringLiteral("sign_in")},
                           {QStringLiteral("status"), QStringLiteral("running")},
                           {QStringLiteral("output"), *text}};
    co_await self->post(config, jobPath(job), body, requestSeconds);
}

// --- Heartbeat and local-model report -------------------------------------------------------------

QJsonObject MacRunner::heartbeatBody(const Config& config) const {
    QJsonArray engines;
    for (const Engine& engine : engines_) {
        QJsonObject entry{{QStringLiteral("provider"), engine.provider},
                          {QStringLiteral("signedIn"), engine.signedIn ? QJsonValue(*engine.signedIn) : QJsonValue()}};
        if (engine.provider == QLatin1String("codex-cli") || engine.provider == QLatin1String("grok-cli"))
            entry.insert(QStringLiteral("signInLink"), true);
        engines.append(entry);
    }
    const QString version = bundleVersion();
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
    if (engines_.isEmpty() || !enginesCheckedAt_ || clock_.nowMs() - *enginesCheckedAt_ > enginesMaxAgeMs) {
        QList<Engine> found = co_await findEngines();
        if (!self) co_return;
        engines_ = std::move(found);
        enginesCheckedAt_ = clock_.nowMs();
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
    const Config config = *config_;
    QPointer<MacRunner> self(this);
    const LocalModels::Scan scan = co_await LocalModels::scan(cancel);
    if (!self || isCancelled(cancel)) co_return;
    co_await post(config, QStringLiteral("/api/home-base/local-models"), LocalModels::reportBody(config.machine, scan),
                  requestSeconds, cancel);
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
            const double wait = std::min(resultWaitCap, std::ldexp(2.0, std::min(resultRetries, 10)));
            ++resultRetries;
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
            backoff = 2;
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
    const std::shared_ptr<JobControl> control = std::make_shared<JobControl>(timeLimit(job.timeoutMs));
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
        // Kept on disk before the first attempt, so not even a crash in between can lose it. The write
        // (up to a few megabytes, synced to the disk) runs beside the GUI thread.
        const ResultOutbox::Binding binding = bindingOf(config);
        Completion<bool> saved;
        std::thread([outbox = outbox_, binding, unsent = ResultOutbox::Unsent{job.id, body}, saved] {
            saved.complete(outbox.save(binding, unsent));
        }).detach();
        co_await saved;
        if (!self) co_return;
        const Delivery delivery = co_await deliverResult(job.id, config, body, cancel);
        if (!self) co_return;
        if (delivery == Delivery::taken) outbox_.clear(binding);
        else unsent = true;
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

QCoro::Task<JobResult> MacRunner::dispatchJob(ClaimedJob job, Config config, std::shared_ptr<JobControl> control,
                                              LivePoster* poster, CancelToken cancel) {
    QPointer<MacRunner> self(this);
    const std::optional<RunnerInput>& input = job.input;

    // A download job: nothing else of the job is looked at.
    if (input && input->localPull) {
        const std::optional<QString> model = LocalModels::offeredPull(input->localPull);
        if (!model)
            throw RunError(input->localPull->model.value_or(QStringLiteral("That model")) +
                           QStringLiteral(" is not one of the models quorlith offers to get. Nothing was downloaded."));
        poster->postLine(QStringLiteral("Getting ") + *model + QStringLiteral(" with Ollama on this computer"));
        const LocalModels::PullOutcome outcome = co_await LocalModels::pull(*model, 7200, cancel);
        if (!self) throw RunError(outcome.sentence);
        JobResult result;
        result.ok = outcome.downloaded;
        result.model = QStringLiteral("local:ollama");
        if (outcome.downloaded) {
            co_await reportLocalModels(cancel);
            result.output = outcome.sentence;
        } else {
            result.error = outcome.sentence;
        }
        co_return result;
    }

    const std::optional<EngineRoute> route = job.engine ? engineRoute(*job.engine) : std::nullopt;
    if (!route) throw RunError(QStringLiteral("This job did not say which AI to use. Pick one in quorlith and send it again."));
    const QString& name = route->name;

    const bool quickChat = job.isQuickChat();
    QString folder;
    if (quickChat) {
        // A quick chat runs in a folder of the user's own, never one another user could have made first.
        const std::optional<QString> root = PrivateFolder::root();
        const std::optional<QString> chat = root ? CLIArgs::makeQuickChatFolder(*root) : std::nullopt;
        if (!chat)
            throw RunError(QStringLiteral("This Mac could not make a private folder for this chat, so nothing ran. Check the "
                                          "folder permissions in your home folder, then send it again."));
        folder = *chat;
    } else {
        folder = workspaceFolder(config.folders);
    }

    switch (route->kind) {
    case EngineRoute::Kind::cli: {
        const std::optional<QString> purpose = input ? input->purpose : std::nullopt;
        const bool signInJob = purpose ? *purpose == QLatin1String("sign-in") : job.title.startsWith(QLatin1String("Sign in "));
        if (signInJob) co_return co_await signIn(job, config, name, control);

        std::optional<Engine> tool = engineFor(name);
        if (!tool) {
            QList<Engine> found = co_await findEngines();
            if (!self) throw RunError(cliDisplayName(name) + QStringLiteral(" is not installed on this Mac."));
            engines_ = std::move(found);
            enginesCheckedAt_ = clock_.nowMs();
            tool = engineFor(name);
        }
        if (!tool)
            throw RunError(cliDisplayName(name) +
                           QStringLiteral(" is not installed on this Mac. Install it and sign in, or send the job with an API key."));
        if (tool->signedIn == false)
            throw RunError(cliDisplayName(name) + QStringLiteral(" is installed but signed out on this Mac. Open Terminal, run ") +
                           signInCommand(tool->provider) + QStringLiteral(", and sign in. Then send the job again."));

        const QString cap = preferences_.string(modeCapKey).value_or(QStringLiteral("command"));
        const CLIArgs::Effective effective = CLIArgs::effectiveMode(input ? input->launch : std::nullopt, name, cap,
                                                                    input && input->cleared.value_or(false));
        if (effective.lowered)
            poster->postLine(QStringLiteral("This Mac allows up to ") + modeWord(cap) + QStringLiteral(", so the job runs that way"));
        poster->setRows(std::make_shared<EarlyRows>(cliDisplayName(name)));
        co_return co_await runWithTool(job, config, control, poster, *tool, name, folder, quickChat, effective.launch);
    }
    case EngineRoute::Kind::key: {
        if (!job.model || job.model->isEmpty()) throw RunError(QStringLiteral("Pick a model for this job in quorlith, then send it again."));
        QJsonObject keyBody;
        keyBody.insert(QStringLiteral("provider"), name);
        const Answer keyAnswer = co_await post(config, QStringLiteral("/api/home-base/model-key"), keyBody, requestSeconds, cancel);
        if (!self) throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
        co_return co_await runWithKey(keyAnswer, job, control, poster, quickChat, name, *job.model, cancel);
    }
    case EngineRoute::Kind::local: {
        const QString server = LocalModels::displayNames(name).value_or(name);
        if (!LocalModels::baseURL(name)) throw RunError(server + QStringLiteral(" is not something this Mac runs."));
        if (!job.model || job.model->isEmpty())
            throw RunError(QStringLiteral("Pick which ") + server + QStringLiteral(" model runs this job, then send it again."));
        poster->postLine(QStringLiteral("Asking ") + *job.model + QStringLiteral(" on ") + server + QStringLiteral(" on this computer"));
        poster->clock()->mark(QStringLiteral("spawnedMs"));
        const QString prompt = CLIArgs::promptWithFollowUps(job.prompt, input ? input->followUps : std::nullopt);
        const QString text = co_await LocalModels::answer(name, *job.model, prompt, cancel);
        JobResult result;
        result.ok = true;
        result.output = text;
        result.model = job.model;
        co_return result;
    }
    }
    throw RunError(QStringLiteral("This job did not say which AI to use. Pick one in quorlith and send it again."));
}

QCoro::Task<JobResult> MacRunner::signIn(ClaimedJob job, Config config, QString engine, std::shared_ptr<JobControl> control) {
    QPointer<MacRunner> self(this);
    const QString name = cliDisplayName(engine);
    if (engine != QLatin1String("codex-cli") && engine != QLatin1String("grok-cli"))
        throw RunError(name + QStringLiteral(" has no sign-in this Mac can start. On this Mac, open Terminal and sign in there."));

    std::optional<Engine> tool = engineFor(engine);
    if (!tool) {
        QList<Engine> found = co_await findEngines();
        if (!self) throw RunError(name + QStringLiteral(" is not installed on this Mac."));
        engines_ = std::move(found);  // the time of the last full look stays as it was
        tool = engineFor(engine);
    }
    if (!tool) throw RunError(name + QStringLiteral(" is not installed on this Mac."));

    // The sign-in runs under the job's control: a stop of the job ends it like any other program.
    auto once = std::make_shared<SentOnce>();
    const QString jobId = job.id;
    const LoginShell::LineHandler onLine = [self, once, config, jobId](const QString& line) {
        if (MacRunner* runner = self.data()) runner->postSignInLink(line, once, config, jobId);
    };
    const QStringList arguments{QStringLiteral("login"), QStringLiteral("--device-auth")};
    LoginShell::Result result;
    try {
        result = co_await LoginShell::run(tool->path, arguments, std::nullopt, std::nullopt, 900, {}, control, onLine);
    } catch (const LoginShell::Failure& failure) {
        if (failure.kind() == LoginShell::Failure::Kind::stopped)
            throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
        throw;
    }
    if (!self) throw RunError(QStringLiteral("The sign-in did not finish on this Mac. Try again from quorlith."));

    QList<Engine> fresh = co_await findEngines();
    if (!self) throw RunError(QStringLiteral("The sign-in did not finish on this Mac. Try again from quorlith."));
    engines_ = std::move(fresh);
    enginesCheckedAt_ = clock_.nowMs();
    const std::optional<Engine> after = engineFor(engine);
    JobResult made;
    if (result.status == 0 && (!after || after->signedIn != false)) {
        made.ok = true;
        made.output = name + QStringLiteral(" is signed in on this Mac.");
    } else {
        made.error = QStringLiteral("The sign-in did not finish on this Mac. Try again from quorlith.");
        made.log = graphemeTail(result.standardError, 2000);
    }
    co_return made;
}

QCoro::Task<JobResult> MacRunner::runWithTool(ClaimedJob job, Config config, std::shared_ptr<JobControl> control,
                                              LivePoster* poster, Engine tool, QString engine, QString folder, bool quickChat,
                                              std::optional<CLIArgs::Launch> launch) {
    QPointer<MacRunner> self(this);
    auto keepAlive = std::make_shared<Cancellation>();
    poster->watch(keepAlive);

    Toolset toolset = Toolset::none;
    if (!quickChat) {
        if (const auto word = CLIArgs::toolsetFromWord(job.toolset)) toolset = *word;
        else toolset = job.tools == false ? Toolset::none : Toolset::full;
        if (launch && launch->readOnly == true && toolset == Toolset::full) toolset = Toolset::read;
    }

    std::optional<CLIArgs::ComputerLaunch> computer;
    std::optional<ComputerSessionFiles> session;
    if (toolset == Toolset::full && !quickChat && CLIArgs::computerEngines().contains(engine)) {
        const QString mode = launch && launch->mode ? *launch->mode : QStringLiteral("command");
        const ComputerAgent::Prepared prepared = co_await ComputerAgent::prepare(computerContext(), job.id, engine, folder, mode);
        if (!self) throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
        if (prepared.ready && prepared.files) {
            computer = prepared.launch;
            session = prepared.files;
            control->setStopFile(prepared.files->stopFile());
        } else if (prepared.reason) {
            poster->postLine(*prepared.reason);
        }
    }

    QString note = QStringLiteral("Working with ") + cliDisplayName(engine);
    if (quickChat) note += QStringLiteral(", ") + CLIArgs::quickChatNote(engine);
    poster->postLine(note);

    QPointer<ComputerEventTail> tail;
    if (session) {
        tail = new ComputerEventTail(computerContext(), *session, job.id, job.title, poster, this);
        tail->start();
    }

    const QString prompt = CLIArgs::promptWithFollowUps(job.prompt, job.input ? job.input->followUps : std::nullopt);
    const QStringList extra = quickChat ? QStringList() : config.folders.mid(1);
    CLIRun::Options options;
    options.quickChat = quickChat;
    if (job.input) {
        options.effort = job.input->effort;
        options.compactWindow = job.input->compactWindow;
    }

    // Called from the tool's reading thread: they only hand over and return at once. A partial answer is
    // cut to what is posted right there, so the reader's growing text is never copied again.
    CLIRun::Callbacks callbacks;
    callbacks.onPartial = [poster](const QString& text) { poster->sendPartial(graphemeTail(text, 2000)); };
    callbacks.onStep = [poster](const CLIRun::Step& step) { poster->postStep(step); };
    callbacks.onEvent = [poster](RunnerSpeed::Event event) { poster->note(event); };
    callbacks.onPlan = [self, config](const QByteArray& bytes) {
        if (MacRunner* runner = self.data()) runner->postPlanUsage(bytes, config);
    };

    std::optional<JobResult> result;
    std::exception_ptr failure;
    try {
        result = co_await CLIRun::run(engine, tool.path, prompt, job.model, toolset, folder, extra, launch, job.readRule,
                                      job.readAllow, control, computer, options, callbacks);
    } catch (...) {
        failure = std::current_exception();
    }
    if (tail) tail->finish();
    keepAlive->cancel();
    if (failure) std::rethrow_exception(failure);
    co_return *result;
}

QCoro::Task<JobResult> MacRunner::runWithKey(Answer keyAnswer, ClaimedJob job, std::shared_ptr<JobControl> control,
                                             LivePoster* poster, bool quickChat, QString provider, QString model,
                                             CancelToken cancel) {
    QPointer<MacRunner> self(this);
    std::optional<KeyAnswer> key;
    if (isSuccess(keyAnswer.status) && keyAnswer.body) {
        try {
            key = KeyAnswer::fromJson(Json::parse(*keyAnswer.body));
        } catch (const DecodingError&) {
        }
    }
    if (!key) {
        if (keyAnswer.body) {
            try {
                const ServerWords words = ServerWords::fromJson(Json::parse(*keyAnswer.body));
                if (words.error) throw RunError(*words.error);
            } catch (const DecodingError&) {
            }
        }
        throw RunError(QStringLiteral("This Mac could not get your ") + provider + QStringLiteral(" key (") +
                       QString::number(keyAnswer.status) + QStringLiteral("). Add your AI in quorlith, then try again."));
    }

    const std::optional<RunnerInput>& input = job.input;
    const QString prompt = CLIArgs::promptWithFollowUps(job.prompt, input ? input->followUps : std::nullopt);
    const std::optional<CLIArgs::Launch> launch = input ? input->launch : std::nullopt;
    const Toolset toolset =
        CLIArgs::toolsetFromWord(job.toolset).value_or(job.tools == false ? Toolset::none : Toolset::full);
    const bool readOnly = launch && launch->readOnly == true;
    if (!quickChat && toolset == Toolset::full && !readOnly) {
        // The computer tools act on this computer, so this Mac's highest mode holds for them too.
        const QString cap = preferences_.string(modeCapKey).value_or(QStringLiteral("command"));
        const CLIArgs::Effective effective = CLIArgs::effectiveMode(launch, provider, cap, input && input->cleared.value_or(false));
        if (effective.lowered)
            poster->postLine(QStringLiteral("This Mac allows up to ") + modeWord(cap) + QStringLiteral(", so the job runs that way"));
        const QString mode = effective.launch && effective.launch->mode ? *effective.launch->mode : QStringLiteral("command");
        const std::optional<JobResult> viaComputer =
            co_await ComputerAgent::runJob(computerContext(), job, provider, model, key->values, mode, prompt, control, poster);
        if (!self) throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
        if (viaComputer) co_return *viaComputer;
    }

    poster->postLine(QStringLiteral("Asking ") + model);
    poster->clock()->mark(QStringLiteral("spawnedMs"));
    const QString text = co_await askProvider(provider, key->values, model, prompt, cancel);
    JobResult result;
    result.ok = true;
    result.output = text;
    result.model = job.model;
    co_return result;
}
