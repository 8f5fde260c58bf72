#pragma once

#include "Quorlith/VoiceCore/Orb/OrbFrame.h"

#include <optional>
#include <vector>

namespace voice {

// What one frame's follower step is told, built afresh from the style and the preset.
struct FollowerConfig {
    double sensitivity = 1, threshold = 0.04, attack = 0.06, release = 0.32, idle = 0.1, driveGain = 1, calm = 0.4,
           rate = 1;
    bool processing = false;
    std::optional<double> direction;
    double panSpeed = 1;
};

// Turns the jumpy per-frame voice measurements into the smooth drive of the orb: gates and eases the
// level, three bands and a sixteen-bin spectrum, breathes when idle, runs the animation clocks and
// swings a spring toward the voice's direction. Feed once (a meter block, a bare level or silence),
// then step once, every frame.
class VoiceFollower final {
public:
    static constexpr int bins = 16;

    void feed(const std::vector<float>& spectrum, double level, double binWidth, double sensitivity, double dt);
    void feed(double level, double sensitivity);
    void silence();
    VoiceInput step(const FollowerConfig& config, bool still, double dt);

    [[nodiscard]] static double gate(double x, double threshold);
    [[nodiscard]] static double binAverage(const std::vector<float>& spectrum, double lo, double hi, double binWidth);
    // The share of `value` above the adaptive floor `i`, which drops at once and creeps up over 8 s.
    double floorRatio(int i, double value, double dt);

    double clock = 0, t = 0, drive = 0, level = 0;
    Lanes bands{};
    std::vector<double> spectrum = std::vector<double>(bins, 0.0);
    std::vector<double> floor = std::vector<double>(3 + bins, 1.0);
    double heard = 0, proc = 0, spin = 0, pan = 0, panVel = 0, rawLevel = 0;
    Lanes rawBands{};
    std::vector<double> rawSpectrum = std::vector<double>(bins, 0.0);
    VoiceInput out;
};

}  // namespace voice
