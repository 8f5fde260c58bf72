/*
 * Turns a lead into a title and a short caption, and draws the two lines. The static functions do
 * the wording; the list model returns their results under this class's roles, and paint() reads
 * them back from there, so drawing does not touch the lead itself. paint() and sizeHint() share
 * the padding and the gap and must stay in step.
 */
#include "Quorlith/Business/LeadRowView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QPainter>

namespace {
constexpr int leadRowPadding = 8;
constexpr int leadLineGap = 3;
}  // namespace

QString LeadRowView::title(const QLLead& lead) {
    // The pointers avoid copying the four optionals; the first that holds a value wins.
    for (const std::optional<QString>* shown : {&lead.business, &lead.name, &lead.email, &lead.phone})
        if (*shown) return **shown;
    return QStringLiteral("New lead");
}

QStringList LeadRowView::captionParts(const QLLead& lead, const QDateTime& now) {
    QStringList parts;
    // Without a business the name is already the title, so it is not repeated here.
    if (lead.name && lead.business) parts.append(*lead.name);
    const QString when = relativeDateText(lead.createdAt, now);
    if (!when.isEmpty()) parts.append(when);
    return parts;
}

QString LeadRowView::caption(const QLLead& lead, const QDateTime& now) { return captionParts(lead, now).join(QStringLiteral(", ")); }

void LeadRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(option.rect, Color::withOpacity(Color::ink(), (option.state & QStyle::State_Selected) ? 0.08 : 0.04));
    const QRect box = option.rect.adjusted(12, leadRowPadding, -12, -leadRowPadding);
    const QFont titleFont = QLFont::body(QFont::Medium);
    const QFont captionFont = QLFont::caption();
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->setPen(Color::primary());
    painter->drawText(QRect(box.left(), box.top(), box.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(titleRole).toString(), Qt::ElideRight, box.width()));
    const QFontMetrics captionMetrics(captionFont);
    painter->setFont(captionFont);
    painter->setPen(Color::secondary());
    // One line: each part after the one before, 6 apart, the last cut to what room is left.
    int left = box.left();
    const int top = box.top() + titleMetrics.height() + leadLineGap;
    for (const QString& part : index.data(captionPartsRole).toStringList()) {
        // QRect::right() is the last pixel inside, hence the 1. In a box from 12, 300 wide, the
        // first part has 312 - 12 = 300; if it takes 50, the next starts at 68 and has 244.
        const int room = box.right() + 1 - left;
        if (room <= 0) break;
        const QString shown = captionMetrics.elidedText(part, Qt::ElideRight, room);
        painter->drawText(QRect(left, top, room, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        left += captionMetrics.horizontalAdvance(shown) + captionGap;
    }
    painter->setPen(Color::separator());
    painter->drawLine(option.rect.bottomLeft() + QPoint(12, 0), option.rect.bottomRight());
    painter->restore();
}

QSize LeadRowView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // With line heights of 20 and 16 this gives 20 + 16 + 3 + 16 + 4 = 59. The index plays no
    // part, so all rows are equally high, as the list's uniform item sizes require.
    return {200, QFontMetrics(QLFont::body(QFont::Medium)).height() + QFontMetrics(QLFont::caption()).height() + leadLineGap +
                     2 * leadRowPadding + 4};
}

#include "moc_LeadRowView.cpp"
