#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Inbox/QuickTask.h"
#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/TaskRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;
class ChatClock;
class ServerFeatures;
class TaskStore;

// The Inbox's state that outlives its screen (the place's screen is made again on every visit): the
// waiting and the recently decided approvals, the load, the expanded row, the quick to-do line, the
// ticks that wait out their undo window, and the row actions. Commits, hand-overs and delayed reloads
// finish after the screen has gone and die with the account. It keeps the account's count of what
// needs the owner (waiting approvals plus tasks that need them) after every load.
//
// Policies: loads are latest-wins (a superseded load writes nothing). Each tick gets a token, and only
// the newest tick of a task commits after the 1.5 s undo window. A quick save is single flight: a
// submit while a create runs is ignored. Timed waits run on the account's clock.
class InboxModel final : public QObject {
    Q_OBJECT
public:
    struct Needs {
        API api;
        TaskStore& tasks;
        AppModel& model;
        ServerFeatures& features;
        ChatClock& clock;
    };

    static inline const QString pendingPath = QStringLiteral("/api/world/approvals?status=pending");
    static inline const QString allPath = QStringLiteral("/api/world/approvals?status=all");
    static constexpr int decidedLimit = 100;
    static constexpr int undoWindowMs = 1500;
    static constexpr int reloadAfterCardMs = 1800;
    static inline const QString approvalsFailedText = QStringLiteral("I could not read what is waiting on you.");
    static inline const QString stillFailingText = QStringLiteral("Still could not read them.");

    explicit InboxModel(Needs needs, QObject* parent = nullptr);

    [[nodiscard]] TaskStore& tasks() const { return tasks_; }
    [[nodiscard]] const QList<Approval>& approvals() const { return approvals_; }
    [[nodiscard]] const QList<Approval>& decided() const { return decided_; }
    [[nodiscard]] bool approvalsLoaded() const { return approvalsLoaded_; }
    [[nodiscard]] const std::optional<QString>& approvalsError() const { return approvalsError_; }
    // Tasks are asked for unless the service was found to lack them.
    [[nodiscard]] bool tasksOn() const;
    // The service has been found to offer tasks (an answer on their path was read): the bots' lists
    // show only then.
    [[nodiscard]] bool tasksOffered() const;
    // Everything asked for has answered once.
    [[nodiscard]] bool inboxLoaded() const;
    // Both reads failed and nothing is held: the error stage.
    [[nodiscard]] bool showsProblem() const;

    QCoro::Task<> load();
    // The error stage's "Try again": loads, and gives "Still could not read them." while it still fails.
    QCoro::Task<std::optional<QString>> tryAgain();
    // The decided approvals of an "all" answer, newest first, at most 100.
    [[nodiscard]] static QList<Approval> decidedOf(const QList<Approval>& all);

    // --- The screen's own state, kept here so the row actions can reach it after the screen has gone
    // Clears what one showing of the screen owns (a new screen starts closed, with nothing expanded).
    void startShowing();
    [[nodiscard]] const std::optional<QString>& expanded() const { return expanded_; }
    void toggleExpanded(const QString& rowId);
    // Another screen asked for this approval: its row becomes the expanded one.
    void openApproval(const QString& id);
    [[nodiscard]] bool adding() const { return adding_; }
    void setAdding(bool adding);
    [[nodiscard]] const QString& newWords() const { return newWords_; }
    void setNewWords(const QString& words);
    [[nodiscard]] const std::optional<QString>& addProblem() const { return addProblem_; }
    // Why the last hand-over or delete of a task row failed, by row id ("t:" + task id), shown on the
    // row itself; cleared when the row's next action starts. (An approval card shows its own.)
    [[nodiscard]] std::optional<QString> rowProblem(const QString& rowId) const;
    [[nodiscard]] const QSet<QString>& checked() const { return checked_; }
    [[nodiscard]] int successes() const { return successes_; }
    [[nodiscard]] bool saving() const { return saving_ > 0; }
    // The bots the quick line reads names from: every bot with its shown name, in the list's order.
    [[nodiscard]] QList<QuickTask::Bot> quickBots() const;
    [[nodiscard]] QuickTask quickPreview() const;

    // --- Row actions
    void toggleDone(const QLTask& task);
    void handTo(const QLTask& task, const QString& botId);
    void deleteTask(const QLTask& task);
    // 1.8 s after an approval card is done, the Inbox reads again.
    void reloadApprovalsSoon();
    // An approval approved from its row's menu: the success feedback plays (the count goes up by one).
    void countSuccess();
    // Submits the quick line: blank words close it; otherwise the task is made (ignored while one is).
    void saveQuickTask();
    // The line lost the focus: blank words (spaces and tabs) close it.
    void quickFocusLost();

Q_SIGNALS:
    void changed();
    // The quick line's words changed (the lists did not).
    void wordsChanged();
    // The quick line should take the keyboard (after a save).
    void focusQuickLine();

private:
    static QCoro::Task<> commitDone(QPointer<InboxModel> self, QString id);
    static QCoro::Task<> runHandTo(QPointer<InboxModel> self, QString id, QString botId);
    static QCoro::Task<> runDelete(QPointer<InboxModel> self, QString id);
    static QCoro::Task<> runSave(QPointer<InboxModel> self, TaskNewBody body);
    void setAddProblem(std::optional<QString> problem);
    void setRowProblem(const QString& rowId, std::optional<QString> problem);
    void writeCount();

    API api_;
    TaskStore& tasks_;
    AppModel& model_;
    ServerFeatures& features_;
    ChatClock& clock_;

    QList<Approval> approvals_;
    QList<Approval> decided_;
    bool approvalsLoaded_ = false;
    std::optional<QString> approvalsError_;
    quint64 generation_ = 0;

    std::optional<QString> expanded_;
    bool adding_ = false;
    QString newWords_;
    std::optional<QString> addProblem_;
    QHash<QString, QString> rowProblems_;
    QSet<QString> checked_;
    int successes_ = 0;
    int saving_ = 0;  // saves under way
};
