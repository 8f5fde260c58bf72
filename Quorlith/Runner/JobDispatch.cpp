#include "Quorlith/Runner/JobDispatch.h"

#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/ProcessGroup.h"
#include "Quorlith/Runner/CLIRun.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/ComputerEventTail.h"
#include "Quorlith/Runner/EarlyRows.h"
#include "Quorlith/Runner/JobClock.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/JobFolders.h"
#include "Quorlith/Runner/LivePoster.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/LoginShell.h"
#include "Quorlith/Runner/ProviderCall.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Runner/SentOnce.h"
#include "Quorlith/Wire/Json.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QJsonDocument>

#include <exception>
#include <QThreadPool>
#include <utility>

namespace {

// Said in a job's live card when its programs run without the fence, as the owner allowed.
QString unfencedLine() { return QStringLiteral("This computer runs this job's programs without the fence, as you allowed"); }


// The stop of a job that runs no program of its own (a provider's answer, a local model server, a model
// download): the runner's stop, a stop of the job by its owner or the service, or its time limit ends
// the request at once, and the job reports itself stopped or timed out rather than as a failed request.
class RequestWatch {
public:
    RequestWatch(RunnerClock& clock, std::shared_ptr<JobControl> control, const CancelToken& runner, double limit)
        : control_(std::move(control)), token_(std::make_shared<Cancellation>()),
          limitWait_(std::make_shared<Cancellation>()), limit_(limit) {
        if (runner) QObject::connect(runner.get(), &Cancellation::cancelled, token_.get(), &Cancellation::cancel);
        // A stop may come from any thread; the request is cancelled on the thread it runs on.
        std::weak_ptr<Cancellation> weak = token_;
        control_->onStop([weak] {
            QObject* app = QCoreApplication::instance();
            if (!app) return;
            QMetaObject::invokeMethod(app, [weak] {
                if (const CancelToken token = weak.lock()) token->cancel();
            });
        });
        enforceLimit(clock, control_, limitWait_, limit);
    }
    ~RequestWatch() { limitWait_->cancel(); }
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;

    [[nodiscard]] const CancelToken& token() const { return token_; }

    // After the request ended (with an answer or an error): the job's own words when it was stopped.
    void throwIfStopped(const QString& subject) const {
        const std::optional<JobControl::By> by = control_->by();
        if (!by) return;
        if (*by == JobControl::By::timeout) {
            const qint64 seconds = qint64(limit_);
            throw RunError(subject + QStringLiteral(" took longer than ") + QString::number(seconds / 60) +
                               QStringLiteral(" minutes, so this Mac stopped it."),
                           std::nullopt, QStringLiteral("timeout"), QString::number(seconds));
        }
        throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
    }

private:
    static QCoro::Task<> enforceLimit(RunnerClock& clock, std::shared_ptr<JobControl> control, CancelToken done, double limit) {
        co_await clock.sleep(limit, done);
        if (!done->isCancelled()) control->stop(JobControl::By::timeout);
    }

    std::shared_ptr<JobControl> control_;
    CancelToken token_;
    CancelToken limitWait_;
    double limit_ = 0;
};


const QString modeCapKey = QStringLiteral("ql.mac.modeCap");

}

JobDispatch::JobDispatch(RunnerClock& clock, Preferences& preferences, RunnerNet net, ComputerAgent::Context computer,
                         QObject* parent)
    : QObject(parent), clock_(clock), preferences_(preferences), net_(std::move(net)), computer_(std::move(computer)) {}

void JobDispatch::setEngines(QList<Engine> engines, qint64 at) {
    engines_ = std::move(engines);
    enginesCheckedAt_ = at;
}

QCoro::Task<> JobDispatch::reportLocalModels(RunnerNet net, Config config, CancelToken cancel) {
    const LocalModels::Scan scan = co_await LocalModels::scan(net, cancel);
    if (isCancelled(cancel)) co_return;
    co_await RunnerLink::post(net.manager, config, QStringLiteral("/api/home-base/local-models"), LocalModels::reportBody(config.machine, scan),
                              RunnerLink::requestSeconds, cancel);
}

std::optional<Engine> JobDispatch::engineFor(const QString& provider) const {
    for (const Engine& engine : engines_)
        if (engine.provider == provider) return engine;
    return std::nullopt;
}

