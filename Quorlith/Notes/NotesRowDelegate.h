#pragma once

#include <QStyledItemDelegate>

// Paints one row of the notes list:
//
//   | 20 | Name (body, ink)                  | 20 |   at least 52 high
//   |    | 4                                 |    |
//   |    | Details (footnote, secondary)     |    |
//   | hairline from 20                              |
class NotesRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
