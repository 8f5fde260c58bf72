#pragma once

#include "Quorlith/VoiceCore/Orb/OrbFrame.h"
#include "Quorlith/VoiceCore/Orb/VoiceMood.h"

#include <QColor>

#include <array>
#include <optional>
#include <vector>

namespace voice {

// The accent laid over the ink along a straight ramp that turns with time.
struct OrbColors {
    double saturation = 0;
    RGB accent;
    double angle = 0, neutral = 0, size = 0, vivid = 0, brightness = 1, hue = 0, start = 0, width = 0.6;
};

// A glow: the mood's colour and how strongly it shows.
struct Glow {
    RGB color;
    double amount = 0;
};

// The accent prepared once per frame: 32 strengths along the ramp and the tinted colour.
struct ColorRamp {
    explicit ColorRamp(const OrbColors& colours);
    RGB rgb;
    std::array<double, 32> mix{};
    double ca = 1, sa = 0, half = 0, span = 1;
    // The ramp bin of a canvas point, 0 to 31.
    [[nodiscard]] int index(double x, double y) const;
};

struct Hsl {
    double hue, saturation, lightness;  // hue in turns, 0 to 1
};

[[nodiscard]] RGB tint(const RGB& accent, double hue, double vivid, double brightness);
[[nodiscard]] Hsl hsl(const RGB& colour);
[[nodiscard]] RGB rgbFromHsl(double hue, double saturation, double lightness);
// The colour of an ink mark faded by `t` toward the paper, with the ramp's accent at bin `ci`.
[[nodiscard]] RGB inkColor(double t, int ci, bool dark, const ColorRamp* ramp);
[[nodiscard]] std::vector<FrameLight::Stop> lightStops(const std::vector<FrameLight::Stop>& stops, bool dark,
                                                       const std::optional<Glow>& glow);
[[nodiscard]] std::vector<FrameLight::Stop> resampleStops(const std::vector<FrameLight::Stop>& stops, int count);
[[nodiscard]] double moodBrightness(const RGB& colour, const FrameTube& tube);
[[nodiscard]] QColor tubeColor(bool dark, const FrameTube& tube, const std::optional<Glow>& glow, double shade, double light);
[[nodiscard]] inline QColor toColor(const RGB& c, double opacity = 1) {
    return QColor::fromRgbF(float(c.r / 255), float(c.g / 255), float(c.b / 255), float(opacity));
}

}  // namespace voice
