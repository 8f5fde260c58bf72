/*
 * Builds a frame of tilted rings whose outline ripples with the voice, plus the light that colours
 * them. A first pass places the points of every ring and samples one shared ripple field; the mean
 * and sideways pull of all samples are then removed, and a last pass writes the strokes. That
 * order matters because the correction needs every ring's samples. Nothing is kept between calls,
 * so equal inputs give an equal frame.
 */
#include "Quorlith/VoiceCore/Ring/RingFrames.h"

#include <algorithm>
#include <cmath>

namespace voice {

namespace {
// Gives a repeatable value from 0 up to but not including 1. Each ring gets the same tilt, speed
// and starting angle on every frame without storing them; the second argument separates these
// uses.
double ringHash(double w, double c) {
    const double v = std::sin(12.9898 * w + c) * 43758.5453;
    return v - std::floor(v);
}

// Positions ascend from 0 to 1, and the first and last colours are equal so the gradient closes
// around the circle without a seam.
const std::vector<FrameLight::Stop>& ringStops() {
    static const std::vector<FrameLight::Stop> stops{
        {0.0, 255, 150, 90},  {0.12, 255, 110, 120}, {0.24, 255, 80, 170}, {0.40, 190, 80, 255}, {0.58, 90, 92, 255},
        {0.74, 60, 132, 255}, {0.84, 170, 90, 255},  {0.93, 240, 104, 165}, {1.0, 255, 150, 90}};
    return stops;
}
}

OrbFrame ringFrame(double S, double t, const VoiceInput& in, const Options& opts) {
    const double radius = option(QStringLiteral("radius"), opts, 0.56);
    const double zoom = option(QStringLiteral("zoom"), opts, 0.17);
    const double deform = option(QStringLiteral("deform"), opts, 1.45);
    const double deformRadius = option(QStringLiteral("deformRadius"), opts, 1.75);
    const double lineW = option(QStringLiteral("lineW"), opts, 1.85);
    const int rings = countOption(option(QStringLiteral("rings"), opts, 6), 1);
    const int segs = countOption(option(QStringLiteral("segs"), opts, 140), 24);
    const double lean = option(QStringLiteral("lean"), opts, 0.91);
    const double ringGap = option(QStringLiteral("ringGap"), opts, 0.02);
    const double halo = option(QStringLiteral("halo"), opts, 0.5);

    // The constant added at the end keeps a slight ripple in silence. With the fallback deform,
    // full level and low band give 0.2 * 1.45 + 0.02 = 0.31.
    const double A1 = (0.06 * in.level + 0.14 * in.softBands[0]) * deform + 0.02;
    const double A2 = (0.03 * in.bands[2] + 0.07 * in.softBands[1]) * deform + 0.01;
    const RippleField field(A1, A2, in.drive, deformRadius);
    const double half = S / 2;
    const double R = radius * half * (1 + zoom * in.soft) * (1 - 0.06 * in.processing);
    const double W = std::max(std::sqrt(S / 200) * lineW, 0.6);

    const size_t N = size_t(rings) * size_t(segs);
    std::vector<double> dirs(2 * N), f(N), a(N), rk(static_cast<size_t>(rings));
    double sumF = 0;
    for (int w = 0; w < rings; ++w) {
        const double sign = w % 2 == 0 ? -1 : 1;
        const double spin = (ringHash(w, 164.2893) + 0.5) * 0.16 * sign;
        // The lower limit keeps the tilt, and with it st, from reaching zero from below; the
        // opacity further down divides by st.
        const double tilt = std::max((ringHash(w, 242.5223) * 0.8 + 0.2) * lean + 0.03 * std::sin(1.3 * w + 0.27 * t) +
                                         0.08 * std::sin(1.7 * w + 0.35 * in.drive),
                                     0.02);
        const double azimuth = ringHash(w, 602.3941) * fullTurn + sign * 0.05 * t + spin * in.drive;
        const double st = std::sin(tilt);
        const double nx = std::cos(azimuth) * st, ny = std::sin(azimuth) * st, nz = std::cos(tilt);
        const double L = std::hypot(nx, nz);
        const double ux = nz / L, uz = -nx / L;
        const double vx = -nx * ny / L, vy = L, vz = -ny * nz / L;
        // Ring sizes are spread evenly around R: six rings with a gap of 0.02 run from 0.95 R to
        // 1.05 R.
        rk[size_t(w)] = ((w - (rings - 1) / 2.0) * ringGap + 1) * R;
        for (int k = 0; k < segs; ++k) {
            const double theta = double(k) / segs * fullTurn;
            const double c = std::cos(theta), s = std::sin(theta);
            const double px = c * ux + s * vx, py = s * vy, pz = c * uz + s * vz;
            const size_t i = size_t(w) * size_t(segs) + size_t(k);
            dirs[2 * i] = px;
            dirs[2 * i + 1] = py;
            f[i] = field(px, py, pz);
            sumF += f[i];
            // A circle tilted this way reaches depths from -st to st, so the division maps each
            // ring to the full range: 0.62 at its far point, 1 at its near one.
            a[i] = 0.62 + 0.38 * std::clamp((pz / st + 1) / 2, 0.0, 1.0);
        }
    }
    // Re-centre: the deformation must not shift the orb as a whole.
    const double meanF = sumF / double(N);
    // Measures how far the ripple pushes the outline to one side. The doubling below makes up for
    // the squared cosine averaging one half: over evenly spread directions, a deviation of 0.1
    // times the cosine gives cx = 0.1.
    double cx = 0, cy = 0;
    for (size_t i = 0; i < N; ++i) {
        const double dx = dirs[2 * i], dy = dirs[2 * i + 1];
        const double len = std::max(std::hypot(dx, dy), 1e-9);
        cx += (f[i] - meanF) * dx / len;
        cy += (f[i] - meanF) * dy / len;
    }
    cx = 2 * cx / double(N);
    cy = 2 * cy / double(N);

    std::vector<Stroke> strokes(static_cast<size_t>(rings));
    for (int w = 0; w < rings; ++w) {
        Stroke& stroke = strokes[size_t(w)];
        stroke.pts.resize(size_t(2 * segs));
        stroke.a.assign(a.begin() + w * segs, a.begin() + (w + 1) * segs);
        stroke.white = 0;
        stroke.w = W;
        stroke.closed = true;
        for (int k = 0; k < segs; ++k) {
            const size_t i = size_t(w) * size_t(segs) + size_t(k);
            const double dx = dirs[2 * i], dy = dirs[2 * i + 1];
            const double h = std::max(std::hypot(dx, dy), 1e-9);
            // Subtracting the mean keeps the overall size steady, and subtracting the sideways
            // part keeps the centre in place. A constant field gives K equal to the ring's own
            // radius.
            const double K = (f[i] + 1 - meanF - dx / h * cx - dy / h * cy) * rk[size_t(w)];
            stroke.pts[size_t(2 * k)] = half + dx * K;
            stroke.pts[size_t(2 * k + 1)] = half - dy * K;
        }
    }
    OrbFrame frame = OrbFrame::make({}, std::move(strokes), 0.3);

    const double softMix = 0.5 * in.level + 0.5 * in.soft;
    FrameLight light;
    light.cx = light.cy = half;
    light.r = R;
    light.stops = ringStops();
    // VoiceFollower ends its spin on a whole turn, so after processing the gradient settles back
    // to its resting angle, give or take the slow sway. The doubled spin of the glint below ends
    // on whole turns as well.
    light.angle = in.spin + 0.4 * std::sin(0.2 * in.drive) + 0.5 * std::sin(0.07 * t) - 1.9207963267948966;
    // Not limited to 1: silence gives 0.62, and a full voice while processing gives 1.67.
    light.intensity = 0.62 + 0.55 * softMix + 0.5 * in.processing;
    light.halo = halo * (1 + 0.6 * in.processing);
    const double a2 = 2.3 + 0.25 * std::sin(0.21 * t) + 2 * in.spin;
    light.glints.push_back({half + R * std::cos(a2), half + R * std::sin(a2), (0.5 + 0.25 * in.processing) * R,
                          0.5 + 0.35 * softMix + 0.4 * in.processing});
    light.fringe = 0.016 + 0.012 * softMix;
    frame.light = std::move(light);
    return frame;
}

}  // namespace voice
