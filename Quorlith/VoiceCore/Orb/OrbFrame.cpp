/*
 * Orders a frame's marks, leans them toward the voice and flattens them against a wall, recording
 * where they touch. applyLean first measures how much of the push fits, then moves the marks in
 * place, then derives the contact from their new positions. Calling it twice on one frame would
 * therefore lean it twice. EdgeBounce holds the spring whose overshoot arrives there as bounce.
 */
#include "Quorlith/VoiceCore/Orb/OrbFrame.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Adds up the strengths in units of the orb's radius, 0.36 of the size, with deform counted
// double, and leaves 2 points to spare. A move of 0.3 at size 100 gives 10.8, so 11 + 2 = 13.
double LeanAmounts::reach(double size) const {
    const double e = std::abs(move) + std::abs(pull) + 2 * std::abs(deform);
    if (e == 0) return 0;
    return std::ceil(0.36 * size * e) + 2;
}

namespace voice {

const VoiceInput& VoiceInput::silent() {
    static const VoiceInput quiet;
    return quiet;
}

OrbFrame OrbFrame::make(std::vector<Dot> dots, std::vector<Stroke> strokes, double minRadius) {
    OrbFrame frame;
    frame.dots.reserve(dots.size());
    for (Dot& dot : dots) {
        // The negated test drops a dot whose opacity is NaN as well.
        if (!(dot.a >= 0.02)) continue;
        dot.r = std::max(dot.r, minRadius);
        frame.dots.push_back(dot);
    }
    // Lowest z comes first; a stable sort keeps dots of equal depth from swapping places between
    // frames.
    std::stable_sort(frame.dots.begin(), frame.dots.end(), [](const Dot& a, const Dot& b) { return a.z < b.z; });
    frame.strokes = std::move(strokes);
    return frame;
}

// A dt of 0.05 gives 12 sub-steps; a dt of 0 still gives one, so the division in step is valid.
int EdgeBounce::subSteps(double dt) { return std::max(1, int(std::ceil(240 * dt))); }

double EdgeBounce::step(double target, double dt) {
    const int n = subSteps(dt);
    const double h = dt / n;
    for (int i = 0; i < n; ++i) {
        // Velocity changes before position, which keeps the stiff spring steady at this step size.
        // Stiffness 225 with damping 9 is well under critical damping, so it overshoots and swings
        // back.
        v += ((target - x) * 225 - 9 * v) * h;
        x += v * h;
    }
    const double o = x - target;
    // Until x first reaches the target, the shortfall is just the approach and is reported as 0.
    // After landing, x = 0.9 for a target of 1 gives -0.1, a true rebound. A target of 0 rearms
    // this.
    if (target <= 0)
        landed = false;
    else if (o >= 0)
        landed = true;
    return (o < 0 && !landed) ? 0 : o;
}

void OrbFrame::applyLean(const LeanAmounts& amounts, double pan, double size, double left, double right, double bounce) {
    const double L = pan;
    if (std::abs(L) < 0.002) return;
    if (amounts.move == 0 && amounts.pull == 0 && amounts.deform == 0) return;
    const double side = L < 0 ? -1 : 1;
    const double R = 0.36 * size, C = 0.5 * size, A = 0.9 * R;
    const double lensAmount = std::clamp(amounts.lens, 0.0, 2.0);
    const double room = side > 0 ? right : left;

    // The push of a point, from its place before the pass.
    struct Push {
        double f, t;
    };
    auto push = [&](double x, double y) {
        // Across the orb, u runs from -1 on the far edge to 1 on the voice's side. At the centre t
        // is 0.5, so pull acts at a quarter of its strength, and deform starts from there,
        // strongest at mid-height.
        const double u = side * (x - C) / R;
        const double t = clamp01((u + 1) / 2);
        const double up = std::max(u, 0.0);
        const double v = (y - C) / R;
        return Push{amounts.move + amounts.pull * t * t + amounts.deform * up * up * std::exp(-1.5 * v * v), t};
    };

    double wall = std::numeric_limits<double>::infinity();
    double gap = 0, fit = 1, maxR = 1;
    // Without a wall fit stays 1, so squeeze and bulge are 0 and the infinite wall position moves
    // nothing.
    if (std::isfinite(room)) {
        gap = std::min(std::max(amounts.stretch, 0.0) * R * 0.3 * lensAmount, 0.45 * A);
        wall = side > 0 ? size + room : -room;
        auto fitPoint = [&](double x, double y, double r) {
            const double D = push(x, y).f * L * R * side;
            // Keeps the smallest share of the push that lets each mark stop short of the gap: 6
            // points of room for a push of 10 gives 0.6. Marks not pushed toward the wall set no
            // limit.
            if (D > 1e-9) fit = std::min(fit, std::max((side * (wall - x) - r - gap) / D, 0.0));
        };
        for (const Dot& dot : dots) {
            fitPoint(dot.x, dot.y, dot.r);
            maxR = std::max(maxR, dot.r);
        }
        for (const Stroke& stroke : strokes)
            for (size_t i = 0; i + 1 < stroke.pts.size(); i += 2) fitPoint(stroke.pts[i], stroke.pts[i + 1], 1);
    }

    double press = 0, squeeze = 0, rebound = 0;
    const bool touching = fit < 1;
    if (touching) {
        // Full press is reached once 35% of the push is blocked; a fit of 0.86 gives 0.4.
        press = std::min((1 - fit) / 0.35, 1.0);
        const double e = bounce * amounts.bounce;
        // Overshoot squeezes harder, up to 1.4, while a swing back becomes rebound and shifts the
        // orb off the wall.
        squeeze = std::min(press + std::max(e, 0.0), 1.4);
        rebound = std::max(-e, 0.0);
    }
    const double xc = wall - side * maxR;
    const double limit = xc - side * gap;
    const double bulge = 0.55 * R * squeeze * amounts.squash;
    const double band = std::max(bulge, 0.3 * A);
    const double inner = limit - side * bulge;
    const double shift = side * (bulge / 2 - 0.12 * R * rebound);
    const double pinch = 0.15 * amounts.deform * std::abs(L) * fit;

    // Rewrites a point in place, so its push is taken from the old x and y before either is
    // changed.
    auto move = [&](double& x, double& y) {
        const Push p = push(x, y);
        double nx = x + p.f * L * R * fit + shift;
        double ny = C + (1 - pinch * p.t) * (y - C);
        if (bulge > 0) {
            const double o = side * (nx - inner);
            if (o > 0) {
                const double k = o / bulge;
                // Soft stop: s grows with o but stays below bulge, so points crowd toward limit
                // without crossing it. For a bulge of 10, an excess of 10 becomes 7.07.
                const double s = bulge * k / std::sqrt(k * k + 1);
                nx = inner + side * s;
                ny = C + (1 + (s / bulge) * 0.18 * squeeze * amounts.squash) * (ny - C);
            }
        }
        x = nx;
        y = ny;
    };

    // Starting the range inside out means that no mark near the wall, or just one, leaves y0 < y1
    // false and makes no contact.
    double y0 = std::numeric_limits<double>::infinity(), y1 = -std::numeric_limits<double>::infinity();
    auto extent = [&](double x, double y) {
        if (side * (limit - x) < band) {
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    };
    for (Dot& dot : dots) {
        move(dot.x, dot.y);
        extent(dot.x, dot.y);
    }
    for (Stroke& stroke : strokes)
        for (size_t i = 0; i + 1 < stroke.pts.size(); i += 2) {
            move(stroke.pts[i], stroke.pts[i + 1]);
            extent(stroke.pts[i], stroke.pts[i + 1]);
        }
    // The light follows the marks but has no say in the fit or the contact's height.
    if (light) {
        move(light->cx, light->cy);
        for (FrameLight::Glint& glint : light->glints) move(glint.x, glint.y);
    }
    if (touching && y0 < y1) {
        OrbContact c{side, xc, y0, y1, bulge, press, std::nullopt};
        const double E = lensAmount * squeeze;
        if (E > 0.02)
            c.lens = OrbLens{A, gap * std::min(squeeze, 1.0), 0.22 * E * std::max(amounts.stretch, 0.0),
                             0.1 * A * E * std::max(amounts.split, 0.0), 0.075 * A * E * std::max(amounts.blur, 0.0), C};
        contact = c;
    }
}

}  // namespace voice
