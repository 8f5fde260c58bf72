/*
 * Draws a crown centred in a fixed square widget. The size hint and the painting both take the
 * side from pointSize(), so the space asked for and the glyph drawn agree.
 */
#include "Quorlith/Views/MainBotBadge.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"

#include <QPainter>

namespace {
QLScaledGlyph crownGlyph(qreal size) { return QLScaledGlyph{size, QFont::DemiBold, MainBotBadge::cap, false}; }
}

MainBotBadge::MainBotBadge(qreal size, bool still, QWidget* parent) : QWidget(parent), size_(size) {
    Q_UNUSED(still);
    setAccessibleName(QStringLiteral("Main bot"));
    setToolTip(QStringLiteral("Main bot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal MainBotBadge::pointSize(qreal textScale) const { return crownGlyph(size_).size(textScale); }

QSize MainBotBadge::sizeHint() const {
    // Rounded up so that a fractional size is not cut off: 17.6 asks for 18, and paintEvent()
    // leaves 0.2 on each side.
    const int side = qCeil(pointSize());
    return {side, side};
}

void MainBotBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = pointSize();
    const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    QLGlyph::paint(painter, box, "crown.fill", true, Color::primary());
}
