#pragma once

#include "Quorlith/VoiceCore/Thinking/OrbState.h"

#include <QHash>
#include <QString>

#include <array>
#include <vector>

// The frames of the thinking orb: for a state, its parameter set, the canvas size and a time, the dots
// and lines of one picture of a small 3-D scene turned, tilted and projected onto a square canvas of
// `base` units (origin top left, y down), nearer dots bigger and stronger. Pure functions of their
// inputs, in doubles (the hashes that place the slice moves need them exact).
namespace thinking::OrbEngine {

struct Dot {
    double x = 0, y = 0, z = 0, r = 0, white = 0, a = 0;
};
struct Line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, white = 0, a = 0, w = 0;
};
struct Frame {
    std::vector<Dot> dots;
    std::vector<Line> lines;
};

// A parameter set: names to values; a name it lacks reads as 0.
using Params = QHash<QString, double>;
struct Setup {
    Params set;
    double base = 20;
    double speed = 1;
};
// The small set on a 20-unit canvas for an orb of 40 points or less, else the large set on 64 units.
[[nodiscard]] Setup params(OrbState state, double size);

[[nodiscard]] Frame solving(const Params& set, double base, double t);
[[nodiscard]] Frame searching(const Params& set, double base, double t);
[[nodiscard]] Frame listening(const Params& set, double base, double t);
[[nodiscard]] Frame connecting(const Params& set, double base, double t);
[[nodiscard]] Frame composing(const Params& set, double base, double t);
// The builder of `state`.
[[nodiscard]] Frame build(OrbState state, const Params& set, double base, double t);

// A point of a latitude-longitude sphere: its unit position and its longitude.
struct SpherePoint {
    double x = 0, y = 0, z = 0, theta = 0;
};
// rings + 1 latitudes from pole to pole, each with round(|cos φ| × density) points (at least 1).
[[nodiscard]] std::vector<SpherePoint> spherePoints(int rings, int density);

// A slice move of the solving picture: the slab lo ≤ coordinate < hi on `axis` (0 x, 1 y, 2 z)
// turns by `ang`.
struct Move {
    int axis = 0;
    double lo = 0, hi = 0, ang = 0;
};
// The fourteen moves, made once.
[[nodiscard]] const std::vector<Move>& moves();
struct MoveProgress {
    std::vector<double> progress;  // per move, 0 to 1
    int active = -1;               // the move under way, or -1 (the pause)
};
// Scrambles move by move, then undoes them in reverse, then pauses.
[[nodiscard]] MoveProgress moveProgress(int count, double time, double step = 0.42, double pause = 1.2);

[[nodiscard]] double hash(double v);
// Value noise on a unit lattice, 0 to 1.
[[nodiscard]] double noise(double x, double y);
// Drops what is nearly invisible (a < 0.02), raises radii to rMin, sorts the dots far to near.
void finish(std::vector<Dot>& dots, std::vector<Line>& lines, double rMin);

}  // namespace thinking::OrbEngine
