/*
 * Draws a centred grey shape whose diameter follows the source's level while speaking and rests at
 * a fixed share otherwise. `setState` decides whether the frame timer runs, and each paint pulls
 * the level afresh through `shownLevel`, so no level is stored between frames.
 */
#include "Quorlith/Voice/VoiceRing.h"

#include "Quorlith/Design/AdaptiveColors.h"

#include <QPainter>
#include <algorithm>

VoiceRing::VoiceRing(VoiceRingType type, VoiceSource source, VoiceStyle style, int size, QWidget* parent)
    : QWidget(parent), type_(type), source_(std::move(source)), style_(style), size_(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Frames run only while the orb speaks; at rest it draws once.
    frames_.setInterval(33);
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void VoiceRing::setState(VoiceState state) {
    if (state_ == state) return;
    state_ = state;
    if (state_ == VoiceState::speaking && source_.kind != VoiceSource::Kind::silence)
        frames_.start();
    else
        frames_.stop();
    // Needed after the timer stops too: this last repaint brings a swollen orb back to its resting
    // size.
    update();
}

double VoiceRing::shownLevel() const {
    if (state_ != VoiceState::speaking || source_.kind == VoiceSource::Kind::silence || !source_.level) return 0;
    return std::clamp(source_.level(), 0.0, 1.0);
}

void VoiceRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the default style and size 100, level 0 gives 78, 0.5 gives 89 and 1 gives 100; the cap
    // keeps larger styles inside the widget.
    const double diameter = size_ * std::min(1.0, style_.restScale + style_.swell * shownLevel());
    const QRectF disc(QPointF((width() - diameter) / 2, (height() - diameter) / 2), QSizeF(diameter, diameter));
    // Mono is drawn without colour: a grey taken from the ink, soft enough to sit behind a face.
    QColor grey = Color::ink();
    grey.setAlphaF(type_ == VoiceRingType::mono ? 0.12 : 0.2);
    if (type_ == VoiceRingType::mono) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey);
        painter.drawEllipse(disc);
    } else {
        painter.setPen(QPen(grey, 3));
        painter.setBrush(Qt::NoBrush);
        // The 3 pixel pen straddles its path, so an inset of half its width keeps the ring's outer
        // edge on the disc's.
        painter.drawEllipse(disc.adjusted(1.5, 1.5, -1.5, -1.5));
    }
}
