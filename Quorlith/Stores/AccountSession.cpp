/*
 * Builds and tears down the object graph of one signed-in account and business. The constructor
 * makes a request scope, the server features and an API tied to both, then hands that API and the
 * context's shared services to the stores, with later stores taking references or pointers to
 * earlier ones. Work ends through abort(), which announces the closing once and closes the request
 * scope, or through close(), which also waits for the runner to shut down. The destructor calls
 * abort() again and frees the stores in an order that keeps what they point to alive.
 */
#include "Quorlith/Stores/AccountSession.h"

#include "Quorlith/Platform/FileManager.h"
#include "Quorlith/Stores/Chat/MediaSaver.h"
#include <QStandardPaths>
#include "Quorlith/Stores/Chat/ApprovalsPoller.h"
#include "Quorlith/Stores/Chat/QtSpeechEngine.h"
#include "Quorlith/Stores/Chat/Speaker.h"

#include "Quorlith/Runner/ComputerTools.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Service/RequestScope.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/ServiceConfig.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "Quorlith/Stores/Bots/BotPages.h"
#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/MarkdownMemo.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/Computers/DeskSessions.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/Stores/Computers/FrameCache.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Stores/Mind/GraphCache.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "Quorlith/Stores/Mind/OrbitPositions.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Stores/Notes/NotesStore.h"
#include "Quorlith/Stores/Work/HomeModel.h"
#include "Quorlith/Stores/Tools/HealCache.h"
#include "Quorlith/Stores/Tools/ToolRuns.h"
#include "Quorlith/Stores/FirstRun/FirstRunAttach.h"
#include "Quorlith/Stores/FirstRun/FirstRunService.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Service/LaunchGate.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"

#include <QPointer>

