/*
 * Paints a list row straight from the model's name and details, without widgets, and tells the
 * list how high a row is. Painting and measuring use the same two fonts and the same gap of 4, so
 * a change to one has to be made in the other.
 */
#include "Quorlith/Notes/NotesRowDelegate.h"

#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Notes/NotesListModel.h"

#include <QPainter>

namespace {
constexpr int side = 20;
constexpr int minHeight = 52;
}

void NotesRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const QRect box = option.rect;
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(box, Color::withOpacity(Color::ink(), option.state & QStyle::State_Selected ? 0.08 : 0.04));
    // The row the arrows are on, while the list has the keys: a ring in the desktop's highlight.
    if (option.state & QStyle::State_HasFocus) {
        FocusRing::paint(*painter, QRectF(box), 0, option.palette);
    }
    const QString name = index.data(NotesListModel::NameRole).toString();
    const QString details = index.data(NotesListModel::DetailsRole).toString();
    const QFont nameFont = QLFont::body();
    const QFont detailsFont = QLFont::footnote();
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics detailsMetrics(detailsFont);
    const int textWidth = box.width() - 2 * side;
    // Without details the name alone is centred: in a row of 52 with a name 20 high, y starts 16
    // below the top.
    const int textHeight = nameMetrics.height() + (details.isEmpty() ? 0 : 4 + detailsMetrics.height());
    int y = box.top() + std::max(0, (box.height() - textHeight) / 2);
    painter->setFont(nameFont);
    painter->setPen(Color::ink());
    painter->drawText(QRect(box.left() + side, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(name, Qt::ElideRight, textWidth));
    if (!details.isEmpty()) {
        y += nameMetrics.height() + 4;
        painter->setFont(detailsFont);
        painter->setPen(Color::inkSecondary());
        painter->drawText(QRect(box.left() + side, y, textWidth, detailsMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          detailsMetrics.elidedText(details, Qt::ElideRight, textWidth));
    }
    painter->setPen(QPen(Color::withOpacity(Color::ink(), 0.12), 0.5));
    // bottom() is the last pixel row, so 0.5 more puts the hairline through its middle, inside the
    // row.
    painter->drawLine(QPointF(box.left() + side, box.bottom() + 0.5), QPointF(box.right(), box.bottom() + 0.5));
    painter->restore();
}

QSize NotesRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Details count even for a row that has none, because the list takes one height for all its
    // rows. Fonts 20 and 16 high give 40, and 16 more is 56; smaller sums fall back to 52.
    const int text = QFontMetrics(QLFont::body()).height() + 4 + QFontMetrics(QLFont::footnote()).height();
    return {option.rect.width(), std::max(minHeight, text + 16)};
}

#include "moc_NotesRowDelegate.cpp"
