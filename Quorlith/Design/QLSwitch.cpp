#include "Quorlith/Design/QLSwitch.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Motion.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace {
constexpr int knobInset = 2;
constexpr int textGap = 12;
constexpr int ringWidth = 2;

// The spring of the knob: short and barely bouncing.
constexpr double slideResponse = 0.25;
constexpr double slideDamping = 0.85;
}  // namespace

QLSwitch::QLSwitch(QWidget* parent) : QLSwitch(QString(), parent) {}

QLSwitch::QLSwitch(const QString& text, QWidget* parent) : QAbstractButton(parent), slide_(new QVariantAnimation(this)) {
    setCheckable(true);
    setText(text);
    if (!text.isEmpty()) setAccessibleName(text);
    // Keyboard users reach it with Tab; a click does not move the focus (nor show the ring).
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(text.isEmpty() ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, &QLSwitch::follow);
}

QLSwitch::~QLSwitch() = default;

void QLSwitch::setTint(const QColor& tint) {
    if (tint_ == tint) return;
    tint_ = tint;
    update();
}

QColor QLSwitch::tint() const { return tint_.isValid() ? tint_ : Color::ink(); }

QColor QLSwitch::trackColor() const {
    // Off: the quiet fill of the appearance; on: the tint. Mixed while the knob slides.
    const QColor off = Color::tertiary();
    const QColor on = tint();
    const qreal t = std::clamp(position_, 0.0, 1.0);
    return QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * t),
                            float(off.greenF() + (on.greenF() - off.greenF()) * t),
                            float(off.blueF() + (on.blueF() - off.blueF()) * t),
                            float(off.alphaF() + (on.alphaF() - off.alphaF()) * t));
}

void QLSwitch::follow(bool checked) {
    const qreal target = checked ? 1.0 : 0.0;
    slide_->stop();
    if (!isVisible() || QLMotion::reduceMotion()) {
        position_ = target;
        update();
        return;
    }
    QLMotion::spring(slideResponse, slideDamping).applyTo(slide_);
    slide_->setStartValue(position_);
    slide_->setEndValue(target);
    slide_->start();
}

QSize QLSwitch::sizeHint() const {
    const int ring = ringWidth + 1;
    int width = trackWidth + 2 * ring;
    int height = trackHeight + 2 * ring;
    if (!text().isEmpty()) {
        const QFontMetrics metrics(font());
        width += metrics.horizontalAdvance(text()) + textGap;
        height = std::max(height, metrics.height());
    }
    return {width, height};
}

QRectF QLSwitch::trackRect() const {
    const int ring = ringWidth + 1;
    // The track sits at the trailing end, centred vertically.
    const qreal x = width() - trackWidth - ring;
    const qreal y = (height() - trackHeight) / 2.0;
    return {x, y, qreal(trackWidth), qreal(trackHeight)};
}

bool QLSwitch::hitButton(const QPoint& position) const { return rect().contains(position); }

void QLSwitch::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) update();
}

void QLSwitch::paintEvent(QPaintEvent*) {
    // A state set while hidden (or before the first show) lands without sliding.
    if (slide_->state() != QAbstractAnimation::Running) position_ = isChecked() ? 1.0 : 0.0;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);

    if (!text().isEmpty()) {
        painter.setPen(Color::ink());
        const QRectF textRect(0, 0, trackRect().left() - textGap, height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
    }

    const QRectF track = trackRect();
    const qreal radius = track.height() / 2;
    QColor fill = trackColor();
    if (isDown()) fill = fill.darker(110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    // The knob: white, unless the track under it is as light as white (the ink tint of the dark
    // appearance), where it takes the page's colour so it still shows.
    const qreal knob = track.height() - 2 * knobInset;
    const qreal travel = track.width() - 2 * knobInset - knob;
    const QRectF knobRect(track.left() + knobInset + travel * position_, track.top() + knobInset, knob, knob);
    const QColor onTrack = tint();
    const bool lightTrack = position_ > 0.5 && onTrack.lightnessF() > 0.8;
    painter.setBrush(lightTrack ? Color::paper() : QColor(Qt::white));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(knobRect);

    if (FocusRing::shows(this)) {
        // Round the track, in the room left for it on every side.
        const qreal grow = ringWidth + 1;
        FocusRing::paint(painter, track.adjusted(-grow, -grow, grow, grow), radius + grow, palette());
    }
}
