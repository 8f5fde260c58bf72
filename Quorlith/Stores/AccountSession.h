#pragma once

#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Chat/ChatClock.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>

class AppContext;
class AppModel;
class ApprovalActions;
class ApprovalDevice;
class ApprovalSigner;
class ApprovalsPoller;
class QtSpeechEngine;
class Speaker;
class AskStore;
class BotPages;
class BusinessStore;
class FirstRunAttach;
class ChatModes;
class ControlWatch;
class GraphCache;
class OrbitPositions;
class DeskSessions;
class FrameCache;
class MacRunner;
class MarkdownMemo;
class MediaSaver;
class MindFocus;
class ModelCatalogStore;
class ModelStore;
class NameSync;
class NotesStore;
class RequestScope;
class ServerChats;
class ServerFeatures;
class TaskStore;
class InboxModel;
class LiveJobs;
class HomeModel;
class HealCache;
class ToolRuns;
class RepeatJobsStore;

// Everything of one signed-in account and chosen business: its request routine (token and business
// header, in a request scope of its own) and its stores. Made by the AppContext when the session
// becomes signed in; closed and destroyed on sign-out, on an unauthorized end and on a business
// switch. Closing aborts every request it started, so a late answer can never land in the next
// account's state.
//
// A new store of the account joins here: a member made in the constructor over `api()`, declared
// after what it uses, with a getter.
class AccountSession final : public QObject {
    Q_OBJECT
public:
    AccountSession(AppContext& context, std::optional<QString> business, QObject* parent = nullptr);
    ~AccountSession() override;

    [[nodiscard]] AppContext& context() const { return context_; }
    [[nodiscard]] const std::optional<QString>& business() const { return business_; }
    // The account's request routine; a copy keeps the session's scope.
    [[nodiscard]] const API& api() const { return *api_; }
    [[nodiscard]] RequestScope& requests() const { return *scope_; }

    [[nodiscard]] ServerFeatures& features() const { return *features_; }
    [[nodiscard]] AppModel& model() const { return *model_; }
    // The bots' own pages, one store per bot, shared by every screen that shows or changes one.
    [[nodiscard]] BotPages& botPages() const { return *botPages_; }
    [[nodiscard]] ServerChats& chats() const { return *chats_; }
    [[nodiscard]] ChatModes& modes() const { return *modes_; }
    [[nodiscard]] AskStore& ask() const { return *ask_; }
    [[nodiscard]] NameSync& names() const { return *names_; }
    // This computer as one of the bots' machines: the owner's view of the computer tools (the shell's
    // on-screen indicator follows it) and the job runner (started by the This Mac screen).
    [[nodiscard]] ControlWatch& controlWatch() const { return *watch_; }
    [[nodiscard]] MacRunner& runner() const { return *runner_; }
    // Decisions on approvals, and this computer's approval key that signs the risky ones.
    [[nodiscard]] ApprovalDevice& approvalDevice() const { return *approvalDevice_; }
    [[nodiscard]] ApprovalSigner& approvalSigner() const { return *approvalSigner_; }
    [[nodiscard]] ApprovalActions& approvals() const { return *approvals_; }
    // The workspace memory graph (fetched and kept) and the graph's saved node positions.
    [[nodiscard]] GraphCache& graph() const { return *graph_; }
    [[nodiscard]] OrbitPositions& orbitPositions() const { return *orbitPositions_; }
    // The clock of the chat's and the approvals' paced work (waits before a repeat, row timers).
    [[nodiscard]] ChatClock& clock() { return chatClock_; }
    // The model catalog (its chat pick goes with every turn) and the chat's engine and model pick.
    [[nodiscard]] ModelCatalogStore& modelCatalog() const { return *modelCatalog_; }
    [[nodiscard]] ModelStore& models() const { return *models_; }
    // Saves chat media into Downloads; a save outlives the item that started it.
    [[nodiscard]] MediaSaver& mediaSaver() const { return *mediaSaver_; }
    // The chat's message rows: the one read-aloud player, and the one watcher of waiting approvals.
    [[nodiscard]] Speaker& speaker() const { return *speaker_; }
    [[nodiscard]] ApprovalsPoller& approvalsPoller() const { return *approvalsPoller_; }
    // The live screen's last pictures per machine (wiped on the account notice), and the open remote
    // desktop sessions of this account and business (ended with it).
    [[nodiscard]] FrameCache& frames() const { return *frames_; }
    [[nodiscard]] DeskSessions& desks() const { return *desks_; }
    // Mind's shared focus: the node another screen asks the Mind page to show, and the notes revision.
    [[nodiscard]] MindFocus& mindFocus() const { return *mindFocus_; }
    // The notes of the shared memory: the notes list and the note pages opened from it.
    [[nodiscard]] NotesStore& notes() const { return *notes_; }
    // The account's answers as read for showing (Markdown blocks and runs): its words, so its own.
    [[nodiscard]] MarkdownMemo& markdown() const { return *markdown_; }
    // The owner's tasks, and the Inbox's approvals, row actions and count of what needs the owner:
    // their commits and reloads outlive the Inbox's screen.
    [[nodiscard]] TaskStore& tasks() const { return *tasks_; }
    [[nodiscard]] InboxModel& inbox() const { return *inbox_; }
    // The business profile: what the service learns of the business from links and files.
    [[nodiscard]] BusinessStore& businessProfile() const { return *businessStore_; }
    // Moves a setup made before sign-in into this account.
    [[nodiscard]] FirstRunAttach& firstRunAttach() const { return *firstRunAttach_; }
    // The followers of the jobs that bots run on computers, one per job, shared by every card showing it.
    [[nodiscard]] LiveJobs& liveJobs() const { return *liveJobs_; }
    // Home's answers, task lists and businesses, and its loads: they outlive the Home screen.
    [[nodiscard]] HomeModel& home() const { return *home_; }
    // The proposed fixes of failed runs, shared by every view that shows one (one load per 15 s).
    [[nodiscard]] HealCache& heal() const { return *heal_; }
    // The tool belt's runs and the last runs of each tool: a run outlives its page.
    [[nodiscard]] ToolRuns& toolRuns() const { return *toolRuns_; }
    // The repeat jobs, shared by their list, a job's page and the new-automation form.
    [[nodiscard]] RepeatJobsStore& repeatJobs() const { return *repeatJobs_; }

