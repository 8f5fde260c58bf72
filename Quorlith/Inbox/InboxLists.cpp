#include "Quorlith/Inbox/InboxLists.h"

#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Wire/ServerText.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

bool contains(const QString& text, const QString& query) { return query.isEmpty() || text.contains(query, Qt::CaseInsensitive); }

// The deadline as milliseconds since the epoch; the far future for an approval without one.
qint64 deadlineOf(const Approval& approval) {
    if (approval.awaitsDecision())
        if (const auto expiry = parseISOMilliseconds(approval.expiresAt)) return *expiry;
    return std::numeric_limits<qint64>::max();
}

}  // namespace

bool InboxLists::approvalOrder(const Approval& a, const Approval& b) {
    const qint64 da = deadlineOf(a);
    const qint64 db = deadlineOf(b);
    if (da != db) return da < db;
    const bool highA = ApprovalRules::riskLevel(a) == ApprovalRules::RiskLevel::high;
    const bool highB = ApprovalRules::riskLevel(b) == ApprovalRules::RiskLevel::high;
    if (highA != highB) return highA;
    return a.createdAt > b.createdAt;
}

InboxLists InboxLists::derive(const QList<QLTask>& tasks, const QList<Approval>& approvals, const QString& query,
                              const QDate& today) {
    InboxLists lists;
    const QDate tomorrow = today.addDays(1);
    // Where each task goes, worked out first, so that each list is made at its size: tens of thousands
    // of records copied into lists that grow as they go were copied again at every growth.
    // `unlisted`: active, in no section.
    enum class Goes : quint8 { nowhere, logbook, needsYou, today, upcoming, anytime, inbox, unlisted };
    QList<Goes> goes(tasks.size(), Goes::nowhere);
    qsizetype sizes[8] = {};
    qsizetype assigned = 0;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const QLTask& task = tasks.at(i);
        Goes& to = goes[i];
        if (task.state == QLatin1String("done")) {
            to = Goes::logbook;
        } else {
            const bool open = task.state == QLatin1String("open");
            if (!open && task.state != QLatin1String("working") && task.state != QLatin1String("needs_you")) continue;
            if (!contains(task.title, query)) continue;
            ++lists.activeCount;
            if (task.assigneeId) {
                ++assigned;
                ++lists.botCounts_[*task.assigneeId];
            }
            to = Goes::unlisted;
            if (task.state == QLatin1String("needs_you")) {
                to = Goes::needsYou;
            } else if (task.state == QLatin1String("working")) {
                to = Goes::today;
            } else if (!task.due) {
                to = task.assigneeId ? Goes::anytime : Goes::inbox;
            } else if (const std::optional<QDate> due = TaskStore::dueDay(task.due)) {
                // Compared as days: a day starts before tomorrow's start exactly when it comes before
                // tomorrow. A due text that is not a day puts the task in no section (it still counts
                // for its bot).
                to = *due < tomorrow ? Goes::today : Goes::upcoming;
            }
        }
        ++sizes[int(to)];
    }
    QList<QLTask>* const into[8] = {nullptr, &lists.logbookTasks, &lists.needsYouTasks, &lists.todayTasks, &lists.upcomingTasks,
                                    &lists.anytimeTasks, &lists.inboxTasks, nullptr};
    for (int i = 0; i < 8; ++i)
        if (into[i]) into[i]->reserve(sizes[i]);
    lists.assignedTasks.reserve(assigned);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const Goes to = goes.at(i);
        if (to == Goes::nowhere) continue;
        const QLTask& task = tasks.at(i);
        if (into[int(to)]) into[int(to)]->append(task);
        if (to != Goes::logbook && task.assigneeId) lists.assignedTasks.append(task);
    }
    std::stable_sort(lists.upcomingTasks.begin(), lists.upcomingTasks.end(),
                     [](const QLTask& a, const QLTask& b) { return *a.due < *b.due; });
    // Sorted as approvalOrder does, on keys read once per approval: a comparison reads two deadlines'
    // dates and two risk levels, and thousands of approvals take tens of thousands of comparisons.
    struct Key {
        qint64 deadline;
        bool high;
    };
    QList<Key> keys;
    keys.reserve(approvals.size());
    for (const Approval& approval : approvals)
        keys.append({deadlineOf(approval), ApprovalRules::riskLevel(approval) == ApprovalRules::RiskLevel::high});
    QList<qsizetype> order(approvals.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (keys.at(a).deadline != keys.at(b).deadline) return keys.at(a).deadline < keys.at(b).deadline;
        if (keys.at(a).high != keys.at(b).high) return keys.at(a).high;
        return approvals.at(a).createdAt > approvals.at(b).createdAt;
    });
    lists.waitingApprovals.reserve(approvals.size());
    for (const qsizetype at : std::as_const(order)) lists.waitingApprovals.append(approvals.at(at));
    // Without search words every waiting approval shows: the one list is shared, not copied.
    if (query.isEmpty()) {
        lists.shownApprovals = lists.waitingApprovals;
        return lists;
    }
    for (const Approval& approval : std::as_const(lists.waitingApprovals))
        if (contains(approval.decision ? approval.decision->question : approval.title, query)) lists.shownApprovals.append(approval);
    return lists;
}

QList<QLTask> InboxLists::botTasks(const QString& botId) const {
    QList<QLTask> held;
    for (const QLTask& task : assignedTasks)
        if (task.assigneeId == botId) held.append(task);
    return held;
}

qsizetype InboxLists::botTaskCount(const QString& botId) const { return botCounts_.value(botId); }
