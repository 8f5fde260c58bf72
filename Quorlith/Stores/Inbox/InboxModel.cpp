#include "Quorlith/Stores/Inbox/InboxModel.h"

#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"

#include <algorithm>

namespace {

bool isPending(const Approval& approval) { return approval.status == QLatin1String("pending"); }

QList<Approval> pendingOf(const QList<Approval>& list) {
    QList<Approval> pending;
    for (const Approval& approval : list)
        if (isPending(approval)) pending.append(approval);
    return pending;
}

// Newest first by decidedAt (createdAt when there is none), as text; equal keys keep their order.
bool decidedNewestFirst(const Approval& a, const Approval& b) {
    return a.decidedAt.value_or(a.createdAt) > b.decidedAt.value_or(b.createdAt);
}

}  // namespace

InboxModel::InboxModel(Needs needs, QObject* parent)
    : QObject(parent), api_(std::move(needs.api)), tasks_(needs.tasks), model_(needs.model),
      features_(needs.features), clock_(needs.clock) {
    // The derived lists and the count follow the tasks; the features decide whether tasks show at all.
    connect(&tasks_, &TaskStore::changed, this, &InboxModel::changed);
    connect(&features_, &ServerFeatures::changed, this, &InboxModel::changed);
}

bool InboxModel::tasksOn() const { return !features_.isMissing(ServerFeatures::Feature::tasks); }

bool InboxModel::tasksOffered() const { return features_.isOffered(ServerFeatures::Feature::tasks); }

bool InboxModel::inboxLoaded() const { return approvalsLoaded_ && (tasks_.loaded() || !tasksOn()); }

bool InboxModel::showsProblem() const {
    return approvalsError_ && approvals_.isEmpty() && (tasks_.error() || !tasksOn()) && tasks_.tasks().isEmpty();
}

QList<Approval> InboxModel::decidedOf(const QList<Approval>& all) {
    QList<Approval> decided;
    for (const Approval& approval : all)
        if (!isPending(approval)) decided.append(approval);
    std::stable_sort(decided.begin(), decided.end(), decidedNewestFirst);
    if (decided.size() > decidedLimit) decided.resize(decidedLimit);
    return decided;
}