// The order of the statements matters: many dereference members made further up, and moving one
// above what it uses would dereference an empty unique_ptr.
AccountSession::AccountSession(AppContext& context, std::optional<QString> business, QObject* parent)
    : QObject(parent),
      context_(context),
      business_(std::move(business)),
      scope_(std::make_unique<RequestScope>()),
      features_(std::make_unique<ServerFeatures>(context.preferences(), context.serviceBase())) {
    API::Links links = context.links();
    // These links are raw pointers. `scope_` and `features_` are declared before `api_`, so they
    // are destroyed after it.
    links.features = features_.get();
    links.business = business_;
    links.scope = scope_.get();
    links.scoped = true;
    api_ = std::make_unique<API>(context.serviceBase(), &context.tokens(), std::move(links));
    botPages_ = std::make_unique<BotPages>(*api_);
    model_ = std::make_unique<AppModel>(*api_, context.preferences(), &context.faces(), botPages_.get());
    // The clock is a plain member declared ahead of the stores, so the references they take to it
    // stay valid until the last of them is gone.
    chats_ = std::make_unique<ServerChats>(*api_, chatClock_);
    modes_ = std::make_unique<ChatModes>(*api_, context.preferences(), context.ownerCheck());
    ask_ = std::make_unique<AskStore>(*api_, *chats_, *modes_, context.preferences(), chatClock_,
                                      context.notices(), ServiceConfig::cardCatalogID(api_->base()));
    names_ = std::make_unique<NameSync>(*api_, context.yourName());
    watch_ = std::make_unique<ControlWatch>();
    // The runner keeps this computer's connection and pause switch in the standard store.
    runner_ = std::make_unique<MacRunner>(MacRunner::Needs{runnerClock_, context.standardPreferences(),
                                                           *watch_, ComputerAgent::installedScriptPath(),
                                                           RunnerNet{&context.network()}});
    // The approval key is the signed-in account's own.
    approvalDevice_ = std::make_unique<ApprovalDevice>(context.secrets(), context.session().email());
    approvalSigner_ = std::make_unique<ApprovalSigner>(*api_, context.secrets(), context.ownerCheck(), *approvalDevice_,
                                                       context.session().email());
    // Decisions go through the signer, which was given the device made before it; the destructor
    // frees the three in the opposite order.
    approvals_ = std::make_unique<ApprovalActions>(*api_, *approvalSigner_, chatClock_);
    graph_ = std::make_unique<GraphCache>(*api_, &context.notices(), context.session().email());
    orbitPositions_ = std::make_unique<OrbitPositions>(context.snapshots());
    modelCatalog_ = std::make_unique<ModelCatalogStore>(*api_, context.preferences(), &context.notices());
    models_ = std::make_unique<ModelStore>(
        ModelStore::Needs{*api_, context.preferences(), modelCatalog_.get(), &context.notices(), {}});
    mediaSaver_ = std::make_unique<MediaSaver>(context.network(), context.serviceBase(),
                                               QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                               &showInFileManager);
    frames_ = std::make_unique<FrameCache>(context.preferences(), context.notices(), FrameCache::defaultFolder());
    desks_ = std::make_unique<DeskSessions>(DeskSessions::defaultViewerProgram(), business_, &context.notices());
    // Every turn carries the catalog's chat pick when it is a model.
    ask_->setChatPickSource([catalog = modelCatalog_.get()]() -> std::optional<AskStore::ModelPick> {
        // The catalog is read at each call, so a pick made later counts without setting the source
        // again.
        const std::optional<CatalogPick>& pick = catalog->chatPick();
        // Two cases give no model: nothing is picked, or the pick has no `chosen` part.
        if (!pick || !pick->chosen) return std::nullopt;
        return AskStore::ModelPick{pick->chosen->maker, pick->chosen->model};
    });
    speech_ = std::make_unique<QtSpeechEngine>();
    speaker_ = std::make_unique<Speaker>(*speech_);
    approvalsPoller_ = std::make_unique<ApprovalsPoller>(*api_, chatClock_);
    mindFocus_ = std::make_unique<MindFocus>();
    notes_ = std::make_unique<NotesStore>(*api_, *graph_, chatClock_, *mindFocus_);
    markdown_ = std::make_unique<MarkdownMemo>();
    tasks_ = std::make_unique<TaskStore>(*api_);
    inbox_ = std::make_unique<InboxModel>(InboxModel::Needs{*api_, *tasks_, *model_, *features_, chatClock_});
    businessStore_ = std::make_unique<BusinessStore>(*api_);
    {
        // The context's own first-run service looks up the current account at each call and may
        // find none; this one is bound to this session for its whole life.
        LiveFirstRunService::Links links;
        links.network = &context.network();
        links.base = context.serviceBase();
        // The lambda holds its own copy of the API, so the optional it returns is always filled.
        links.api = [api = *api_]() { return std::optional<API>(api); };
        // A raw pointer to the same store that `parts.business` gets below; the destructor
        // therefore frees `firstRunAttach_` before `businessStore_`.
        links.business = [store = businessStore_.get()]() { return store; };
        FirstRunAttach::Parts parts;
        parts.service = std::make_unique<LiveFirstRunService>(std::move(links));
        parts.business = businessStore_.get();
        parts.model = model_.get();
        parts.preferences = &context.preferences();
        parts.standard = &context.standardPreferences();
        parts.dataFolder = context.firstRun().dataFolder();
        firstRunAttach_ = std::make_unique<FirstRunAttach>(std::move(parts));
    }
    liveJobs_ = std::make_unique<LiveJobs>(*api_, chatClock_);
    heal_ = std::make_unique<HealCache>(*api_, chatClock_);
    toolRuns_ = std::make_unique<ToolRuns>(*api_, context.preferences(), chatClock_);
    // Home keeps reloading while the first read of the business runs; a switch replaces this session.
    QPointer<AppContext> owner(&context);
    home_ = std::make_unique<HomeModel>(HomeModel::Needs{
        *api_, chatClock_, *model_, context.preferences(), &context.launchGate(),
        [owner, attach = firstRunAttach_.get()] {
            // Either source is enough: the context's first run still reading, or this account's
            // attach still working. With the context gone, only the attach counts.
            return (owner && owner->firstRun().work().state == FirstRunStore::Work::State::reading) ||
                   attach->state() == FirstRunAttach::State::working;
        },
        [owner](const QString& business) {
            // Queued: the switch closes this session, which must not end inside the menu's own call.
            QMetaObject::invokeMethod(
                owner.data(),
                [owner, business] {
                    // Checked again because the context may have gone between the menu's call and
                    // this queued one.
                    if (!owner) return;
                    // The context and id are parameters, not captures: a coroutine copies its
                    // parameters into its own frame, while captures would die with the closure as
                    // soon as the queued call returns, long before the switch has finished.
                    [](QPointer<AppContext> context, QString id) -> QCoro::Task<> {
                        if (context) co_await context->switchBusiness(id);
                    }(owner, business);
                },
                Qt::QueuedConnection);
        }});
    repeatJobs_ = std::make_unique<RepeatJobsStore>(*api_);
}

