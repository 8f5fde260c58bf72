/*
 * Computes the dots and lines of one orb picture from a state, a parameter set and a time. A
 * caller takes the set and canvas size from params, then passes them with its scaled time to
 * build, which hands over to one builder per state. Each builder places points on or near a
 * sphere, projects them with view, turns depth into dot size and grey, and ends with finish, which
 * leaves the dots in drawing order. Nothing carries over between frames except the constant list
 * of slice moves, so equal inputs give equal pictures.
 */
#include "Quorlith/VoiceCore/Thinking/ThinkingFrames.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace thinking::OrbEngine {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double goldenAngle = 2.399963229728653;

double get(const Params& set, const char* name) { return set.value(QLatin1String(name), 0.0); }
// Cuts towards zero, so 4.9 counts as 4. Builders that divide by a count clamp it first, because a
// missing name gives 0.
int count(const Params& set, const char* name) { return int(get(set, name)); }

// The view of a point (y up, z towards the viewer) turned by `spin` about the vertical axis and
// tilted by `tilt`, scaled by `scale` about the centre `c`: screen x and y, and the depth.
struct Projected {
    // Only x and y carry the scale and the centre; z keeps the units of the input. Unit points
    // give a z of -1 to 1, while points already multiplied by a radius give -radius to radius and
    // must be divided by it before use as a depth.
    double x, y, z;
};
Projected view(double x, double y, double z, double cosSpin, double sinSpin, double cosTilt, double sinTilt, double scale, double c) {
    const double x1 = x * cosSpin + z * sinSpin;
    const double z1 = z * cosSpin - x * sinSpin;
    return {c + scale * x1, c - scale * (y * cosTilt - z1 * sinTilt), y * sinTilt + z1 * cosTilt};
}

// Dot radii grow more slowly than the canvas: base 64 gives about 0.40 and base 20 about 0.20, so
// the small canvas has relatively larger dots.
double sizeScale(double base) { return std::pow(base / 300.0, 0.6); }

}  // namespace

// Keeps the fraction of a strongly magnified sine, so a tiny change in v gives an unrelated
// result. Taking the floor also brings negative values into range: -0.25 becomes 0.75. For a tiny
// negative s the subtraction can round to exactly 1, so code that turns a hash into an index
// clamps it.
double hash(double v) {
    const double s = std::sin(v) * 43758.5453;
    return s - std::floor(s);
}

double noise(double x, double y) {
    const double i = std::floor(x);
    const double j = std::floor(y);
    const double fx = x - i;
    const double fy = y - j;
    const auto corner = [](double a, double b) { return hash(12.9898 * a + 78.233 * b); };
    const double h00 = corner(i, j);
    const double h10 = corner(i + 1, j);
    const double h01 = corner(i, j + 1);
    const double h11 = corner(i + 1, j + 1);
    // The smoothstep weight has zero slope at 0 and 1, so motion driven by the noise has no kink
    // when it crosses a lattice line. A fraction of 0.25 becomes about 0.156.
    const double ux = fx * fx * (3 - 2 * fx);
    const double uy = fy * fy * (3 - 2 * fy);
    // Bilinear blend of the four corners, multiplied out: with both weights at 1 everything but
    // h11 cancels.
    return h00 + (h10 - h00) * ux + (h01 - h00) * uy + (h00 - h10 - h01 + h11) * ux * uy;
}

