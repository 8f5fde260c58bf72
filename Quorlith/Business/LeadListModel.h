#pragma once

#include "Quorlith/Stores/KeyedListModel.h"
#include "Quorlith/Wire/EnrichRecords.h"

// The leads list's rows, kept by lead id: a new answer moves, inserts, removes and changes rows, never
// resets them, so the list keeps its current row and scroll. What a row shows is worked out when it is
// drawn, so the relative times stay current and a long list costs nothing for the rows out of sight.
class LeadListModel final : public KeyedListModel<QLLead> {
    Q_OBJECT
public:
    using KeyedListModel<QLLead>::KeyedListModel;

    void setLeads(const QList<QLLead>& leads);
    [[nodiscard]] const QList<QLLead>& leads() const { return rows_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<QLLead> rows_;
};
