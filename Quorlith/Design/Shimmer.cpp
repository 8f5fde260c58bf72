/*
 * Drives a looping phase that repaints a target widget, either as a band of light sweeping across
 * or, with reduced motion, as a pulsing opacity. The animation runs from the target's show to its
 * hide.
 */
#include "Quorlith/Design/Shimmer.h"

#include <QEvent>
#include <QVariantAnimation>

#include <cmath>

Shimmer::Shimmer(QWidget& target, bool reduceMotion)
    : QObject(&target), target_(target), reduce_(reduceMotion), phase_(reduceMotion ? 1.0 : -1.0),
      animation_(new QVariantAnimation(this)) {
    if (reduce_) {
        // Time runs evenly; each way is eased by itself (pulseOpacity).
        animation_->setStartValue(0.0);
        animation_->setEndValue(2400.0);
        animation_->setDuration(2400);
    } else {
        animation_->setStartValue(-1.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(1400);
    }
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = reduce_ ? pulseOpacity(qint64(v.toReal())) : v.toReal();
        target_.update();
        Q_EMIT moved();
    });
    target.installEventFilter(this);
}

// Falls from 1 to 0.55 in the first 1200 ms and climbs back in the next: 600 gives 0.775, 1200
// gives 0.55. The double remainder folds negative times in too, so -600 counts as 1800.
qreal Shimmer::pulseOpacity(qint64 ms) {
    const qint64 half = 1200;
    ms = ((ms % (2 * half)) + 2 * half) % (2 * half);
    const qreal within = qreal(ms % half) / half;
    const qreal eased = (1 - std::cos(M_PI * within)) / 2;
    return ms < half ? 1.0 - 0.45 * eased : 0.55 + 0.45 * eased;
}

int Shimmer::periodMs() const { return reduce_ ? 1200 : 1400; }

bool Shimmer::running() const { return animation_->state() == QAbstractAnimation::Running; }

// The band is 0.6 of the width. At width 100 it goes from -140...-80 to 140...200, outside the
// target at both ends, so the loop restarts unseen.
QLinearGradient Shimmer::band(qreal width) const {
    const qreal left = phase_ * width * 1.4;
    QLinearGradient g(QPointF(left, 0), QPointF(left + 0.6 * width, 0));
    QColor primary = target_.palette().color(QPalette::Text);
    QColor clear = primary;
    clear.setAlphaF(0);
    primary.setAlphaF(0.9f);
    g.setColorAt(0, clear);
    g.setColorAt(0.5, primary);
    g.setColorAt(1, clear);
    return g;
}

bool Shimmer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &target_) {
        if (event->type() == QEvent::Show) animation_->start();
        else if (event->type() == QEvent::Hide) animation_->stop();
    }
    return false;
}

#include "moc_Shimmer.cpp"