Setup params(OrbState state, double size) {
    const bool small = size <= 40;
    const auto pick = [small](double s, double l) { return small ? s : l; };
    Setup setup;
    // The canvas is independent of the orb's real size; the caller scales by size / base. A size
    // of 40 is drawn at 2 times from 20 units, a size of 41 at about 0.64 times from 64.
    setup.base = small ? 20 : 64;
    Params& p = setup.set;
    switch (state) {
    case OrbState::solving:
        // The builders never see the speed. The caller multiplies its time by it before calling
        // build.
        setup.speed = pick(1.95, 1.82);
        p = {{"latRings", pick(4, 9)}, {"lonDensity", pick(12, 24)}, {"moveCount", 14},   {"rBase", pick(1.14, 0.63)},
             {"rDepth", pick(3.23, 1.785)}, {"rActive", pick(0.57, 0.315)}, {"inkFar", 0.62}, {"inkSpan", 0.54}, {"rMin", 0.3}};
        break;
    case OrbState::searching:
        setup.speed = pick(2.665, 2.015);
        p = {{"latRings", pick(6, 11)}, {"lonDensity", pick(14, 29)}, {"rBase", pick(1.05, 0.69)}, {"rDepth", pick(2.975, 1.955)},
             {"rBoost", 1},  {"inkFar", 0.62}, {"inkSpan", 0.54}, {"rMin", 0.3}, {"scanMul", pick(4.335, 4.08)}, {"dimBase", 0.45}};
        break;
    case OrbState::listening:
        setup.speed = pick(3.998, 4.388);
        p = {{"rings", pick(5, 9)}, {"lonDensity", pick(13, 23)}, {"rBase", pick(0.96, 0.6)}, {"rDepth", pick(2.72, 1.7)}, {"rMin", 0.3}};
        break;
    case OrbState::connecting:
        setup.speed = pick(6.63, 3.315);
        p = {{"nodeN", pick(8, 41)},         {"thr", 0.72},   {"signals", pick(1, 7)}, {"nodeR", pick(2.128, 1.33)},
             {"nodeRDepth", pick(2.736, 1.71)}, {"lineW", 0.8}, {"rMin", 0.3}};
        break;
    case OrbState::composing:
        setup.speed = pick(3.12, 2.34);
        p = {{"lanes", pick(2, 3)},         {"segs", pick(20, 44)}, {"ghostN", pick(8, 38)}, {"rBase", pick(1.1803, 0.935)},
             {"rDepth", pick(1.8241, 1.445)}, {"rMin", 0.3},          {"spin", 0},              {"bandMul", pick(4.94, 3.9)},
             {"wobMul", 1}};
        break;
    }
    return setup;
}

std::vector<SpherePoint> spherePoints(int rings, int density) {
    std::vector<SpherePoint> points;
    // At least one ring, since the latitude below divides by r.
    const int r = std::max(1, rings);
    for (int i = 0; i <= r; ++i) {
        const double phi = double(i) / r * pi - pi / 2;
        // Scaling the count by the cosine keeps the spacing about even from equator to pole. With
        // 4 rings and density 12 the latitudes hold 1, 8, 12, 8 and 1 points, 30 in all.
        const int n = std::max(1, int(std::floor(std::abs(std::cos(phi)) * density + 0.5)));
        const double rho = std::cos(phi);
        const double y = std::sin(phi);
        for (int j = 0; j < n; ++j) {
            const double theta = 2 * pi * j / n;
            points.push_back({rho * std::cos(theta), y, rho * std::sin(theta), theta});
        }
    }
    return points;
}

const std::vector<Move>& moves() {
    static const std::vector<Move> made = [] {
        std::vector<Move> list;
        for (int i = 0; i < 14; ++i) {
            const double s = 12.9898 * i;
            Move move;
            // The seed depends only on i, so the same moves come out in each run. The min keeps a
            // hash of exactly 1 from giving axis 3, which would index past the three coordinates.
            move.axis = std::min(2, int(std::floor(3 * hash(s + 179.9359))));
            const int k = std::min(3, int(std::floor(4 * hash(s + 461.57470000000006))));
            // k from 0 to 3 gives slabs starting at -1, -0.5, 0 and 0.5, which together span the
            // sphere. A coordinate of exactly 1 falls in none of them, but such a point lies on
            // the turning axis and would not move.
            move.lo = 0.5 * k - 1;
            move.hi = move.lo + 0.5;
            move.ang = hash(s + 602.3941000000001) < 0.5 ? pi / 2 : -pi / 2;
            list.push_back(move);
        }
        return list;
    }();
    return made;
}

MoveProgress moveProgress(int count, double time, double step, double pause) {
    MoveProgress result;
    result.progress.assign(std::size_t(std::max(0, count)), 0.0);
    if (count <= 0 || step <= 0) return result;
    // Each move takes one step to do and one to undo. With 14 moves and the default timings that
    // is 11.76 busy and 1.2 of pause, a cycle of 12.96.
    const double busy = 2.0 * count * step;
    const double cycle = busy + pause;
    double u = std::fmod(time, cycle);
    // fmod keeps the sign of the time, so a negative time is shifted into the cycle.
    if (u < 0) u += cycle;
    if (u >= busy) return result;
    const int k = int(std::floor(u / step));
    // A move completes in the first 70% of its step and holds still for the rest. At u = 1.0 with
    // a step of 0.42, k is 2 and f about 0.54, so moves 0 and 1 stand at 1 and move 2 at about
    // 0.91 after the easing.
    const double f = std::min(1.0, (u - step * k) / step / 0.7);
    if (k < count) {
        for (int j = 0; j < k; ++j) result.progress[std::size_t(j)] = 1;
        result.progress[std::size_t(k)] = 1 - std::pow(1 - f, 3);
        result.active = k;
    } else {
        // Counts back down through the moves: with 14 of them, step 14 undoes move 13 and step 27
        // undoes move 0. Moves below m stay fully done, those above are already undone.
        const int m = 2 * count - 1 - k;
        for (int j = 0; j < m; ++j) result.progress[std::size_t(j)] = 1;
        result.progress[std::size_t(m)] = std::pow(1 - f, 3);
        result.active = m;
    }
    return result;
}

