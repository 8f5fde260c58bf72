/*
 * Serves plain to-do rows to a Qt view, each with a title and one line about its time. setTasks
 * updates rows_ by task id, and data reads from there.
 */
#include "Quorlith/Stores/Inbox/TaskListModel.h"

#include "Quorlith/Wire/ServerText.h"

QString TaskListModel::whenLine(const QLTask& task) {
    // A done task without doneAt falls back to due; with neither, the line is empty.
    const std::optional<QString> when = task.doneAt ? task.doneAt : task.due;
    if (!when) return {};
    if (task.state == QLatin1String("done")) return QStringLiteral("Done, ") + shortDateTimeText(when);
    // In any state but "done" the text is shown unformatted.
    return *when;
}

void TaskListModel::setTasks(const QList<QLTask>& tasks) {
    applyRows(rows_, tasks, [](const QLTask& task) { return task.id; });
}

int TaskListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const QLTask& task = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return task.title;
    case Qt::AccessibleTextRole: return task.title;
    // Assistive tools get the same line as WhenRole.
    case Qt::AccessibleDescriptionRole:
    case WhenRole: return whenLine(task);
    case IdRole: return task.id;
    default: return {};
    }
}

#include "moc_TaskListModel.cpp"