QCoro::Task<int> JobDispatch::prepareStart() {
    QPointer<JobDispatch> self(this);
    if (std::exchange(prepared_, true)) co_return 0;
    // Off the GUI thread: the process table is read whole, the folders removed, the fence tried once.
    // On the application's pool, which the application waits for as it ends.
    Completion<int> done;
    QThreadPool::globalInstance()->start([done] {
        const int ended = ProcessGroup::endOrphanedRuns();
        JobFolders::clean();
        (void)Fence::available();
        done.complete(ended);
    });
    const int ended = co_await done;
    if (self) self->fenced_ = Fence::known();
    co_return ended;
}

QCoro::Task<> JobDispatch::tryFenceAgain() {
    if (fenced_ == true) co_return;
    QPointer<JobDispatch> self(this);
    // Blocking for at most the probe's limit, so on the pool.
    Completion<bool> tried;
    QThreadPool::globalInstance()->start([tried] { tried.complete(Fence::available()); });
    const bool fenced = co_await tried;
    if (!self || self->fenced_ == fenced) co_return;
    self->fenced_ = fenced;
    Q_EMIT self->fencedChanged();
}

QString JobDispatch::unfencedKey(const QString& machine) { return QStringLiteral("ql.mac.runUnfenced.") + machine; }

bool JobDispatch::unfencedAllowed(const QString& machine) const {
    return !machine.isEmpty() && preferences_.flag(unfencedKey(machine)).value_or(false);
}

bool JobDispatch::programsMayRun(const QString& machine) const { return fenced_ == true || unfencedAllowed(machine); }

ComputerAgent::Context JobDispatch::computerContext(const QString& machine) const {
    ComputerAgent::Context context = computer_;
    context.unfencedAllowed = unfencedAllowed(machine);
    return context;
}

void JobDispatch::postPlanUsage(QByteArray bytes, Config config) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) return;
    const QJsonObject body = document.object();
    QMetaObject::invokeMethod(
        this, [this, body, config] { sendPlanUsage(this, body, config); }, Qt::QueuedConnection);
}

QCoro::Task<> JobDispatch::sendPlanUsage(QPointer<JobDispatch> self, QJsonObject body, Config config) {
    if (!self) co_return;
    co_await RunnerLink::post(self->net_.manager, config, QStringLiteral("/api/home-base/usage"), body, RunnerLink::requestSeconds);
}

void JobDispatch::postSignInLink(QString line, std::shared_ptr<SentOnce> once, Config config, QString job) {
    QMetaObject::invokeMethod(
        this, [this, line, once, config, job] { postLinkStep(this, line, once, config, job); }, Qt::QueuedConnection);
}

QCoro::Task<> JobDispatch::postLinkStep(QPointer<JobDispatch> self, QString line, std::shared_ptr<SentOnce> once, Config config,
                                      QString job) {
    const std::optional<QString> text = once->offer(line);
    if (!text || !self) co_return;
    const QJsonObject body{{QStringLiteral("runner"), config.machine},
                           {QStringLiteral("step"), QStringLiteral("Sign in link ready")},
                           {QStringLiteral("tool"), QStringLiteral("sign_in")},
                           {QStringLiteral("status"), QStringLiteral("running")},
                           {QStringLiteral("output"), *text}};
    co_await RunnerLink::post(self->net_.manager, config, RunnerLink::jobPath(job), body, RunnerLink::requestSeconds);
}