namespace {

// Every approval, the decided ones among them; none when the read failed.
QCoro::Task<std::optional<QList<Approval>>> readAllApprovals(API api) {
    try {
        const LenientList<Approval> list = co_await api.getDecodedOffThread<LenientList<Approval>>(InboxModel::allPath, 20);
        co_return list.items;
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace

QCoro::Task<> InboxModel::load() {
    QPointer<InboxModel> self(this);
    const quint64 generation = ++generation_;
    API api = api_;
    // The tasks and the decided approvals are read alongside the waiting ones (a started task runs
    // at once): the place waits for the slowest answer, not for their sum.
    std::optional<QCoro::Task<>> tasksRead;
    if (tasksOn()) tasksRead.emplace(tasks_.load());
    QCoro::Task<std::optional<QList<Approval>>> allRead = readAllApprovals(api);

    std::optional<QList<Approval>> pending;
    try {
        // The waiting approvals and the decided ones can be many: decoded off the GUI thread.
        const LenientList<Approval> list = co_await api.getDecodedOffThread<LenientList<Approval>>(pendingPath, 20);
        pending = pendingOf(list.items);
    } catch (...) {
    }
    if (!self || generation != self->generation_) co_return;
    if (pending) {
        self->approvals_ = *pending;
        self->approvalsError_.reset();
    } else {
        self->approvalsError_ = approvalsFailedText;
    }
    self->approvalsLoaded_ = true;
    Q_EMIT self->changed();

    if (tasksRead) co_await std::move(*tasksRead);
    if (!self || generation != self->generation_) co_return;
    self->writeCount();
    // The tasks' answer may have come after the approvals' change notice.
    Q_EMIT self->changed();

    // A failed read of the decided ones shows nothing: they stay as they were.
    const std::optional<QList<Approval>> all = co_await std::move(allRead);
    if (!self || generation != self->generation_ || !all) co_return;
    self->decided_ = decidedOf(*all);
    Q_EMIT self->changed();
}

void InboxModel::writeCount() {
    const auto needsYou = std::count_if(tasks_.tasks().cbegin(), tasks_.tasks().cend(),
                                        [](const QLTask& task) { return task.state == QLatin1String("needs_you"); });
    model_.setNeedsYouCount(int(approvals_.size() + needsYou));
}

QCoro::Task<std::optional<QString>> InboxModel::tryAgain() {
    QPointer<InboxModel> self(this);
    co_await load();
    if (self && self->showsProblem()) co_return stillFailingText;
    co_return std::nullopt;
}

void InboxModel::startShowing() {
    expanded_.reset();
    adding_ = false;
    newWords_.clear();
    addProblem_.reset();
    rowProblems_.clear();
    Q_EMIT changed();
}

void InboxModel::toggleExpanded(const QString& rowId) {
    if (expanded_ == rowId)
        expanded_.reset();
    else
        expanded_ = rowId;
    Q_EMIT changed();
}

void InboxModel::openApproval(const QString& id) {
    expanded_ = QStringLiteral("a:") + id;
    Q_EMIT changed();
}

void InboxModel::setAdding(bool adding) {
    if (adding_ == adding) return;
    adding_ = adding;
    Q_EMIT changed();
}

void InboxModel::setNewWords(const QString& words) {
    if (newWords_ == words) return;
    newWords_ = words;
    Q_EMIT wordsChanged();
}

void InboxModel::setAddProblem(std::optional<QString> problem) {
    if (addProblem_ == problem) return;
    addProblem_ = std::move(problem);
    Q_EMIT changed();
}

std::optional<QString> InboxModel::rowProblem(const QString& rowId) const {
    const auto found = rowProblems_.constFind(rowId);
    if (found == rowProblems_.cend()) return std::nullopt;
    return *found;
}

void InboxModel::setRowProblem(const QString& rowId, std::optional<QString> problem) {
    if (rowProblem(rowId) == problem) return;
    if (problem)
        rowProblems_.insert(rowId, *problem);
    else
        rowProblems_.remove(rowId);
    Q_EMIT changed();
}

QList<QuickTask::Bot> InboxModel::quickBots() const {
    QList<QuickTask::Bot> bots;
    for (const Agent& agent : model_.agents()) bots.append({agent.id, model_.displayName(agent)});
    return bots;
}

QuickTask InboxModel::quickPreview() const { return QuickTask::parse(newWords_, quickBots(), clock_.now()); }

void InboxModel::toggleDone(const QLTask& task) {
    if (checked_.remove(task.id)) {
        // The undo: nothing was sent, and the waiting commit finds the id gone.
        Q_EMIT changed();
        return;
    }
    checked_.insert(task.id);
    ++successes_;
    Q_EMIT changed();
    QPointer<InboxModel> self(this);
    const QString id = task.id;
    // Each tick waits on its own: after an untick and a new tick within the window, the first wait to
    // end finds the task ticked and sends.
    clock_.after(undoWindowMs, this, [self, id] { commitDone(self, id); });
}

QCoro::Task<> InboxModel::commitDone(QPointer<InboxModel> self, QString id) {
    if (!self || !self->checked_.contains(id)) co_return;
    // The body is made before the wait: a temporary inside a co_await expression is destroyed twice by
    // this compiler.
    const TaskActBody body{QStringLiteral("done"), {}, {}};
    const std::optional<QString> problem = co_await self->tasks_.act(id, body);
    if (!self) co_return;
    // Sent and answered: the tick leaves, whatever the answer (a refused one says why).
    self->checked_.remove(id);
    if (problem)
        self->setAddProblem(problem);
    Q_EMIT self->changed();
}

void InboxModel::handTo(const QLTask& task, const QString& botId) {
    setRowProblem(QStringLiteral("t:") + task.id, std::nullopt);
    runHandTo(QPointer<InboxModel>(this), task.id, botId);
}

QCoro::Task<> InboxModel::runHandTo(QPointer<InboxModel> self, QString id, QString botId) {
    if (!self) co_return;
    const TaskActBody body{QStringLiteral("reassign"), {}, botId};
    const std::optional<QString> problem = co_await self->tasks_.act(id, body);
    if (self && problem) self->setRowProblem(QStringLiteral("t:") + id, problem);
}

void InboxModel::deleteTask(const QLTask& task) {
    setRowProblem(QStringLiteral("t:") + task.id, std::nullopt);
    runDelete(QPointer<InboxModel>(this), task.id);
}

QCoro::Task<> InboxModel::runDelete(QPointer<InboxModel> self, QString id) {
    if (!self) co_return;
    const TaskActBody body{QStringLiteral("cancel"), {}, {}};
    const std::optional<QString> problem = co_await self->tasks_.act(id, body);
    if (!self) co_return;
    if (problem) self->setRowProblem(QStringLiteral("t:") + id, problem);
    co_await self->tasks_.load();
}

void InboxModel::reloadApprovalsSoon() {
    QPointer<InboxModel> self(this);
    clock_.after(reloadAfterCardMs, this, [self] {
        if (self) self->load();
    });
}

void InboxModel::countSuccess() {
    ++successes_;
    Q_EMIT changed();
}

void InboxModel::saveQuickTask() {
    const QuickTask quick = quickPreview();
    const QString title = quick.title.trimmed();
    if (title.isEmpty()) {
        setAdding(false);
        return;
    }
    // Each submit sends its own task: a second submit while the first waits sends a second one, and
    // the results land in the order they come back.
    TaskNewBody body;
    body.title = title;
    body.notes = QString();
    // Only the day goes out; a time of day the words named is dropped.
    if (quick.due) body.due = TaskStore::dayText(quick.due->toLocalTime().date());
    body.priority = QStringLiteral("normal");
    body.assigneeId = quick.assigneeId;
    ++saving_;
    runSave(QPointer<InboxModel>(this), body);
}

QCoro::Task<> InboxModel::runSave(QPointer<InboxModel> self, TaskNewBody body) {
    if (!self) co_return;
    const std::optional<QString> problem = co_await self->tasks_.create(body);
    if (!self) co_return;
    --self->saving_;
    if (problem) {
        self->setAddProblem(QStringLiteral("Not saved. ") + *problem);
        co_return;
    }
    self->addProblem_.reset();
    self->newWords_.clear();
    ++self->successes_;
    Q_EMIT self->wordsChanged();
    Q_EMIT self->changed();
    Q_EMIT self->focusQuickLine();
}

void InboxModel::quickFocusLost() {
    QString blank = newWords_;
    blank.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    if (blank.isEmpty()) setAdding(false);
}

#include "moc_InboxModel.cpp"
