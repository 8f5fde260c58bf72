/*
 * Turns raw voice measurements into eased values for one frame. A feed or silence call overwrites
 * the raw level, bands and spectrum; step then gates them, eases them with separate rise and fall
 * times and fills the output. Floors, clocks, spin and pan persist between frames, so each result
 * depends on the calls before it. The bare-level feed shapes its bands from the clock that step
 * advances and leaves the floors alone.
 */
#include "Quorlith/VoiceCore/Orb/VoiceFollower.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"

#include <algorithm>
#include <cmath>

namespace voice {

namespace {
constexpr std::array<std::array<double, 2>, 3> followerBands{{{80, 300}, {300, 2000}, {2000, 6000}}};
// Logarithmic bins from 90 Hz to 7000 Hz.
double binEdge(int c) { return 90 * std::pow(77.77777777777777, c / 16.0); }

// The exponential ties progress to elapsed time, not frame count: two steps of dt / 2 land where
// one of dt does, without overshoot. tau must be above zero, hence the 0.001 minimums in step.
double ease(double v, double target, double tau, double dt) { return v + (target - v) * (1 - std::exp(-dt / tau)); }
}

// The divisor is 1 - exp(-3), which scales the curve to reach 1 at x = 1. With threshold 0.04, x =
// 0.52 is halfway and gives about 0.82. The negated comparison also turns NaN into 0.
double VoiceFollower::gate(double x, double threshold) {
    if (!(x > threshold)) return 0;
    const double g = (1 - std::exp(-3 * (x - threshold) / std::max(1 - threshold, 0.001))) / 0.950212931632136;
    return clamp01(g);
}

double VoiceFollower::binAverage(const std::vector<float>& spectrum, double lo, double hi, double binWidth) {
    const int K = int(spectrum.size());
    // An empty spectrum or a bin width that is not a positive number measures nothing.
    if (K == 0 || !(binWidth > 0) || !std::isfinite(binWidth)) return 0;
    // With 50 Hz bins, 80 to 300 Hz covers indices 1 to 6, both ends included.
    const int first = std::max(int(std::floor(lo / binWidth)), 0);
    if (first > K - 1) return 0;
    const int last = std::max(std::min(int(std::ceil(hi / binWidth)), K - 1), first);
    float sum = 0;
    for (int i = first; i <= last; ++i) sum += spectrum[size_t(i)];
    return double(sum) / (last - first + 1);
}

// Floors start at 1, so a first value below that pulls its floor down onto itself and measures 0.
// Indices 0 to 2 serve the bands, 3 and up the spectrum bins.
double VoiceFollower::floorRatio(int i, double a, double dt) {
    double& f = floor[size_t(i)];
    if (f > a)
        f = a;
    else
        f += (a - f) * (1 - std::exp(-0.125 * dt));
    return std::max(a - f, 0.0) / std::max(1 - f, 0.05);
}

void VoiceFollower::feed(const std::vector<float>& s, double L, double w, double g, double dt) {
    rawLevel = 5 * L * g;
    for (int j = 0; j < 3; ++j)
        rawBands[size_t(j)] = 2.2 * g * floorRatio(j, binAverage(s, followerBands[size_t(j)][0], followerBands[size_t(j)][1], w), dt);
    for (int c = 0; c < bins; ++c)
        rawSpectrum[size_t(c)] = 2.2 * g * floorRatio(3 + c, binAverage(s, binEdge(c), binEdge(c + 1), w), dt);
}

void VoiceFollower::feed(double x, double g) {
    const double L = std::clamp(x, 0.0, 1.0) * g;
    rawLevel = L;
    const double c = clock;
    rawBands = {L, L * (0.72 + 0.28 * std::sin(2.3 * c)), L * (0.6 + 0.4 * std::sin(3.7 * c + 2))};
    const double m1 = 0.28 + 0.1 * std::sin(2.3 * c) + 0.05 * std::sin(5.1 * c);
    const double m2 = 0.64 + 0.1 * std::sin(1.7 * c + 1);
    for (int i = 0; i < bins; ++i) {
        const double x = i / 15.0;
        rawSpectrum[size_t(i)] =
            (0.25 + 0.75 * (std::exp(-(x - m1) * (x - m1) / 0.012) + 0.6 * std::exp(-(x - m2) * (x - m2) / 0.008))) * L *
            (1 - 0.4 * x);
    }
}

void VoiceFollower::silence() {
    rawLevel = 0;
    rawBands = {0, 0, 0};
    std::fill(rawSpectrum.begin(), rawSpectrum.end(), 0.0);
}

VoiceInput VoiceFollower::step(const FollowerConfig& C, bool still, double dt) {
    const double P = C.processing ? 1 : 0;
    proc = ease(proc, P, P > proc ? 0.35 : 0.5, dt);
    // heard is still last frame's value here. With calm 0.4 and heard 0.2, m is 0.5 and the clocks
    // run at 0.7 of full pace.
    const double m = std::max(2.5 * heard, proc);
    const double cf = C.calm + (1 - C.calm) * std::min(m, 1.0);
    if (!still) {
        clock += dt;
        t += C.rate * dt * cf * (1 + 0.5 * proc);
    }
    const double attack = std::max(C.attack, 0.001);
    double g = gate(rawLevel, C.threshold);
    level = ease(level, g, std::max(level < g ? C.attack : C.release, 0.001), dt);
    heard = ease(heard, level, level > heard ? 0.35 : 0.9, dt);
    for (size_t j = 0; j < 3; ++j) {
        g = gate(rawBands[j], 0.6 * C.threshold);
        bands[j] = ease(bands[j], g, g > bands[j] ? attack : std::max(1.15 * C.release, 0.001), dt);
    }
    for (size_t i = 0; i < size_t(bins); ++i) {
        g = gate(rawSpectrum[i], 0.6 * C.threshold);
        spectrum[i] = ease(spectrum[i], g, g > spectrum[i] ? attack : std::max(C.release, 0.001), dt);
    }
    const double b = still ? 0.5 : 0.5 + 0.5 * std::sin(fullTurn * clock / 6);
    // The breath fills only the room left above the level, so a full level stays at 1. Processing
    // fades it out.
    const double lift = b * C.idle * (1 - proc);
    out.level = level + (1 - level) * lift;
    for (size_t j = 0; j < 3; ++j) out.bands[j] = bands[j] + (1 - bands[j]) * 0.6 * lift;
    out.soft = ease(out.soft, out.level, out.soft < out.level ? 0.35 : 0.9, dt);
    for (size_t j = 0; j < 3; ++j)
        out.softBands[j] = ease(out.softBands[j], out.bands[j], out.softBands[j] < out.bands[j] ? 0.35 : 0.9, dt);
    out.spectrum = spectrum;
    if (!still) {
        drive += dt * C.rate * (cf + C.driveGain * level + 1.3 * proc);
        // After processing the spin glides on to the next whole turn, never past it.
        const double nextTurn = std::ceil(spin / fullTurn - 0.000001) * fullTurn;
        spin += dt * ((1 - proc) * std::min(0.6 * (nextTurn - spin), 0.3) + 2.1 * C.rate * proc);
    }
    out.drive = drive;
    out.processing = proc;
    out.spin = spin;
    const double d = C.direction ? std::clamp(*C.direction, -1.0, 1.0) : 0;
    const double target = (C.processing || heard <= 0.06) ? 0 : d;
    const double k = C.panSpeed * (std::abs(target) > std::abs(pan) ? 2.5 : 1.6);
    // Damping of 2k makes the spring critical, so it settles without swinging back and forth.
    // Velocity is updated before position, and the position step uses the new velocity.
    panVel += ((target - pan) * k * k - 2 * k * panVel) * dt;
    pan += panVel * dt;
    out.pan = pan;
    return out;
}

}  // namespace voice