QCoro::Task<JobResult> JobDispatch::dispatchJob(ClaimedJob job, Config config, std::shared_ptr<JobControl> control,
                                              LivePoster* poster, CancelToken cancel) {
    QPointer<JobDispatch> self(this);
    const std::optional<RunnerInput>& input = job.input;

    // A download job: nothing else of the job is looked at.
    if (input && input->localPull) {
        const std::optional<QString> model = LocalModels::offeredPull(input->localPull);
        if (!model)
            throw RunError(input->localPull->model.value_or(QStringLiteral("That model")) +
                           QStringLiteral(" is not one of the models quorlith offers to get. Nothing was downloaded."));
        poster->postNote(QStringLiteral("Getting ") + *model + QStringLiteral(" with Ollama on this computer"));
        // A download may take its two hours unless the job set a limit of its own.
        const double limit = job.timeoutMs ? control->limit() : 7200;
        const RequestWatch watch(clock_, control, cancel, limit);
        LocalModels::PullOutcome outcome;
        try {
            outcome = co_await LocalModels::pull(net_, *model, 7200, watch.token());
        } catch (...) {
            watch.throwIfStopped(QStringLiteral("Getting ") + *model);
            throw;
        }
        watch.throwIfStopped(QStringLiteral("Getting ") + *model);
        if (!self) throw RunError(outcome.sentence);
        JobResult result;
        result.ok = outcome.downloaded;
        result.model = QStringLiteral("local:ollama");
        if (outcome.downloaded) {
            co_await reportLocalModels(self->net_, config, cancel);
            result.output = outcome.sentence;
        } else {
            result.error = outcome.sentence;
        }
        co_return result;
    }

    const std::optional<EngineRoute> route = job.engine ? parseEngine(*job.engine) : std::nullopt;
    if (!route) throw RunError(QStringLiteral("This job did not say which AI to use. Pick one in quorlith and send it again."));
    const QString& name = route->name;

    // The jobs of another account never find what this one's left in their folders; and no job finds
    // what the run before it shared with the application (its computer folder, events and answers).
    // Off the GUI thread: a job may have left many files behind.
    const bool otherAccount = cleanedFor_ && cleanedFor_ != config.account;
    cleanedFor_ = config.account;
    Completion<bool> cleaned;
    QThreadPool::globalInstance()->start([cleaned, otherAccount] {
        if (otherAccount) JobFolders::clean();
        JobFolders::endEarlierRuns();
        cleaned.complete(true);
    });
    co_await cleaned;
    if (!self) throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));

    // Each granted folder is bound as it was granted: one that now leads elsewhere through a link, or
    // that is a home folder, holds one, or holds keys, is left out, and the job says so.
    QStringList granted;
    for (const QString& path : job.isQuickChat() ? QStringList() : config.folders) {
        if (const std::optional<QString> refused = Fence::grantRefused(path)) {
            poster->postNote(QStringLiteral("This Mac left out the folder ") + path + QStringLiteral(": ") + *refused +
                             QStringLiteral(", so this job cannot reach it"));
            continue;
        }
        granted << path;
    }
    config.folders = granted;

    const bool quickChat = job.isQuickChat();
    QString folder;
    if (quickChat) {
        // A quick chat runs in a folder of its own that only the owner can enter, never one another user
        // (or another job) could have made first.
        const std::optional<QString> chat = JobFolders::quickChat(job.id);
        if (!chat)
            throw RunError(QStringLiteral("This Mac could not make a private folder for this chat, so nothing ran. Check the "
                                          "folder permissions in your home folder, then send it again."));
        folder = *chat;
    } else if (!config.folders.isEmpty()) {
        folder = config.folders.first();
    } else {
        const std::optional<QString> own = JobFolders::workspace(job.id);
        if (!own)
            throw RunError(QStringLiteral("This Mac could not make a private folder for this job, so nothing ran. Check the "
                                          "folder permissions in your home folder, then send it again."));
        folder = *own;
    }

    switch (route->kind) {
    case EngineRoute::Kind::cli: {
        // Where no fence can be made, no tool starts unless the owner allowed it for this computer; the
        // fence is tried again first, since bubblewrap may have come since.
        co_await tryFenceAgain();
        if (!self) throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
        if (!programsMayRun(config.machine)) throw RunError(Fence::unavailableSentence(), std::nullopt, QStringLiteral("unfenced"));
        if (fenced_ != true) poster->postNote(unfencedLine());
        const std::optional<QString> purpose = input ? input->purpose : std::nullopt;
        const bool signInJob = purpose ? *purpose == QLatin1String("sign-in") : job.title.startsWith(QLatin1String("Sign in "));
        if (signInJob) co_return co_await signIn(job, config, name);

        std::optional<Engine> tool = engineFor(name);
        if (!tool) {
            QList<Engine> found = co_await findEngines(unfencedAllowed(config.machine));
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
            poster->postNote(QStringLiteral("This Mac allows up to ") + modeDisplayName(cap) + QStringLiteral(", so the job runs that way"));
        poster->setRows(std::make_shared<EarlyRows>(cliDisplayName(name)));
        co_return co_await runWithTool(job, config, control, poster, *tool, name, folder, quickChat, effective.launch);
    }
    case EngineRoute::Kind::key: {
        if (!job.model || job.model->isEmpty()) throw RunError(QStringLiteral("Pick a model for this job in quorlith, then send it again."));
        QJsonObject keyBody;
        keyBody.insert(QStringLiteral("provider"), name);
        const RunnerLink::Answer keyAnswer = co_await RunnerLink::post(net_.manager, config, QStringLiteral("/api/home-base/model-key"), keyBody, RunnerLink::requestSeconds, cancel);
        if (!self) throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
        co_return co_await runWithKey(keyAnswer, job, control, poster, quickChat, name, *job.model, cancel, config.machine);
    }
    case EngineRoute::Kind::local: {
        const QString server = LocalModels::displayNames(name).value_or(name);
        if (!LocalModels::baseURL(name, net_.ports)) throw RunError(server + QStringLiteral(" is not something this Mac runs."));
        if (!job.model || job.model->isEmpty())
            throw RunError(QStringLiteral("Pick which ") + server + QStringLiteral(" model runs this job, then send it again."));
        poster->postNote(QStringLiteral("Asking ") + *job.model + QStringLiteral(" on ") + server + QStringLiteral(" on this computer"));
        poster->clock()->mark(QStringLiteral("spawnedMs"));
        const QString prompt = CLIArgs::promptWithFollowUps(job.prompt, input ? input->followUps : std::nullopt);
        const RequestWatch watch(clock_, control, cancel, control->limit());
        QString text;
        try {
            text = co_await LocalModels::answer(net_, name, *job.model, prompt, watch.token());
        } catch (...) {
            watch.throwIfStopped(*job.model);
            throw;
        }
        watch.throwIfStopped(*job.model);
        JobResult result;
        result.ok = true;
        result.output = text;
        result.model = job.model;
        co_return result;
    }
    }
    throw RunError(QStringLiteral("This job did not say which AI to use. Pick one in quorlith and send it again."));
}

