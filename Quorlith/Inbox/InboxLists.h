#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/TaskRecords.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

// What the Inbox's sections show, derived from the tasks, the waiting approvals and the search words.
// Made again when one of them changes (never per paint); pure, so it is tested as a table.
struct InboxLists {
    qsizetype activeCount = 0;     // tasks open, working or needs_you, and titled with the search words
    QList<QLTask> assignedTasks;   // those of them a bot holds (only these are listed again per bot)
    QList<QLTask> needsYouTasks;   // active, needs_you
    QList<QLTask> inboxTasks;      // active, open, no due day and no bot
    QList<QLTask> todayTasks;      // active and working, or open and due before tomorrow
    QList<QLTask> upcomingTasks;   // active, open and due from tomorrow on; by due day
    QList<QLTask> anytimeTasks;    // active, open, no due day, with a bot
    QList<QLTask> logbookTasks;    // every done task, whatever the search words
    QList<Approval> waitingApprovals;  // every waiting approval, in approval order
    QList<Approval> shownApprovals;    // those with the search words, in the same order

    // `today`: the local calendar day now. The start of tomorrow is the start of the next calendar day
    // (not 24 hours on, which a change of clocks would shift).
    [[nodiscard]] static InboxLists derive(const QList<QLTask>& tasks, const QList<Approval>& approvals, const QString& query,
                                           const QDate& today);
    // True when `a` comes before `b`: the earlier deadline (an approval that waits for a yes or no
    // against a readable expiry), then high risk, then the newer createdAt. Used with a stable sort.
    [[nodiscard]] static bool approvalOrder(const Approval& a, const Approval& b);
    // The active tasks a bot holds.
    [[nodiscard]] QList<QLTask> botTasks(const QString& botId) const;
    // How many they are, without copying them (each render counts them for every bot).
    [[nodiscard]] qsizetype botTaskCount(const QString& botId) const;

private:
    QHash<QString, qsizetype> botCounts_;
};
