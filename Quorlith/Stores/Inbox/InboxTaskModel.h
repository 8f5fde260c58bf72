#pragma once

#include "Quorlith/Stores/KeyedListModel.h"
#include "Quorlith/Wire/TaskRecords.h"

#include <optional>

// One to-do of the Inbox's Inbox and Today lists as it shows: the task and what the Inbox holds about
// it (the tick waiting out its undo window, the row opened in place, why its last action failed).
struct InboxTaskItem {
    QLTask task;
    QString meta;                   // "Ledger is working on it, Today"
    bool overdue = false;           // due before today: the meta line is red
    bool ticked = false;            // ticked, its "done" not sent yet
    bool expanded = false;          // opened in place
    std::optional<QString> problem;  // why the row's last hand-over or delete failed
    // The bot that holds the task, when it is among the workspace's bots: its face leads the row in
    // place of the tick.
    std::optional<QString> botId;
    friend bool operator==(const InboxTaskItem&, const InboxTaskItem&) = default;
};

// The to-dos of one Inbox list, one row per task by id. A new list brings removals, moves, inserts and
// changed rows, never a reset, so the list keeps its current row, its scroll and the widget of the row
// opened in place; the same list again sends nothing.
//
// A row without a bot can be ticked: it is checkable, and checked while its tick waits to be sent.
class InboxTaskModel final : public KeyedListModel<InboxTaskItem> {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, MetaRole, OverdueRole, TickedRole, ExpandedRole, ProblemRole, BotRole, HighRole };

    using KeyedListModel<InboxTaskItem>::KeyedListModel;

    void setItems(const QList<InboxTaskItem>& items);
    [[nodiscard]] const QList<InboxTaskItem>& items() const { return rows_; }
    // The row of a task, -1 when it is not in the list.
    [[nodiscard]] int rowOf(const QString& taskId) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<InboxTaskItem> rows_;
};
