/*
 * Paints a fixed-size row of overlapping logo discs with an optional count after them. Repeats are
 * dropped once, in the constructor, and size, painting, count and accessible name all start from
 * that list. The size hint and the painting work out the same geometry separately, so a change to
 * the spacing in one has to be made in the other, or the count gets cut off.
 */
#include "Quorlith/Work/LogoStack.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSet>

namespace {

constexpr qreal padding = 2;
// The overlap and the gap before the count are shares of the logo size; the padding is in pixels
// and does not grow with it.
constexpr qreal overlap = 0.3;
constexpr qreal countGap = 0.4;

QFont countFont() { return QLFont::monospacedDigits(QLFont::caption2(QFont::DemiBold)); }

}

LogoStack::LogoStack(const QStringList& ids, qreal size, QWidget* parent)
    : QWidget(parent), ids_(distinct(ids)), size_(size) {
    setAccessibleName(label(ids_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks and hovers pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QStringList LogoStack::distinct(const QStringList& ids) {
    QStringList out = ids;
    out.removeDuplicates();
    return out;
}

QString LogoStack::label(const QStringList& ids) {
    QStringList names;
    // Repeats are dropped here again because this is static and may be given a raw list.
    for (const QString& id : distinct(ids)) names.append(makerDisplayName(id));
    return QStringLiteral("Uses ") + names.join(QStringLiteral(", "));
}

QString LogoStack::countText() const {
    if (ids_.size() <= 3) return {};
    return QStringLiteral("+") + QString::number(ids_.size() - 3);
}

QSize LogoStack::sizeHint() const {
    const qreal circle = size_ + 2 * padding;
    const int logos = shownLogos();
    // At size 20 a circle is 24 wide and each further one adds 24 - 6 = 18, so three logos take
    // 60. Fractions are rounded up below so nothing is clipped.
    qreal width = logos == 0 ? 0 : circle + (logos - 1) * (circle - overlap * size_);
    const QString count = countText();
    if (!count.isEmpty()) width += countGap * size_ + QFontMetricsF(countFont()).horizontalAdvance(count);
    return {int(std::ceil(width)), int(std::ceil(circle))};
}

void LogoStack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal circle = size_ + 2 * padding;
    const qreal top = (height() - circle) / 2;
    const qreal step = circle - overlap * size_;
    const bool dark = Color::paper().lightness() < 128;
    // The first logo lies on top: draw from the third back to the first.
    for (int i = shownLogos() - 1; i >= 0; --i) {
        const QRectF disc(i * step, top, circle, circle);
        painter.setPen(Qt::NoPen);
        // The disc reaches 2 beyond the logo on each side, which leaves a ring that separates it
        // from the logo it overlaps.
        painter.setBrush(dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
        painter.drawEllipse(disc);
        LogoView::paint(painter, disc.adjusted(padding, padding, -padding, -padding), ids_[i],
                        SymbolName("puzzlepiece.extension"));
    }
    const QString count = countText();
    if (count.isEmpty()) return;
    painter.setFont(countFont());
    painter.setPen(Color::secondary());
    // The count starts after the right edge of the last disc: at size 20 with three logos, 2 * 18
    // + 24 + 8 = 68.
    const qreal left = (shownLogos() - 1) * step + circle + countGap * size_;
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, count);
}

#include "moc_LogoStack.cpp"