void finish(std::vector<Dot>& dots, std::vector<Line>& lines, double rMin) {
    std::erase_if(dots, [](const Dot& dot) { return dot.a < 0.02; });
    for (Dot& dot : dots) dot.r = std::max(dot.r, rMin);
    // Dots are painted in list order, so the nearest must come last to cover the others. The
    // stable sort keeps dots of equal depth in build order, so they do not swap places
    // arbitrarily.
    std::stable_sort(dots.begin(), dots.end(), [](const Dot& a, const Dot& b) { return a.z < b.z; });
    std::erase_if(lines, [](const Line& line) { return line.a < 0.02; });
}

Frame solving(const Params& set, double base, double t) {
    const double c = base / 2;
    const double e = sizeScale(base);
    const double tilt = 0.35 + 0.1 * std::sin(0.9 * t);
    const double spin = 0.55 * t;
    const double cs = std::cos(spin), ss = std::sin(spin), ct = std::cos(tilt), st = std::sin(tilt);
    const double radius = 0.82 * c;
    const std::vector<Move>& list = moves();
    // Bounded by the list, because the same number sizes the progress vector and indexes both
    // below.
    const int moveCount = std::min(int(list.size()), count(set, "moveCount"));
    const MoveProgress progress = moveProgress(moveCount, t);
    const double rBase = get(set, "rBase"), rDepth = get(set, "rDepth"), rActive = get(set, "rActive");
    const double inkFar = get(set, "inkFar"), inkSpan = get(set, "inkSpan");
    Frame frame;
    for (const SpherePoint& point : spherePoints(count(set, "latRings"), count(set, "lonDensity"))) {
        std::array<double, 3> p{point.x, point.y, point.z};
        bool active = false;
        // Moves act in list order on the position left by the earlier ones, so the slab test must
        // read p and not the original point. That is also why they have to be undone last first. A
        // turn leaves the coordinate on its own axis unchanged, so a point stays in its slab for
        // the whole move.
        for (int j = 0; j < moveCount; ++j) {
            const double amount = progress.progress[std::size_t(j)];
            if (amount <= 0) continue;
            const Move& move = list[std::size_t(j)];
            const double v = p[std::size_t(move.axis)];
            if (v < move.lo || v >= move.hi) continue;
            const double w = amount * move.ang;
            const double cw = std::cos(w), sw = std::sin(w);
            const double x = p[0], y = p[1], z = p[2];
            if (move.axis == 0) p = {x, y * cw - z * sw, z * cw + y * sw};
            else if (move.axis == 1) p = {x * cw + z * sw, y, z * cw - x * sw};
            else p = {x * cw - y * sw, y * cw + x * sw, z};
            if (j == progress.active) active = true;
        }
        const Projected s = view(p[0], p[1], p[2], cs, ss, ct, st, radius, c);
        const double d = (s.z + 1) / 2;
        // d runs from 0 at the back to 1 at the front, and a lower white is a stronger ink. Points
        // in the slab now turning are drawn larger and stronger. Their white can fall slightly
        // below 0 at the very front (0.62 - 0.54 - 0.14 = -0.06), which the ink clamps.
        frame.dots.push_back({s.x, s.y, s.z, (rBase + rDepth * d + (active ? rActive : 0)) * e, inkFar - inkSpan * d - (active ? 0.14 : 0), 1});
    }
    finish(frame.dots, frame.lines, get(set, "rMin"));
    return frame;
}

