#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <cmath>
#include <functional>

// The small numeric helpers the orb's frame builders share. Everything is double and none of it is
// built with fast-math: the hashes feed motion that must look the same on every machine.
namespace voice {

using Options = QHash<QString, double>;
using Vec3 = std::array<double, 3>;

inline constexpr double fullTurn = 6.283185307179586;

[[nodiscard]] inline double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
[[nodiscard]] inline double mix(double a, double b, double t) { return a + (b - a) * t; }
[[nodiscard]] inline double fract(double x) { return x - std::floor(x); }
[[nodiscard]] double smoothstep(double e0, double e1, double x);
// Rounds halves away from zero, as every quantised value of the orb does.
[[nodiscard]] inline double roundAway(double x) { return std::round(x); }
// A whole count from an option: halves away from zero, at least `least`; not a finite number (or
// beyond what a count can hold) gives `least`.
[[nodiscard]] int countOption(double value, int least);
[[nodiscard]] double hash2(double a, double b);
[[nodiscard]] double hash3(double a, double b, double c);
[[nodiscard]] double valueNoise(double x, double y, double z);
[[nodiscard]] Vec3 fibonacciPoint(int i, int n);
[[nodiscard]] inline double sizeCurve(double size, double p) { return std::pow(size / 200.0, p); }
[[nodiscard]] inline double sinc(double x) { return x < 1e-6 ? 1.0 : std::sin(x) / x; }
// The option under `key`, or `fallback` when absent.
[[nodiscard]] double option(const QString& key, const Options& options, double fallback);

// An orthographic camera turned by a yaw and tilted toward the viewer.
struct Projector {
    double st, ct, sy, cyw, cx, cy, scale;
    Projector(double yaw, double tilt, double cx, double cy, double scale);
    // Canvas x, canvas y and depth of a point in space (y up in space, down on the canvas).
    [[nodiscard]] Vec3 project(double x, double y, double z) const;
};

// A smooth deformation field over space whose mean over the unit sphere is zero.
class RippleField final {
public:
    RippleField(double amplitude, double cross, double time, double scale);
    [[nodiscard]] double operator()(double x, double y, double z) const;
    [[nodiscard]] double frequency() const { return f_; }

private:
    double a_, b_, f_, p1_, p2_, p3_, p4_, m_;
};

}  // namespace voice
