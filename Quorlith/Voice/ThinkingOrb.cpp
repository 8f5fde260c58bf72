/*
 * Paints a shaded disc with a turning glow and keeps that glow moving only while the widget is
 * visible and motion is not reduced. One looping animation writes `phase_` and asks for a repaint;
 * `paintEvent` then passes the stored state to the static `paint`, which reads nothing from the
 * widget. The show and hide events and the reduced-motion setter all go through `follow`, so the
 * rule for running stands in one place.
 */
#include "Quorlith/Voice/ThinkingOrb.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The state's two colours: the core and the glow that turns round it.
std::pair<QColor, QColor> orbColors(OrbState state, bool dark) {
    switch (state) {
    case OrbState::searching: return {QColor(0x2F, 0x9E, 0xD8), QColor(0x7F, 0xD3, 0xF5)};
    case OrbState::listening: return {QColor(0x3F, 0xB9, 0x78), QColor(0x9B, 0xE4, 0xB8)};
    case OrbState::connecting: return {QColor(0xE0, 0x8A, 0x2C), QColor(0xF7, 0xC7, 0x7E)};
    case OrbState::composing: return {QColor(0xC0, 0x4F, 0xC8), QColor(0xEC, 0xA6, 0xF0)};
    case OrbState::solving: break;
    }
    // Only solving depends on `dark`; the other states return the same pair in both themes.
    return dark ? std::pair{QColor(0x8A, 0x93, 0xFF), QColor(0xC8, 0xCC, 0xFF)} : std::pair{QColor(0x5B, 0x6C, 0xFF), QColor(0xA9, 0xB2, 0xFF)};
}

}  // namespace

ThinkingOrb::ThinkingOrb(OrbState state, qreal size, bool reduceMotion, bool dark, QWidget* parent)
    : QWidget(parent), state_(state), size_(size), reduce_(reduceMotion), dark_(dark), spin_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // 0 and 1 give the same angle, so the endless loop joins without a jump.
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(turnMs);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        phase_ = value.toReal();
        update();
    });
}

void ThinkingOrb::setState(OrbState state) {
    if (state == state_) return;
    state_ = state;
    update();
}

void ThinkingOrb::setReduceMotion(bool reduce) {
    if (reduce == reduce_) return;
    reduce_ = reduce;
    // Stopping the animation leaves the last phase in place, so it is cleared here and the still
    // orb has its glow at the top.
    if (reduce_) phase_ = 0;
    follow();
    update();
}

void ThinkingOrb::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    update();
}

bool ThinkingOrb::ticking() const { return spin_->state() == QAbstractAnimation::Running; }

QSize ThinkingOrb::sizeHint() const {
    // Rounded up so a fractional size is not cut off: 20.5 asks for 21 pixels.
    const int side = int(std::ceil(size_));
    return {side, side};
}

void ThinkingOrb::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void ThinkingOrb::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

// Safe to call repeatedly: a running animation is not started again, which would throw its phase
// back to 0.
void ThinkingOrb::follow() {
    const bool run = isVisible() && !reduce_;
    if (run && !ticking()) spin_->start();
    else if (!run && ticking()) spin_->stop();
}

void ThinkingOrb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shrinks to fit and stays centred: size 40 in a 30 by 50 widget gives a 30 pixel disc at (0,
    // 10).
    const qreal side = std::min<qreal>(size_, std::min(width(), height()));
    paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), state_, dark_, phase_);
}

void ThinkingOrb::paint(QPainter& painter, const QRectF& disc, OrbState state, bool dark, qreal phase) {
    // A radial core in the state's colour, and a conical glow whose bright side turns once per turn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = disc.width();
    const auto [core, glow] = orbColors(state, dark);
    QRadialGradient body(disc.center() - QPointF(side * 0.15, side * 0.15), side * 0.7);
    body.setColorAt(0, glow);
    body.setColorAt(1, core);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(disc);
    // Qt counts conical angles counter-clockwise from three o'clock, so subtracting turns the glow
    // clockwise: phase 0 is 90° (top), 0.25 is 0° (right).
    QConicalGradient sheen(disc.center(), 90 - 360 * phase);
    QColor bright = glow;
    bright.setAlphaF(0.85f);
    QColor clear = glow;
    clear.setAlphaF(0);
    sheen.setColorAt(0, bright);
    sheen.setColorAt(0.35, clear);
    sheen.setColorAt(0.65, clear);
    sheen.setColorAt(1, bright);
    painter.setBrush(sheen);
    painter.drawEllipse(disc.adjusted(side * 0.08, side * 0.08, -side * 0.08, -side * 0.08));
    painter.restore();
}

#include "moc_ThinkingOrb.cpp"