Frame searching(const Params& set, double base, double t) {
    const double c = base / 2;
    const double e = sizeScale(base);
    const double tilt = 0.4 + 0.06 * std::sin(0.35 * t);
    const double spin = 0.5 * t;
    const double cs = std::cos(spin), ss = std::sin(spin), ct = std::cos(tilt), st = std::sin(tilt);
    const double radius = 0.82 * c;
    // The 0.5 added here cancels the 0.5 * t in raw, leaving theta - 1.2 * scanMul * t. With
    // scanMul 4.08 the beam passes over the longitudes at 4.896 radians per unit of t.
    const double m = get(set, "scanMul") * 1.2 + 0.5;
    const double rBoost = get(set, "rBoost"), rBase = get(set, "rBase"), rDepth = get(set, "rDepth");
    const double inkFar = get(set, "inkFar"), inkSpan = get(set, "inkSpan"), dimBase = get(set, "dimBase");
    Frame frame;
    for (const SpherePoint& point : spherePoints(count(set, "latRings"), count(set, "lonDensity"))) {
        const Projected s = view(point.x, point.y, point.z, cs, ss, ct, st, radius, c);
        const double d = (s.z + 1) / 2;
        const double raw = point.theta + 0.5 * t - m * t;
        // Wraps the angle to -pi..pi so that the beam crosses the longitude seam unbroken: a raw
        // of 6.2 becomes about -0.083 and gives a beam of about 0.96, where the unwrapped angle
        // would give practically none.
        const double delta = std::atan2(std::sin(raw), std::cos(raw));
        const double beam = std::exp(-delta * delta / 0.18);
        // Points on the far half get no light, so the sweep shows only at the front; the rest stay
        // at dimBase opacity.
        const double lit = std::max(s.z, 0.0) * beam;
        frame.dots.push_back({s.x, s.y, s.z, (lit * rBoost + rBase + rDepth * d) * e, inkFar - inkSpan * d,
                              dimBase + (1 - dimBase) * std::min(lit, 1.0)});
    }
    finish(frame.dots, frame.lines, get(set, "rMin"));
    return frame;
}

Frame listening(const Params& set, double base, double t) {
    const double c = base / 2;
    const double e = sizeScale(base);
    const double spin = 0.18 * t;
    const double cs = std::cos(spin), ss = std::sin(spin);
    const double ct = std::cos(0.38), st = std::sin(0.38);
    const double rs = 0.874 * c;
    const int rings = std::max(1, count(set, "rings"));
    const int density = count(set, "lonDensity");
    const double rBase = get(set, "rBase"), rDepth = get(set, "rDepth");
    Frame frame;
    for (int i = 0; i <= rings; ++i) {
        const double phi = double(i) / rings * pi - pi / 2;
        const int n = std::max(1, int(std::floor(std::abs(std::cos(phi)) * density + 0.5)));
        // One value per ring, so a whole latitude swells or shrinks together. The weights 0.38 and
        // 0.62 add up to 1, which keeps w within -1..1 and the ring radius between 0.775 and 0.985
        // of rs.
        const double w = 0.38 * std::sin(0.83 * i + 1.27 * t) + 0.62 * std::sin(-0.52 * i + 2.1 * t);
        const double up = std::max(w, 0.0);
        const double ri = (0.88 + 0.105 * w) * rs;
        for (int j = 0; j < n; ++j) {
            const double theta = 2 * pi * j / n;
            // The radius differs from ring to ring, so the points are scaled before projection and
            // view gets a scale of 1. Depth then comes back in canvas units, hence the division by
            // rs below.
            const Projected s = view(ri * std::cos(phi) * std::cos(theta), ri * std::sin(phi), ri * std::cos(phi) * std::sin(theta), cs, ss,
                                     ct, st, 1, c);
            const double d = (s.z / rs + 1) / 2;
            frame.dots.push_back({s.x, s.y, s.z, (rBase + rDepth * d) * (1 + 0.4 * up) * e, 0.66 - 0.56 * d - 0.1 * up, 1});
        }
    }
    finish(frame.dots, frame.lines, get(set, "rMin"));
    return frame;
}

