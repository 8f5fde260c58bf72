#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

class QObject;
class QVariantAnimation;

// The application's vocabulary of movement: ten kinds of interface movement with one spring each, the
// spring easing itself, and the two reduce-motion switches.
//
// Two switches, on purpose kept apart:
//  - systemReduceMotion(): the desktop's own setting. It decides whether a control moves at all (press
//    scaling, shakes, entrance offsets), and which curve `animation(kind)` takes.
//  - reduceMotion(): the desktop's setting, or the launch argument "-QLReduceMotion". It decides which
//    curve a control's own spring takes: `spring()` turns every spring into the 0.18 s ease-in-out.
namespace QLMotion {

enum class Kind { tap, sheet, listInsert, rowArrival, cardExpand, scrollJump, botReact, cardResolve, cardMelt, stackRise };

inline constexpr std::array<Kind, 10> allKinds = {Kind::tap,        Kind::sheet,      Kind::listInsert, Kind::rowArrival,
                                                  Kind::cardExpand, Kind::scrollJump, Kind::botReact,   Kind::cardResolve,
                                                  Kind::cardMelt,   Kind::stackRise};

// The spring of a kind: response in seconds and damping fraction (blend duration is always 0).
[[nodiscard]] double response(Kind kind);
[[nodiscard]] double dampingFraction(Kind kind);

// The duration every reduced animation takes.
inline constexpr double reducedSeconds = 0.18;

// One animation: an easing curve run over a duration, after a delay. A spring carries its response and
// damping so callers and tests can tell it from a plain curve.
struct Animation {
    QEasingCurve easing;
    int durationMs = 0;
    int delayMs = 0;
    bool isSpring = false;
    double response = 0;
    double dampingFraction = 0;

    // Sets the duration and easing curve of an animation (the delay is the caller's, see run()).
    void applyTo(QVariantAnimation* animation) const;
    [[nodiscard]] Animation delayed(double seconds) const;
    [[nodiscard]] double seconds() const { return durationMs / 1000.0; }
};

// A damped spring that starts at rest at 0 and settles at 1 (mass 1, stiffness (2π/response)²), like
// the springs of the first design. Its duration is the time after which it stays within 0.001 of 1.
[[nodiscard]] Animation springAnimation(double response, double dampingFraction);
[[nodiscard]] Animation easeInOut(double seconds);
[[nodiscard]] Animation easeOut(double seconds);

// The spring's position at a time, and the time it needs to settle.
[[nodiscard]] double springValue(double response, double dampingFraction, double seconds);
[[nodiscard]] double settleSeconds(double response, double dampingFraction);
// An easing curve that follows the spring over settleSeconds() (progress 1 gives exactly 1).
[[nodiscard]] QEasingCurve springEasing(double response, double dampingFraction);

// The desktop's own reduce-motion setting, as the desktop settings report it now.
[[nodiscard]] bool systemReduceMotion();
// True under the desktop's setting, or when a launch argument given to the desktop settings is
// exactly "-QLReduceMotion". Read afresh on every call.
[[nodiscard]] bool reduceMotion();
// The same rule over given inputs (the whole argument must match; "-QLReduceMotion=1" does not).
[[nodiscard]] bool reduceMotion(bool systemSetting, const QStringList& arguments);

// The spring a control builds for its own state change: the spring, or the 0.18 s ease-in-out when
// reduceMotion() is true.
[[nodiscard]] Animation spring(double response, double dampingFraction);
// The animation of a kind for animating a value's change: follows only the desktop's setting (the
// launch argument does not change it), with the 0.18 s ease-in-out when reduced.
[[nodiscard]] Animation animation(Kind kind);
[[nodiscard]] Animation animation(Kind kind, bool systemReduced);

// Runs an animation from one value to another, calling `step` with each value (the last call gets
// `to`). The animation belongs to `owner` and ends with it; a zero duration steps straight to `to`.
QVariantAnimation* run(QObject* owner, const QVariant& from, const QVariant& to, const Animation& animation,
                       std::function<void(const QVariant&)> step);

// Animates a property of `target` to a new value with the kind's animation (the equivalent of
// animating a view's change of value). A running animation of the same property is replaced.
QVariantAnimation* motion(QObject* target, const QByteArray& property, const QVariant& to, Kind kind);

}
