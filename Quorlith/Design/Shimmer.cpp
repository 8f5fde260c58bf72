#include "Quorlith/Design/Shimmer.h"

#include <QEvent>
#include <QVariantAnimation>

Shimmer::Shimmer(QWidget& target, bool reduceMotion)
    : QObject(&target), target_(target), reduce_(reduceMotion), phase_(reduceMotion ? 1.0 : -1.0),
      animation_(new QVariantAnimation(this)) {
    if (reduce_) {
        animation_->setStartValue(1.0);
        animation_->setKeyValueAt(0.5, 0.55);
        animation_->setEndValue(1.0);
        animation_->setDuration(2400);
        animation_->setEasingCurve(QEasingCurve::InOutSine);
    } else {
        animation_->setStartValue(-1.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(1400);
    }
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toReal();
        target_.update();
        Q_EMIT moved();
    });
    target.installEventFilter(this);
}

int Shimmer::periodMs() const { return reduce_ ? 1200 : 1400; }

bool Shimmer::running() const { return animation_->state() == QAbstractAnimation::Running; }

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