Frame connecting(const Params& set, double base, double t) {
    const double c = base / 2;
    const double e = sizeScale(base);
    const double spin = 0.12 * t;
    const double cs = std::cos(spin), ss = std::sin(spin);
    const double ct = std::cos(0.32), st = std::sin(0.32);
    const double radius = 0.8 * c;
    const int n = std::max(0, count(set, "nodeN"));
    const double thr = get(set, "thr"), nodeR = get(set, "nodeR"), nodeRDepth = get(set, "nodeRDepth");
    std::vector<std::array<double, 3>> nodes;
    nodes.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        // Nodes start on a golden-angle spiral at evenly spaced heights. The half-step offset
        // keeps them off the poles: 8 nodes run from 0.875 down to -0.875.
        const double y0 = 1 - 2 * (i + 0.5) / n;
        const double rho = std::sqrt(1 - y0 * y0);
        const double qx = rho * std::cos(goldenAngle * i) + 0.6 * (noise(0.31 * i + 9, 0.24 * t) - 0.5);
        const double qy = y0 + 0.6 * (noise(0.53 * i + 27, 0.21 * t) - 0.5);
        const double qz = rho * std::sin(goldenAngle * i) + 0.6 * (noise(0.77 * i + 55, 0.27 * t) - 0.5);
        // The noise shifts each coordinate by at most 0.3, about 0.52 in total, so the length of
        // what began as a unit vector cannot reach 0.
        const double length = std::sqrt(qx * qx + qy * qy + qz * qz);
        nodes.push_back({qx / length, qy / length, qz / length});
    }
    std::vector<Projected> seen;
    seen.reserve(nodes.size());
    for (const auto& node : nodes) seen.push_back(view(node[0], node[1], node[2], cs, ss, ct, st, radius, c));
    Frame frame;
    const double lineWidth = std::max(0.6, get(set, "lineW") * e);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double dx = nodes[std::size_t(i)][0] - nodes[std::size_t(j)][0];
            const double dy = nodes[std::size_t(i)][1] - nodes[std::size_t(j)][1];
            const double dz = nodes[std::size_t(i)][2] - nodes[std::size_t(j)][2];
            const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Also keeps a threshold of 0 from reaching the division by thr below. The opacity
            // falls to 0 as the distance nears thr, so links fade in and out as nodes drift
            // instead of popping: at half the threshold and middle depth it is 0.575 * 0.5, about
            // 0.29.
            if (!(dist < thr)) continue;
            const Projected& a = seen[std::size_t(i)];
            const Projected& b = seen[std::size_t(j)];
            frame.lines.push_back({a.x, a.y, b.x, b.y, 0.42, (0.3 + 0.275 * ((a.z + b.z) / 2 + 1)) * (1 - dist / thr), lineWidth});
        }
    }
    for (int i = 0; i < n; ++i) {
        const Projected& s = seen[std::size_t(i)];
        const double d = (s.z + 1) / 2;
        const double twinkle = std::sin(2.7 * i + 1.4 * t);
        frame.dots.push_back({s.x, s.y, s.z, (nodeR + nodeRDepth * d) * (1 + 0.25 * twinkle) * e, 0.55 - 0.45 * d, 1});
    }
    for (int k = 0; k < count(set, "signals") && n > 0; ++k) {
        // The whole part of v picks a pair of nodes and the fraction is the way travelled between
        // them, so a signal gets a new pair about every 1.8 units of t. The 7.31 * k offset makes
        // the signals change at different moments.
        const double v = 7.31 * k + 0.55 * t;
        const double b = 12.9898 * std::floor(v);
        // Needs n > 0, which the loop condition checks: with no nodes the index would be -1.
        const int from = std::min(n - 1, int(std::floor(n * hash((3.1 * k + 1.7) * 78.233 + b))));
        const int to = std::min(n - 1, int(std::floor(n * hash((5.7 * k + 4.2) * 78.233 + b))));
        if (from == to) continue;
        const double f = v - std::floor(v);
        const auto& p0 = nodes[std::size_t(from)];
        const auto& p1 = nodes[std::size_t(to)];
        double px = p0[0] + f * (p1[0] - p0[0]), py = p0[1] + f * (p1[1] - p0[1]), pz = p0[2] + f * (p1[2] - p0[2]);
        // Normalising lifts the straight path between the nodes onto the sphere. Between nearly
        // opposite nodes the midpoint comes close to the centre, and the floor avoids dividing by
        // 0 there.
        const double length = std::max(std::sqrt(px * px + py * py + pz * pz), 1e-6);
        px /= length;
        py /= length;
        pz /= length;
        const Projected s = view(px, py, pz, cs, ss, ct, st, radius, c);
        const double d = (s.z + 1) / 2;
        frame.dots.push_back({s.x, s.y, s.z, (nodeRDepth * d + 1.5 * nodeR) * e, 0.05, 0.5 + 0.5 * d});
    }
    finish(frame.dots, frame.lines, get(set, "rMin"));
    return frame;
}

