/*
 * Turns spring parameters or a named kind into a duration and an easing curve, and starts Qt
 * animations with them. The spring formula gives the curve, a scan over time gives its settle
 * time, and both are kept in a fixed table of slots, because Qt's easing hook is a bare function
 * pointer. A mutex guards the filling of the table. When motion is reduced, the kind and spring
 * helpers return a short ease-in-out instead.
 */
#include "Quorlith/Design/Motion.h"

#include "Quorlith/Design/DesktopSettings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>
#include <utility>

Q_LOGGING_CATEGORY(lcMotion, "com.kovsolutions.quorlith.design.motion")

namespace QLMotion {

namespace {

// The springs of the ten kinds, indexed by the kind's position.
constexpr std::array<double, 10> responses = {0.24, 0.42, 0.34, 0.38, 0.40, 0.44, 0.30, 0.40, 0.30, 0.36};
// Matched to responses by index, so both arrays must follow the order of Kind. Below 1 a spring
// overshoots: 0.55 runs about 13 percent past its target, while 1.0 does not pass it.
constexpr std::array<double, 10> dampings = {0.82, 0.88, 0.86, 0.84, 0.86, 0.92, 0.55, 0.86, 1.0, 0.86};

// The settle threshold: a spring is done once it stays this close to its target.
constexpr double settleTolerance = 0.001;

// QEasingCurve takes a plain function pointer without context, so each distinct spring gets one of a
// fixed set of functions, each reading its own slot. Slots are written once, before their function is
// handed out, and never change afterwards.
struct SpringSlot {
    double response = 0;
    double damping = 0;
    double duration = 0;
};
constexpr int slotCount = 64;
std::array<SpringSlot, slotCount> springSlots;
int slotsUsed = 0;
QMutex slotsLock;

// Each N yields a separate function with its own address, and that address is how the curve knows
// its spring. Progress is stretched over the settle time: halfway through a slot of 0.8 s reads
// the spring at 0.4 s. The end returns exactly 1, since the spring itself is only within the
// tolerance there.
template <int N>
qreal slotCurve(qreal progress) {
    const SpringSlot& slot = springSlots[N];
    if (progress >= 1.0) return 1.0;
    if (progress <= 0.0) return 0.0;
    return springValue(slot.response, slot.damping, progress * slot.duration);
}

template <int... N>
constexpr std::array<QEasingCurve::EasingFunction, sizeof...(N)> slotFunctions(std::integer_sequence<int, N...>) {
    return {&slotCurve<N>...};
}
constexpr auto springFunctions = slotFunctions(std::make_integer_sequence<int, slotCount>{});

// The easing function of a spring and its settle time (computed once per distinct spring).
std::pair<QEasingCurve::EasingFunction, double> springFunction(double response, double damping) {
    QMutexLocker lock(&slotsLock);
    // The comparison is exact, so equal constants share a slot. The ten kinds need nine, as two of
    // them use 0.40 with 0.86.
    for (int i = 0; i < slotsUsed; ++i)
        if (springSlots[i].response == response && springSlots[i].damping == damping)
            return {springFunctions[i], springSlots[i].duration};
    if (slotsUsed == slotCount) {
        // More distinct springs than slots: take the nearest one rather than no spring at all.
        qCWarning(lcMotion) << "spring slots exhausted; reusing the nearest for" << response << damping;
        int best = 0;
        double bestDistance = 1e9;
        for (int i = 0; i < slotCount; ++i) {
            // Adds the differences of both parameters: for 0.41 and 0.86, a slot of 0.40 and 0.86
            // is 0.01 away and one of 0.42 and 0.88 is 0.03 away, so the first is taken.
            const double distance =
                std::abs(springSlots[i].response - response) + std::abs(springSlots[i].damping - damping);
            if (distance < bestDistance) bestDistance = distance, best = i;
        }
        return {springFunctions[best], springSlots[best].duration};
    }
    // The slot is filled before its function is returned, because slotCurve reads it without
    // taking the lock.
    springSlots[slotsUsed] = {response, damping, settleSeconds(response, damping)};
    const int index = slotsUsed++;
    return {springFunctions[index], springSlots[index].duration};
}

}

double response(Kind kind) { return responses[std::size_t(kind)]; }
double dampingFraction(Kind kind) { return dampings[std::size_t(kind)]; }

// Passes on duration and curve but not delayMs; a caller that wants the delay has to arrange it,
// as run does with a timer.
void Animation::applyTo(QVariantAnimation* animation) const {
    animation->setDuration(durationMs);
    animation->setEasingCurve(easing);
}

Animation Animation::delayed(double seconds) const {
    Animation copy = *this;
    copy.delayMs = int(std::lround(seconds * 1000));
    return copy;
}

// Position at t seconds of a spring released at rest, going from 0 to 1. The three branches are
// needed because omegaD and root are both zero at a damping of exactly 1, and the other two
// formulas divide by them.
double springValue(double response, double damping, double t) {
    if (t <= 0) return 0;
    if (response <= 0) return 1;
    const double omega = 2 * std::numbers::pi / response;
    if (damping < 1) {
        const double omegaD = omega * std::sqrt(1 - damping * damping);
        return 1 - std::exp(-damping * omega * t) *
                       (std::cos(omegaD * t) + (damping * omega / omegaD) * std::sin(omegaD * t));
    }
    if (damping == 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double root = std::sqrt(damping * damping - 1);
    const double r1 = -omega * (damping - root);
    const double r2 = -omega * (damping + root);
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double settleSeconds(double response, double damping) {
    if (response <= 0) return 0;
    // Walk in millisecond steps and keep the last moment the spring was still outside the tolerance.
    constexpr double step = 0.001;
    constexpr double horizon = 20.0;
    double lastOutside = 0;
    // The scan does not stop at the first value within tolerance, since a bouncing spring crosses
    // its target and leaves it again. A response of 0.30 with damping 1.0 settles at about 0.441
    // s.
    for (double t = step; t <= horizon; t += step)
        if (std::abs(1 - springValue(response, damping, t)) >= settleTolerance) lastOutside = t;
    return lastOutside + step;
}

// Carries only the shape; the settle time is dropped, so the caller's own duration sets the pace.
QEasingCurve springEasing(double response, double damping) {
    QEasingCurve curve;
    curve.setCustomType(springFunction(response, damping).first);
    return curve;
}

Animation springAnimation(double response, double damping) {
    const auto [function, duration] = springFunction(response, damping);
    Animation animation;
    animation.easing.setCustomType(function);
    animation.durationMs = int(std::lround(duration * 1000));
    animation.isSpring = true;
    animation.response = response;
    animation.dampingFraction = damping;
    return animation;
}

Animation easeInOut(double seconds) {
    Animation animation;
    animation.easing = QEasingCurve(QEasingCurve::InOutQuad);
    animation.durationMs = int(std::lround(seconds * 1000));
    return animation;
}

Animation easeOut(double seconds) {
    Animation animation;
    animation.easing = QEasingCurve(QEasingCurve::OutQuad);
    animation.durationMs = int(std::lround(seconds * 1000));
    return animation;
}

bool systemReduceMotion() {
    return SystemMotion::reduceMotion();
}

bool reduceMotion(bool systemSetting, const QStringList& arguments) {
    return systemSetting || arguments.contains(QStringLiteral("-QLReduceMotion"));
}

bool reduceMotion() {
    if (systemReduceMotion()) return true;
    // There may be no application object yet; the launch property then counts as not set.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->property(DesktopSettings::launchReduceMotionProperty).toBool();
}

Animation spring(double response, double damping) {
    return reduceMotion() ? easeInOut(reducedSeconds) : springAnimation(response, damping);
}

Animation animation(Kind kind, bool systemReduced) {
    return systemReduced ? easeInOut(reducedSeconds) : springAnimation(response(kind), dampingFraction(kind));
}

Animation animation(Kind kind) { return animation(kind, systemReduceMotion()); }

QVariantAnimation* run(QObject* owner, const QVariant& from, const QVariant& to, const Animation& animation,
                       std::function<void(const QVariant&)> step) {
    // With nothing to wait for, the end value is delivered at once and the result is null, so
    // callers must check it.
    if (animation.durationMs <= 0 && animation.delayMs <= 0) {
        step(to);
        return nullptr;
    }
    auto* running = new QVariantAnimation(owner);
    running->setStartValue(from);
    running->setEndValue(to);
    animation.applyTo(running);
    QObject::connect(running, &QVariantAnimation::valueChanged, running, step);
    // A zero-length animation never reports a value; make sure the end value always arrives.
    QObject::connect(running, &QVariantAnimation::finished, running, [step, to] { step(to); });
    if (animation.delayMs > 0)
        QTimer::singleShot(animation.delayMs, running, [running] { running->start(QAbstractAnimation::DeleteWhenStopped); });
    else
        running->start(QAbstractAnimation::DeleteWhenStopped);
    return running;
}

QVariantAnimation* motion(QObject* target, const QByteArray& property, const QVariant& to, Kind kind) {
    // The property is part of the name, so a new animation replaces only an earlier one on the
    // same property.
    const QString name = QStringLiteral("qlmotion:") + QString::fromLatin1(property);
    for (QObject* child : target->children()) {
        if (auto* previous = qobject_cast<QPropertyAnimation*>(child); previous && previous->objectName() == name) {
            previous->stop();
            previous->deleteLater();
        }
    }
    const Animation chosen = animation(kind);
    auto* running = new QPropertyAnimation(target, property, target);
    running->setObjectName(name);
    // No start value is set, so Qt begins from the property's current value: a fade stopped at 0.4
    // continues from 0.4 without a jump.
    running->setEndValue(to);
    chosen.applyTo(running);
    running->start(QAbstractAnimation::DeleteWhenStopped);
    return running;
}

}
