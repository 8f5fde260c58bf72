#pragma once

#include "Quorlith/Stores/KeyedListModel.h"
#include "Quorlith/Wire/TaskRecords.h"

// The to-dos of one of the Inbox's place lists (Upcoming, Anytime, Logbook, a bot's), one row per task
// by id. A new list brings removals, moves, inserts and changed rows, never a reset, so the list keeps
// its current row and scroll while the tasks change under it.
class TaskListModel final : public KeyedListModel<QLTask> {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, WhenRole };

    using KeyedListModel<QLTask>::KeyedListModel;

    void setTasks(const QList<QLTask>& tasks);
    [[nodiscard]] const QList<QLTask>& tasks() const { return rows_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // "Done, 3:04 PM" for a done task (its doneAt, else its due, read as a moment), else the due text.
    [[nodiscard]] static QString whenLine(const QLTask& task);

private:
    QList<QLTask> rows_;
};
