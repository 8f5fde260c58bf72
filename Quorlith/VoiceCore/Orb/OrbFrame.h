#pragma once

#include <array>
#include <optional>
#include <vector>

// How strongly the orb leans toward where the voice comes from and squashes against the edge of the
// free room. Presets and styles each hold one.
struct LeanAmounts {
    double move = 0, pull = 0, deform = 0, squash = 0, lens = 0, stretch = 0, split = 0, blur = 0, bounce = 0;
    bool operator==(const LeanAmounts&) const = default;
    // The horizontal room in points the lean may use: the canvas pads the orb by it.
    [[nodiscard]] double reach(double size) const;
};

namespace voice {

using Lanes = std::array<double, 3>;

// One round (or square) mark: centre, depth, radius, fade toward the paper (0 ink, 1 paper), opacity.
struct Dot {
    double x = 0, y = 0, z = 0, r = 0, white = 0, a = 0;
};

// One polyline: flat points x0, y0, x1, y1, ..., an opacity per point, a line width, and for the tube
// look a depth per point.
struct Stroke {
    std::vector<double> pts;
    std::vector<double> a;
    double white = 0;
    double w = 1;
    bool closed = false;
    std::optional<std::vector<double>> z;
    [[nodiscard]] int count() const { return int(pts.size() / 2); }
};

struct FrameLight {
    struct Stop {
        double offset, r, g, b;
    };
    struct Glint {
        double x, y, r, a;
    };
    double cx = 0, cy = 0, r = 0;
    std::vector<Stop> stops;
    double angle = 0, intensity = 0, halo = 0;
    std::vector<Glint> glints;
    double fringe = 0;
};

struct FrameTube {
    double shine = 0, contrast = 0, depth = 0, saturation = 1, gradient = 0, gradientAngle = 0, gradientSpin = 0,
           colorBrightness = 1, positiveBrightness = 1, negativeBrightness = 1, calmBrightness = 1, t = 0;
};

struct OrbLens {
    double zone = 0, gap = 0, flare = 0, split = 0, blur = 0, cy = 0;
};

struct OrbContact {
    double side = 1, x = 0, y0 = 0, y1 = 0, depth = 0, press = 0;
    std::optional<OrbLens> lens;
};

// The frame's voice drive, as the follower made it.
struct VoiceInput {
    double level = 0;
    Lanes bands{};
    double soft = 0;
    Lanes softBands{};
    std::vector<double> spectrum = std::vector<double>(16, 0.0);
    double drive = 0, processing = 0, spin = 0, pan = 0;
    [[nodiscard]] static const VoiceInput& silent();
};

struct OrbFrame {
    std::vector<Dot> dots;
    std::vector<Stroke> strokes;
    std::optional<FrameLight> light;
    std::optional<FrameTube> tube;
    bool square = false;
    std::optional<OrbContact> contact;

    // Keeps the dots of opacity 0.02 or more (radius at least `minRadius`), in a stable depth order.
    [[nodiscard]] static OrbFrame make(std::vector<Dot> dots, std::vector<Stroke> strokes, double minRadius);
    // Pushes the orb toward the voice by `pan` and squashes it against a wall `left` or `right` points
    // beyond the canvas (infinity: no wall on that side); `bounce` is the spring's overshoot.
    void applyLean(const LeanAmounts& amounts, double pan, double size, double left, double right, double bounce);
};

// The spring of the orb's bounce against a wall; integrated in sub-steps of at most 1/240 s.
class EdgeBounce final {
public:
    // Advances toward `target` and gives the overshoot (0 for a pull-back before first landing).
    double step(double target, double dt);
    [[nodiscard]] static int subSteps(double dt);
    double x = 0, v = 0;
    bool landed = false;
};

}  // namespace voice