Frame composing(const Params& set, double base, double t) {
    const double c = base / 2;
    const double e = sizeScale(base);
    // Scales the turn, the sway of the tilt and the drift of the band's plane together. At 0, the
    // value params sets, all three stand still and only the waves move.
    const double spinRate = get(set, "spin");
    const double spin = 0.1 * t * spinRate;
    const double cs = std::cos(spin), ss = std::sin(spin);
    const double ct = std::cos(0.3), st = std::sin(0.3);
    const double radius = 0.78 * c;
    Frame frame;
    const int ghosts = std::max(0, count(set, "ghostN"));
    for (int i = 0; i < ghosts; ++i) {
        const double y0 = 1 - 2 * (i + 0.5) / ghosts;
        const double rho = std::sqrt(1 - y0 * y0);
        const Projected s =
            view(radius * rho * std::cos(goldenAngle * i), radius * y0, radius * rho * std::sin(goldenAngle * i), cs, ss, ct, st, 1, c);
        const double d = (s.z / radius + 1) / 2;
        frame.dots.push_back({s.x, s.y, s.z, 0.8 * e, 0.78, 0.1 + 0.22 * d});
    }
    const double o = 0.55 + 0.3 * spinRate * std::sin(0.18 * t);
    const double beta = 0.24 * t * spinRate;
    // u and v span the plane of the band's circle and nb is its normal. The three are
    // perpendicular unit vectors, which the length below relies on.
    const std::array<double, 3> u{std::cos(beta), 0, std::sin(beta)};
    const std::array<double, 3> v{-std::sin(o) * std::sin(beta), std::cos(o), std::sin(o) * std::cos(beta)};
    const std::array<double, 3> nb{-std::cos(o) * std::sin(beta), -std::sin(o), std::cos(o) * std::cos(beta)};
    // lanes * bandMul, rounded: 3 * 3.9 gives 12 rows on the large canvas and 2 * 4.94 gives 10 on
    // the small one.
    const int bands = std::max(1, int(std::floor(get(set, "lanes") * get(set, "bandMul") + 0.5)));
    const double half = (bands - 1) / 2.0;
    const int segs = std::max(0, count(set, "segs"));
    const double wob = get(set, "wobMul"), rBase = get(set, "rBase"), rDepth = get(set, "rDepth");
    for (int j = 0; j < bands; ++j) {
        const double off = j - half;
        // 0 at the middle of the band and 1 at its outer rows, which are drawn smaller and paler.
        // A single row has a half of 0, so the test avoids 0 / 0 and gives 0.
        const double q = half >= 1 ? std::abs(off) / half : std::abs(off);
        for (int k = 0; k < segs; ++k) {
            const double theta = 2 * pi * k / segs;
            // The factors of theta are whole numbers, so the wave meets itself after a full turn
            // and the band closes without a step.
            const double wave = (0.16 * std::sin(3 * theta - 1.7 * t + 0.22 * j) + 0.07 * std::sin(5 * theta + 1.1 * t)) * wob;
            const double hgt = wave + 0.075 * off;
            std::array<double, 3> p{};
            for (std::size_t a = 0; a < 3; ++a) p[a] = std::cos(theta) * u[a] + std::sin(theta) * v[a] + hgt * nb[a];
            // At least 1 before scaling, since the height is added at right angles to a unit
            // circle, so the division is sound. Dividing by it puts the raised point back on the
            // sphere.
            const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            for (double& value : p) value = radius * value / length;
            const Projected s = view(p[0], p[1], p[2], cs, ss, ct, st, 1, c);
            const double d = (s.z / radius + 1) / 2;
            frame.dots.push_back({s.x, s.y, s.z, (rBase + rDepth * d) * (1 - 0.25 * q) * e, 0.52 - 0.44 * d + 0.18 * q, 0.4 + 0.6 * d});
        }
    }
    finish(frame.dots, frame.lines, get(set, "rMin"));
    return frame;
}

Frame build(OrbState state, const Params& set, double base, double t) {
    switch (state) {
    case OrbState::solving: return solving(set, base, t);
    case OrbState::searching: return searching(set, base, t);
    case OrbState::listening: return listening(set, base, t);
    case OrbState::connecting: return connecting(set, base, t);
    case OrbState::composing: return composing(set, base, t);
    }
    return {};
}

}  // namespace thinking::OrbEngine
