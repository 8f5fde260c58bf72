/*
 * Runs a short animation whose value is the elapsed time in seconds, turns it into a horizontal
 * offset by interpolating between keys, and asks the target to repaint. The target has to apply
 * the offset itself.
 */
#include "Quorlith/Design/QLShake.h"

#include "Quorlith/Design/Motion.h"

#include <QVariantAnimation>
#include <QWidget>

#include <array>

namespace {

struct Key {
    double time;
    double value;
};
constexpr std::array<Key, 6> keys = {{{0.0, 0}, {0.07, -8}, {0.15, 8}, {0.23, -5}, {0.31, 5}, {0.40, 0}}};

// Catmull-Rom slope at a key; the track starts and ends at rest.
double slope(std::size_t i) {
    if (i == 0 || i == keys.size() - 1) return 0;
    // At key 2: (-5 + 8) / (0.23 - 0.07) = 18.75 per second.
    return (keys[i + 1].value - keys[i - 1].value) / (keys[i + 1].time - keys[i - 1].time);
}

}

QLShake::QLShake(QWidget* target) : QObject(target), target_(target) {}

bool QLShake::isRunning() const { return running_ && running_->state() == QAbstractAnimation::Running; }

qreal QLShake::offsetAt(qreal t) {
    // Also keeps the search below inside the table, as a later key then exists.
    if (t <= 0 || t >= keys.back().time) return 0;
    std::size_t i = 0;
    while (t > keys[i + 1].time) ++i;
    const double span = keys[i + 1].time - keys[i].time;
    const double s = (t - keys[i].time) / span;
    // Cubic Hermite between two keys.
    const double h00 = 2 * s * s * s - 3 * s * s + 1;
    const double h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s;
    const double h11 = s * s * s - s * s;
    // Slopes are per second but s runs from 0 to 1, hence the factor span. At 0.11 s, halfway
    // between -8 and 8, the result is about 0.35.
    return h00 * keys[i].value + h10 * span * slope(i) + h01 * keys[i + 1].value + h11 * span * slope(i + 1);
}

void QLShake::trigger() {
    if (QLMotion::systemReduceMotion()) return;
    // Two running animations would both write offset_; the stopped one deletes itself.
    if (running_) running_->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(double(durationMs) / 1000.0);
    animation->setDuration(durationMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        offset_ = offsetAt(value.toDouble());
        if (target_) target_->update();
        Q_EMIT changed();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        offset_ = 0;
        if (target_) target_->update();
        Q_EMIT changed();
    });
    running_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

#include "moc_QLShake.cpp"
