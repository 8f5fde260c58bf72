#pragma once

#include "Quorlith/Wire/EnrichRecords.h"

#include <QStyledItemDelegate>

// The row of one lead in the leads list: its title (the business, else the name, the e-mail, the phone,
// else "New lead") and, under it, the name when the title is the business, then when it came in.
class LeadRowView final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // What the row shows, kept in the list model's roles.
    enum Role { titleRole = Qt::DisplayRole, captionRole = Qt::UserRole + 1, captionPartsRole = Qt::UserRole + 2 };
    // The caption line's parts stand this far apart.
    static constexpr int captionGap = 6;

    [[nodiscard]] static QString title(const QLLead& lead);
    // The name (only beside a business) and the relative time, as one line; empty parts left out.
    [[nodiscard]] static QString caption(const QLLead& lead, const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The same parts one by one, as the row draws them.
    [[nodiscard]] static QStringList captionParts(const QLLead& lead, const QDateTime& now = QDateTime::currentDateTimeUtc());

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
