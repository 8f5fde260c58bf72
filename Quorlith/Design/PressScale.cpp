/*
 * Drives a spring-animated progress between 0 at rest and 1 pressed from a button's pressed and
 * released signals, and derives a scale and an opacity from it. Each animation step repaints the
 * button and emits changed, on which PressEffect redraws the widget's picture through those two
 * values.
 */
#include "Quorlith/Design/PressScale.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVariantAnimation>

PressScale::PressScale(QAbstractButton* button, Feel feel) : QObject(button), button_(button), feel_(feel) {
    connect(button, &QAbstractButton::pressed, this, [this] { moveTo(1.0); });
    connect(button, &QAbstractButton::released, this, [this] { moveTo(0.0); });
}

qreal PressScale::scale() const {
    if (QLMotion::systemReduceMotion()) return 1.0;
    return 1.0 + (feel_.scale - 1.0) * progress_;
}

qreal PressScale::opacity() const { return 1.0 + (feel_.pressedOpacity - 1.0) * progress_; }

void PressScale::moveTo(qreal target) {
    // Stopping the earlier run keeps two animations from writing progress_ at once. The new one
    // starts from the current progress_, so a release halfway through a press turns back without a
    // jump.
    if (running_) running_->stop();
    last_ = QLMotion::spring(feel_.response, feel_.dampingFraction);
    running_ = QLMotion::run(this, progress_, target, last_, [this](const QVariant& value) {
        progress_ = value.toReal();
        if (button_) button_->update();
        Q_EMIT changed();
    });
}

PressEffect::PressEffect(PressScale* press, QObject* parent) : QGraphicsEffect(parent), press_(press) {
    connect(press, &PressScale::changed, this, [this] { update(); });
}

void PressEffect::draw(QPainter* painter) {
    if (!press_) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds(offset, source.deviceIndependentSize());
    painter->save();
    painter->setOpacity(painter->opacity() * press_->opacity());
    const QPointF centre = bounds.center();
    // Moving the origin to the centre and back keeps the centre still while scaling; scaling alone
    // would pull the picture towards the origin.
    painter->translate(centre);
    painter->scale(press_->scale(), press_->scale());
    painter->translate(-centre);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, source);
    painter->restore();
}

namespace QLIconPressStyle {

PressScale* apply(QAbstractButton* button) {
    auto* press = new PressScale(button, feel);
    button->setGraphicsEffect(new PressEffect(press, button));
    return press;
}

}

#include "moc_PressScale.cpp"
