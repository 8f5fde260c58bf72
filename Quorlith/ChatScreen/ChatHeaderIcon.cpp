/*
 * Draws the round header buttons and shapes the narrowed capsule. PressScale reports its changes
 * as repaints, while the inherited clicked signal runs the given action. Each paint works out the
 * glyph's place and size anew from the symbol, the nudge and the press, so a change of any of them
 * needs only an update().
 */
#include "Quorlith/ChatScreen/ChatHeaderIcon.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/PressScale.h"

#include <QPainter>

ChatHeaderIcon::ChatHeaderIcon(SymbolName symbol, const QString& label, const QString& id, qreal nudge,
                               std::function<void()> action, QWidget* parent)
    : ChatButton(parent), symbol_(symbol), nudge_(nudge), press_(new PressScale(this, QLIconPressStyle::feel)) {
    setObjectName(id);
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(side, side);
    connect(press_, &PressScale::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void ChatHeaderIcon::setNudge(qreal nudge) {
    // qFuzzyCompare works relative to the smaller value and fails when one side is 0, so both are
    // moved up by 1 to make a nudge of 0 comparable.
    if (qFuzzyCompare(nudge_ + 1, nudge + 1)) return;
    nudge_ = nudge;
    update();
}

qreal ChatHeaderIcon::glyphSize(SymbolName symbol) {
    if (symbol == SymbolName("magnifyingglass") || symbol == SymbolName("macwindow")) return 19;
    if (symbol == SymbolName("square.and.pencil")) return 20.5;
    return 18;
}

QRectF ChatHeaderIcon::glyphFrame() const {
    // The origin is (44 - 22) / 2 = 11, so "square.and.pencil" with a nudge of 3 has its frame at
    // x 14, y 9.
    const qreal lift = symbol_ == SymbolName("square.and.pencil") ? -2 : 0;
    const qreal origin = (side - frame) / 2.0;
    return QRectF(origin + nudge_, origin + lift, frame, frame);
}

bool ChatHeaderIcon::hitButton(const QPoint& position) const {
    const QPointF centre(side / 2.0, side / 2.0);
    // Squared distances spare a root: the corner (0, 0) gives 968, over 22 * 22 = 484, and is no
    // hit.
    const QPointF d = QPointF(position) - centre;
    return d.x() * d.x() + d.y() * d.y() <= (side / 2.0) * (side / 2.0);
}

void ChatHeaderIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = press_->scale();
    const QRectF frameRect = glyphFrame();
    const qreal size = glyphSize(symbol_) * scale;
    QRectF box(0, 0, size, size);
    box.moveCenter(frameRect.center());
    painter.setOpacity(press_->opacity());
    Glyphs::paint(painter, box, symbol_, Color::primary());
    if (hasFocus()) FocusRing::paint(painter, QRectF(rect()), side / 2.0, palette());
}

namespace SideInsetCapsule {

// At least half the width is left: an inset of 30 on a width of 80 becomes 20, leaving 40.
qreal sideInset(qreal inset, qreal width) { return std::min(inset, width / 4.0); }

QRectF insetRect(const QRectF& rect, qreal inset) {
    const qreal s = sideInset(inset, rect.width());
    return rect.adjusted(s, 0, -s, 0);
}

QPainterPath path(const QRectF& rect, qreal inset) {
    // Half the height round, with continuous corners.
    return continuousCapsule(insetRect(rect, inset));
}

}

#include "moc_ChatHeaderIcon.cpp"
