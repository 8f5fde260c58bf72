/*
 * Merges a new answer into the rows by lead id and, when a view asks, builds a row's title,
 * caption and spoken text with LeadRowView's static functions.
 */
#include "Quorlith/Business/LeadListModel.h"

#include "Quorlith/Business/LeadRowView.h"

void LeadListModel::setLeads(const QList<QLLead>& leads) {
    applyRows(rows_, leads, [](const QLLead& lead) { return lead.id; });
}

// The list is flat: a valid parent is a row, and rows have no children.
int LeadListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant LeadListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
    const QLLead& lead = rows_.at(index.row());
    switch (role) {
    case LeadRowView::titleRole: return LeadRowView::title(lead);
    case LeadRowView::captionRole: return LeadRowView::caption(lead);
    case LeadRowView::captionPartsRole: return LeadRowView::captionParts(lead);
    // An empty caption leaves out the comma too, so the title is read alone.
    case Qt::AccessibleTextRole: {
        const QString caption = LeadRowView::caption(lead);
        return caption.isEmpty() ? LeadRowView::title(lead) : LeadRowView::title(lead) + QStringLiteral(", ") + caption;
    }
    default: return {};
    }
}

#include "moc_LeadListModel.cpp"
