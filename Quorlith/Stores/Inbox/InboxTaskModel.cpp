/*
 * Serves the Inbox's to-dos to a Qt view as a flat list, including its tick boxes and accessible
 * texts. New items reach rows_ through applyRows, matched by task id, and the view's questions are
 * then answered from rows_ by row number.
 */
#include "Quorlith/Stores/Inbox/InboxTaskModel.h"

void InboxTaskModel::setItems(const QList<InboxTaskItem>& items) {
    applyRows(rows_, items, [](const InboxTaskItem& item) { return item.task.id; });
}

int InboxTaskModel::rowOf(const QString& taskId) const {
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).task.id == taskId) return int(i);
    return -1;
}

// A valid parent is itself a row, and rows have no children.
int InboxTaskModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

Qt::ItemFlags InboxTaskModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_.size()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Must agree with CheckStateRole in data, which gives no check state for a row with a bot.
    if (!rows_.at(index.row()).botId) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant InboxTaskModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const InboxTaskItem& item = rows_.at(index.row());
    const bool high = item.task.priority == QLatin1String("high");
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return item.task.title;
    case Qt::AccessibleDescriptionRole: {
        // Only parts that exist are joined, so no stray comma is read out: meta "Today" on a high
        // priority task without a problem gives "Today, High priority".
        QStringList parts;
        if (!item.meta.isEmpty()) parts << item.meta;
        if (high) parts << QStringLiteral("High priority");
        if (item.problem) parts << *item.problem;
        return parts.join(QStringLiteral(", "));
    }
    case Qt::CheckStateRole:
        if (item.botId) return {};
        return item.ticked ? Qt::Checked : Qt::Unchecked;
    case IdRole: return item.task.id;
    case MetaRole: return item.meta;
    case OverdueRole: return item.overdue;
    case TickedRole: return item.ticked;
    case ExpandedRole: return item.expanded;
    // No problem gives an invalid QVariant rather than an empty string.
    case ProblemRole: return item.problem ? QVariant(*item.problem) : QVariant();
    case BotRole: return item.botId ? QVariant(*item.botId) : QVariant();
    case HighRole: return high;
    default: return {};
    }
}

#include "moc_InboxTaskModel.cpp"
