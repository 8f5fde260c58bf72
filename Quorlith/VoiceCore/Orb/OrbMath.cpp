/*
 * Gathers the orb's numeric helpers: easing, option handling, repeatable noise, points on a
 * sphere, projection and a ripple field. The noise functions keep no state, so equal inputs give
 * equal results from frame to frame. Projector and RippleField do their per-frame trigonometry in
 * the constructor, leaving less work for each point, and must be rebuilt when the angles or time
 * change.
 */
#include "Quorlith/VoiceCore/Orb/OrbMath.h"

#include <algorithm>
#include <limits>

namespace voice {

// The edges must differ, as their distance is divided by; e0 above e1 gives a falling curve. With
// edges 0 and 1, x = 0.25 gives 0.156.
double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

int countOption(double value, int least) {
    if (!std::isfinite(value)) return least;
    const double rounded = roundAway(value);
    // Counts past this are not drawable anyway; the point is never to overflow the conversion.
    constexpr double most = 1 << 20;
    // Raising the upper bound to least when needed keeps the clamp's bounds in order, which
    // std::clamp requires.
    return int(std::clamp(rounded, double(least), std::max(most, double(least))));
}

double hash2(double a, double b) { return fract(std::sin(12.9898 * a + 78.233 * b) * 43758.5453); }

double hash3(double a, double b, double c) { return fract(std::sin(127.1 * a + 311.7 * b + 74.7 * c) * 43758.5453); }

double valueNoise(double x, double y, double z) {
    const double x0 = std::floor(x), y0 = std::floor(y), z0 = std::floor(z);
    // The easing is flat at both ends of a cell, so neighbouring cells join without a crease.
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    const double u = s(x - x0), v = s(y - y0), w = s(z - z0);
    auto corner = [&](double i, double j, double k) { return hash3(x0 + i, y0 + j, z0 + k); };
    const double x00 = mix(corner(0, 0, 0), corner(1, 0, 0), u);
    const double x10 = mix(corner(0, 1, 0), corner(1, 1, 0), u);
    const double x01 = mix(corner(0, 0, 1), corner(1, 0, 1), u);
    const double x11 = mix(corner(0, 1, 1), corner(1, 1, 1), u);
    return mix(mix(x00, x10, v), mix(x01, x11, v), w);
}

Vec3 fibonacciPoint(int i, int n) {
    // The half step centres each point in its band of height, so none sits on a pole: n = 4 gives
    // 0.75, 0.25, -0.25 and -0.75. n must not be 0.
    const double y = 1 - 2 * (i + 0.5) / n;
    const double r = std::sqrt(std::max(0.0, 1 - y * y));
    const double theta = i * 2.399963229728653;
    return {r * std::cos(theta), y, r * std::sin(theta)};
}

double option(const QString& key, const Options& options, double fallback) {
    if (options.isEmpty()) return fallback;
    const auto found = options.constFind(key);
    return found == options.cend() ? fallback : *found;
}

Projector::Projector(double yaw, double tilt, double cx, double cy, double scale)
    : st(std::sin(tilt)), ct(std::cos(tilt)), sy(std::sin(yaw)), cyw(std::cos(yaw)), cx(cx), cy(cy), scale(scale) {}

// Turns by yaw, then tilts. Height is subtracted because canvas y grows downward, and the third
// value is the depth, left unscaled.
Vec3 Projector::project(double x, double y, double z) const {
    const double l = z * cyw - x * sy;
    return {(z * sy + x * cyw) * scale + cx, cy - (y * ct - l * st) * scale, st * y + ct * l};
}

namespace {
// The wave numbers of the field's four terms, fixed once.
const double k1 = std::sqrt(2.1 * 2.1 + 1.3 * 1.3);
const double k2 = std::sqrt(1.9 * 1.9 + 1.7 * 1.7);
// k3 and k4 are the lengths of (1.4, -3.7, -3.1) and (7.2, 3.7, -3.1), the difference and sum of
// the wave vectors in e3 and e4. All four must change along with the factors in operator().
constexpr double k3 = 5.025932749251625;
constexpr double k4 = 8.668333173107733;
}

RippleField::RippleField(double amplitude, double cross, double time, double scale)
    : a_(amplitude), b_(cross), f_(1 / std::max(scale, 0.05)), p1_(0.9 * time), p2_(1.3 - 0.7 * time),
      p3_(2.1 * time), p4_(-1.6 * time) {
    // The field's mean over the unit sphere, taken off each sample so that ripples do not swell or
    // shrink the whole shape. The product e3 * e4 is split into half the difference of two
    // cosines, hence the 0.5 and the two phases.
    m_ = a_ * (0.55 * std::sin(p1_) * sinc(k1 * f_) + 0.45 * std::sin(p2_) * sinc(k2 * f_)) +
         0.5 * b_ * (std::cos(p3_ - p4_) * sinc(k3 * f_) - std::cos(p3_ + p4_) * sinc(k4 * f_));
}

double RippleField::operator()(double x, double y, double z) const {
    const double X = f_ * x, Y = f_ * y, Z = f_ * z;
    const double e1 = std::sin(2.1 * X + 1.3 * Y + p1_);
    const double e2 = std::sin(-1.9 * Y + 1.7 * Z + p2_);
    const double e3 = std::sin(4.3 * X - 3.1 * Z + p3_);
    const double e4 = std::sin(2.9 * X + 3.7 * Y + p4_);
    return a_ * (0.55 * e1 + 0.45 * e2) + b_ * e3 * e4 - m_;
}

}  // namespace voice
