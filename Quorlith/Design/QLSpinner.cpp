/*
 * Draws a faint full ring with a stronger arc turning over it: a looping animation writes the
 * turn, and each step asks for a repaint that reads it back.
 */
#include "Quorlith/Design/QLSpinner.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KitAccessibility.h"

#include <QPainter>
#include <QVariantAnimation>

QLSpinner::QLSpinner(QWidget* parent, qreal side) : QWidget(parent), side_(side), spin_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    KitAccessibility::install();
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        turn_ = value.toReal();
        update();
    });
}

void QLSpinner::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

// Ink is looked up on each call, not stored, so a spinner with no colour of its own follows it at
// the next paint.
QColor QLSpinner::color() const { return color_.value_or(Color::ink()); }

QSize QLSpinner::sizeHint() const { return {int(side_), int(side_)}; }

// Uses only its arguments, so it needs no widget. Turn 0 starts the arc at twelve o'clock, 0.25 at
// three.
void QLSpinner::paint(QPainter& painter, const QRectF& box, const QColor& color, qreal turn) {
    const qreal side = qMin(box.width(), box.height());
    const qreal line = qMax(1.5, side / 8);
    const QRectF ring = QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side))
                            .adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = color;
    faint.setAlphaF(color.alphaF() * 0.2f);
    painter.setPen(QPen(faint, line));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap));
    // A quarter-and-a-bit arc turning clockwise; Qt measures angles in 1/16 degree, counter-clockwise.
    painter.drawArc(ring, int((90 - turn * 360) * 16), -100 * 16);
    painter.restore();
}

void QLSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), color(), turn_);
}

// Starting after a stop begins again from turn 0.
void QLSpinner::showEvent(QShowEvent*) { spin_->start(); }
void QLSpinner::hideEvent(QHideEvent*) { spin_->stop(); }

#include "moc_QLSpinner.cpp"
