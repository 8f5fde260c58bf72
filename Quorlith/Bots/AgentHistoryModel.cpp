/*
 * Serves a bot's settled approvals to a view as a flat list, deriving the word, mark and time from
 * each record when data() is asked. Nothing derived is stored, so relative times are as fresh as
 * the last query.
 */
#include "Quorlith/Bots/AgentHistoryModel.h"

#include "Quorlith/Wire/ServerText.h"

QString AgentHistoryModel::decisionWord(const QString& status) {
    if (status == QStringLiteral("approved")) return QStringLiteral("Approved");
    if (status == QStringLiteral("rejected")) return QStringLiteral("Skipped");
    return capitalizeWords(status);
}

AgentHistoryModel::Mark AgentHistoryModel::mark(const QString& status) {
    // Approved alone gets the green mark; rejected and any other status share the neutral one.
    if (status == QStringLiteral("approved")) return {"checkmark.circle.fill", AgentFigures::Tint::green};
    return {"minus.circle", AgentFigures::Tint::secondary};
}

QString AgentHistoryModel::timeText(const Approval& approval, const QDateTime& now) {
    return relativeDateText(approval.decidedAt ? *approval.decidedAt : approval.createdAt, now);
}

AgentHistoryModel::AgentHistoryModel(QObject* parent) : KeyedListModel(parent) {}

void AgentHistoryModel::setApprovals(QList<Approval> approvals) {
    // The first fill resets; later loads tell the approvals that came, went or changed.
    if (!filled_) {
        // Set even when the first list is empty, so the next load already goes through applyRows.
        filled_ = true;
        beginResetModel();
        approvals_ = std::move(approvals);
        endResetModel();
        return;
    }
    // The id is what identifies an approval from one load to the next.
    applyRows(approvals_, std::move(approvals), [](const Approval& approval) { return approval.id; });
}

// Rows have no children, so a valid parent reports none.
int AgentHistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(approvals_.size()); }

QVariant AgentHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= approvals_.size()) return {};
    const Approval& approval = approvals_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return approval.title;
    case WordRole: return decisionWord(approval.status);
    case TimeRole: return timeText(approval);
    case IconRole: return mark(approval.status).symbol.toString();
    case TintRole: return int(mark(approval.status).tint);
    case Qt::AccessibleTextRole: return QString(approval.title + QStringLiteral(", ") + decisionWord(approval.status));
    case Qt::AccessibleDescriptionRole: return timeText(approval);
    default: return {};
    }
}