QCoro::Task<JobResult> JobDispatch::signIn(ClaimedJob job, Config config, QString engine) {
    QPointer<JobDispatch> self(this);
    const QString name = cliDisplayName(engine);
    if (engine != QLatin1String("codex-cli") && engine != QLatin1String("grok-cli"))
        throw RunError(name + QStringLiteral(" has no sign-in this Mac can start. On this Mac, open Terminal and sign in there."));

    std::optional<Engine> tool = engineFor(engine);
    if (!tool) {
        QList<Engine> found = co_await findEngines(unfencedAllowed(config.machine));
        if (!self) throw RunError(name + QStringLiteral(" is not installed on this Mac."));
        engines_ = std::move(found);  // the time of the last full look stays as it was
        tool = engineFor(engine);
    }
    if (!tool) throw RunError(name + QStringLiteral(" is not installed on this Mac."));

    // The sign-in runs under no job control: the owner may be finishing it on another device, so a stop
    // of the job (by the owner or the service) leaves it to end by itself or by its time limit.
    auto once = std::make_shared<SentOnce>();
    const QString jobId = job.id;
    const LoginShell::LineHandler onLine = [self, once, config, jobId](const QString& line) {
        if (JobDispatch* runner = self.data()) runner->postSignInLink(line, once, config, jobId);
    };
    const QStringList arguments{QStringLiteral("login"), QStringLiteral("--device-auth")};
    Fence::Sight sight;
    sight.unfencedAllowed = unfencedAllowed(config.machine);
    sight.engine = engine;
    const LoginShell::Result result =
        co_await LoginShell::run(tool->path, arguments, std::nullopt, std::nullopt, 900, {}, nullptr, onLine, sight);
    if (!self) throw RunError(QStringLiteral("The sign-in did not finish on this Mac. Try again from quorlith."));

    QList<Engine> fresh = co_await findEngines(unfencedAllowed(config.machine));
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

QCoro::Task<JobResult> JobDispatch::runWithTool(ClaimedJob job, Config config, std::shared_ptr<JobControl> control,
                                              LivePoster* poster, Engine tool, QString engine, QString folder, bool quickChat,
                                              std::optional<CLIArgs::Launch> launch) {
    QPointer<JobDispatch> self(this);
    auto keepAlive = std::make_shared<Cancellation>();
    poster->keepAlive(keepAlive);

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
        const ComputerAgent::Prepared prepared = co_await ComputerAgent::prepare(computerContext(config.machine), job.id, engine, folder, mode);
        if (!self) throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
        if (prepared.ready && prepared.files) {
            computer = prepared.launch;
            session = prepared.files;
            control->setStopFile(prepared.files->stopFile());
        } else if (prepared.reason) {
            poster->postNote(*prepared.reason);
        }
    }

    QString note = QStringLiteral("Working with ") + cliDisplayName(engine);
    if (quickChat) note += QStringLiteral(", ") + CLIArgs::quickChatNote(engine);
    poster->postNote(note);
    for (const QString& line : CLIArgs::readNotes(engine, toolset, job.readRule, job.readAllow)) poster->postNote(line);

    QPointer<ComputerEventTail> tail;
    if (session) {
        tail = new ComputerEventTail(computerContext(config.machine), *session, job.id, job.title, poster, this);
        tail->start();
    }

    const QString prompt = CLIArgs::promptWithFollowUps(job.prompt, job.input ? job.input->followUps : std::nullopt);
    const QStringList extra = quickChat ? QStringList() : config.folders.mid(1);
    CLIRun::Options options;
    options.quickChat = quickChat;
    // A full job writes its granted folders; a read job only reads them (its own folder it writes).
    if (toolset == Toolset::full) options.writable = QStringList{folder} + extra;
    options.unfencedAllowed = unfencedAllowed(config.machine);
    if (session) {
        options.computerLent << session->dir;
        if (const std::optional<QString> script = computerContext(config.machine).script) options.computerLent << *script;
    }
    if (job.input) {
        options.effort = job.input->effort;
        options.compactWindow = job.input->compactWindow;
    }

    // Called from the tool's reading thread: they only hand over and return at once. A partial answer is
    // cut to what is posted right there, so the reader's growing text is never copied again.
    CLIRun::Callbacks callbacks;
    callbacks.onPartial = [poster](const QString& text) { poster->sendPartial(graphemeTail(text, 2000)); };
    callbacks.onStep = [poster](const CLIRun::Step& step) { poster->postStep(step); };
    callbacks.onEvent = [poster](RunnerSpeed::Event event) { poster->markSpeed(event); };
    callbacks.onPlan = [self, config](const QByteArray& bytes) {
        if (JobDispatch* runner = self.data()) runner->postPlanUsage(bytes, config);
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

QCoro::Task<JobResult> JobDispatch::runWithKey(RunnerLink::Answer keyAnswer, ClaimedJob job, std::shared_ptr<JobControl> control,
                                             LivePoster* poster, bool quickChat, QString provider, QString model,
                                             CancelToken cancel, QString machine) {
    QPointer<JobDispatch> self(this);
    std::optional<KeyAnswer> key;
    if (RunnerLink::isSuccess(keyAnswer.status) && keyAnswer.body) {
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
            poster->postNote(QStringLiteral("This Mac allows up to ") + modeDisplayName(cap) + QStringLiteral(", so the job runs that way"));
        const QString mode = effective.launch && effective.launch->mode ? *effective.launch->mode : QStringLiteral("command");
        const std::optional<JobResult> viaComputer =
            co_await ComputerAgent::runJob(computerContext(machine), job, provider, model, key->values, mode, prompt, control, poster);
        if (!self) throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
        if (viaComputer) co_return *viaComputer;
    }

    poster->postNote(QStringLiteral("Asking ") + model);
    poster->clock()->mark(QStringLiteral("spawnedMs"));
    const RequestWatch watch(clock_, control, cancel, control->limit());
    QString text;
    try {
        text = co_await askProvider(net_, provider, key->values, model, prompt, watch.token());
    } catch (...) {
        watch.throwIfStopped(model);
        throw;
    }
    watch.throwIfStopped(model);
    JobResult result;
    result.ok = true;
    result.output = text;
    result.model = job.model;
    co_return result;
}

#include "moc_JobDispatch.cpp"
