/*
 * Paints a round plus button by hand and hands its clicks to the one callback given at
 * construction; the pressed look comes from the press style applied there.
 */
#include "Quorlith/Inbox/InboxAddButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/KitAccessibility.h"
#include "Quorlith/Design/PressScale.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

InboxAddButton::InboxAddButton(const QString& label, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)), press_(QLIconPressStyle::apply(this)) {
    setFixedSize(side, side);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    KitAccessibility::install();
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty callback is allowed, and calling an empty std::function would throw.
        if (action_) action_();
    });
}

void InboxAddButton::keyPressEvent(QKeyEvent* event) {
    // A key that the helper does not take goes on to QAbstractButton, which presses on Space.
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

void InboxAddButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A flat translucent circle stands in for the glass.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Color::withOpacity(Color::ink(), 0.06));
    // The pen is centred on the outline, so the half-pixel inset keeps it inside the widget: at 56
    // the circle spans 0.5 to 55.5 and the stroke 0 to 56.
    painter.setPen(QPen(Color::separator(), 1));
    painter.drawEllipse(circle);
    if (FocusRing::shows(this)) {
        QPainterPath ring;
        ring.addEllipse(QRectF(rect()));
        FocusRing::paint(painter, ring, palette());
    }
    const qreal size = glyph.size();
    const QPointF centre = QRectF(rect()).center();
    QLGlyph::paint(painter, QRectF(centre - QPointF(size / 2, size / 2), QSizeF(size, size)), SymbolName("plus"), false, Color::ink());
}

#include "moc_InboxAddButton.cpp"