    [[nodiscard]] bool closed() const { return closed_; }
    // Aborts every request of the session at once (also done by close and the destructor).
    void abort();
    // Ends the session's work: requests aborted, and the runner's job stopped and reported (bounded).
    // The session may be destroyed once it returns. Never throws.
    QCoro::Task<> close();

Q_SIGNALS:
    void closing();

private:
    AppContext& context_;
    std::optional<QString> business_;
    bool closed_ = false;
    SystemChatClock chatClock_;
    SystemRunnerClock runnerClock_;
    std::unique_ptr<RequestScope> scope_;
    std::unique_ptr<ServerFeatures> features_;
    std::unique_ptr<API> api_;
    std::unique_ptr<BotPages> botPages_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<ServerChats> chats_;
    std::unique_ptr<ChatModes> modes_;
    std::unique_ptr<AskStore> ask_;
    std::unique_ptr<NameSync> names_;
    std::unique_ptr<ControlWatch> watch_;
    std::unique_ptr<MacRunner> runner_;
    std::unique_ptr<ApprovalDevice> approvalDevice_;
    std::unique_ptr<ApprovalSigner> approvalSigner_;
    std::unique_ptr<ApprovalActions> approvals_;
    std::unique_ptr<GraphCache> graph_;
    std::unique_ptr<OrbitPositions> orbitPositions_;
    std::unique_ptr<ModelCatalogStore> modelCatalog_;
    std::unique_ptr<ModelStore> models_;
    std::unique_ptr<MediaSaver> mediaSaver_;
    std::unique_ptr<QtSpeechEngine> speech_;
    std::unique_ptr<Speaker> speaker_;
    std::unique_ptr<ApprovalsPoller> approvalsPoller_;
    std::unique_ptr<FrameCache> frames_;
    std::unique_ptr<DeskSessions> desks_;
    std::unique_ptr<MindFocus> mindFocus_;
    std::unique_ptr<NotesStore> notes_;
    std::unique_ptr<MarkdownMemo> markdown_;
    std::unique_ptr<TaskStore> tasks_;
    std::unique_ptr<InboxModel> inbox_;
    std::unique_ptr<BusinessStore> businessStore_;
    std::unique_ptr<FirstRunAttach> firstRunAttach_;
    std::unique_ptr<LiveJobs> liveJobs_;
    std::unique_ptr<HomeModel> home_;
    std::unique_ptr<HealCache> heal_;
    std::unique_ptr<ToolRuns> toolRuns_;
    std::unique_ptr<RepeatJobsStore> repeatJobs_;
};