// Only the members whose order matters or that are listed here are reset by hand. The rest, such
// as `markdown_`, `liveJobs_` and `mediaSaver_`, follow in reverse order of declaration, ending
// with `api_`, `features_`, `scope_` and the clocks.
AccountSession::~AccountSession() {
    // Must come before the resets, so that listeners to closing() still find every store in place.
    // After an earlier close() it emits nothing more.
    abort();
    toolRuns_.reset();
    heal_.reset();
    repeatJobs_.reset();
    // Home's reading check holds a raw pointer to `firstRunAttach_`, so Home goes first.
    home_.reset();
    // The inbox refers to `tasks_` and `model_`, which are both freed later.
    inbox_.reset();
    tasks_.reset();
    firstRunAttach_.reset();
    businessStore_.reset();
    // The notes refer to the focus and the graph, so they go before both.
    notes_.reset();
    mindFocus_.reset();
    orbitPositions_.reset();
    graph_.reset();
    approvalsPoller_.reset();
    // The speaker refers to the speech engine and must not outlive it.
    speaker_.reset();
    speech_.reset();
    desks_.reset();
    frames_.reset();
    approvals_.reset();
    approvalSigner_.reset();
    approvalDevice_.reset();
    // The runner first (its job's programs end with it), then the tools' watch (the shell let go of
    // its indicator when the account changed).
    runner_.reset();
    watch_.reset();
    // Stores first (they may still hold streams), the request scope last. The chat store reads the
    // catalog's pick, so it goes before the catalog.
    models_.reset();
    names_.reset();
    // `modelCatalog_` is declared after `ask_`, so leaving this to the automatic order would free
    // the catalog while the pick source still points to it.
    ask_.reset();
    modelCatalog_.reset();
    modes_.reset();
    chats_.reset();
    // The model was given a pointer to `botPages_`, so the pages stay until it is gone.
    model_.reset();
    botPages_.reset();
}

void AccountSession::abort() {
    if (!closed_) {
        // Set before the signal, so a listener that calls abort() itself does not cause a second
        // closing().
        closed_ = true;
        Q_EMIT closing();
    }
    // Outside the check, so it runs on every call: after a close(), the destructor closes the
    // scope once more.
    scope_->close();
}

QCoro::Task<> AccountSession::close() {
    QPointer<AccountSession> self(this);
    // The runner was given the network manager and neither `api_` nor `scope_`, so closing the
    // scope is not what ends it; that is left to its own shutdown.
    abort();
    // A running job is stopped and reported as not finished before the session goes; the wait is
    // bounded, so a silent service cannot hold a sign-out.
    co_await runner_->shutdown();
    // The session may have been destroyed during the wait, so members may be used only after this
    // check.
    if (!self) co_return;
}

#include "moc_AccountSession.cpp"
