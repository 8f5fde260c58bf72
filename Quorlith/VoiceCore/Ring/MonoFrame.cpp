/*
 * Builds a frame of closed strands that bend and tilt in space as the voice grows and sway gently
 * when it is quiet. Each strand is first computed as 3D points around its own tilted plane, then
 * projected and shaded in a second pass, because shading needs a point's neighbours. The function
 * stores nothing between calls: motion comes from t, the drive and the spin passed in. Colour
 * settings go into the frame's tube unchanged.
 */
#include "Quorlith/VoiceCore/Ring/RingFrames.h"

#include <algorithm>
#include <cmath>

namespace voice {

OrbFrame monoFrame(double S, double t, const VoiceInput& in, const Options& opts) {
    auto opt = [&](const char* key, double fallback) { return option(QString::fromLatin1(key), opts, fallback); };
    const double radius = opt("radius", 0.44), zoom = opt("zoom", 0.08), deform = opt("deform", 1.85);
    const double lineW = opt("lineW", 1.7), ringGap = opt("ringGap", 0.035), tilt = opt("tilt", 0.22);
    const double open = opt("open", 0.75), twist = opt("twist", 1.69), wobble = opt("wobble", 0.31);
    const double pace = opt("pace", 2.1);
    const double restBend = std::clamp(opt("restBend", 0.12), 0.0, 1.0);
    double persp = opt("persp", 0.02);
    // Written as a negated comparison so NaN is replaced too. The minimum keeps the viewing
    // distance D finite, at most 50.
    if (!(persp >= 0.02)) persp = 0.02;
    const double idleSway = opt("idleSway", 0.18), idleDeform = opt("idleDeform", 0.05), idleDrift = opt("idleDrift", 0.03);
    const int strands = countOption(opt("rings", 2), 1);
    const int segs = countOption(opt("segs", 180), 48);

    const double half = S / 2;
    const double h = radius * half * (1 + zoom * in.soft) * (1 - 0.06 * in.processing);
    const double W = std::max(lineW * std::pow(S / 200, 0.6), 0.5);
    // Idle motion is full up to soft 0.1, half at 0.3 and gone from 0.5 on, with a smooth curve
    // between.
    const double q = std::clamp((in.soft - 0.1) / 0.4, 0.0, 1.0);
    const double idle = 1 - q * q * (3 - 2 * q);
    const double tiltNow = tilt + open * in.soft;
    // Some bend remains in silence. With the fallback values, soft 0.2 gives 0.12 + 0.88 * 0.37,
    // about 0.45, and full bend comes at about 0.54.
    const double bend = restBend + (1 - restBend) * std::clamp(in.soft * deform, 0.0, 1.0);
    const double m = in.drive * pace, tb = twist * bend, bw = bend * wobble;
    const double idleDef = idleDeform * idle, sway = idleSway * idle;
    const double cx = half + std::sin(0.9 * t + 0.6) * idle * idleDrift * h;
    const double cy = half + std::sin(0.7 * t + 2.1) * idle * idleDrift * h;
    const double D = 1 / persp;
    const double A4 = in.softBands[1] * deform * 0.04;
    const double alphaAdd = 0.08 * in.soft;

    std::vector<Stroke> strokes;
    strokes.reserve(size_t(strands));
    std::vector<Vec3> P(static_cast<size_t>(segs));
    for (int b = 0; b < strands; ++b) {
        const double theta = 2.399 * b;
        const double tiltB = tiltNow * (1 + 0.25 * std::sin(0.17 * m + theta)) + sway * std::sin(1.3 * theta + 1.3 * t);
        // Strands start evenly spaced; even and odd ones drift in opposite directions, while the
        // spin turns all of them together.
        const double azimuth = fullTurn * b / strands + (b % 2 == 0 ? 0.23 * m : -0.23 * m) + 0.4 * std::sin(0.11 * m + theta) + in.spin;
        const double st = std::sin(tiltB);
        const Vec3 n{std::cos(azimuth) * st, std::sin(azimuth) * st, std::cos(tiltB)};
        double L = std::hypot(n[0], n[2]);
        // L is zero when the normal points straight along y. Dividing by 1 instead keeps the axes
        // finite.
        if (!(L > 0)) L = 1;
        // u and v span the strand's plane: u is perpendicular to both n and the y axis, and v is
        // the cross product of n and u.
        const Vec3 u{n[2] / L, 0, -n[0] / L};
        const Vec3 v{-n[0] * n[1] / L, L, -n[1] * n[2] / L};
        const double g = 1 - b * ringGap;
        // The per-strand factors of the point terms.
        const double w2 = 0.07 * bw * std::sin(0.33 * m + 0.4 + theta), w3 = 0.04 * bw * std::sin(0.27 * m + 1 + theta);
        const double idleWave = idleDef * std::sin(1.1 * t + 0.7 + theta);
        const double l2 = 0.2 * tb * std::sin(0.29 * m + 1.3 + theta), l3 = 0.07 * tb * std::sin(0.23 * m + 0.4 + theta);
        const double breathe = 0.6 * idleDef * std::sin(1.5 * t + 1.9 + theta);
        for (int k = 0; k < segs; ++k) {
            const double phi = fullTurn * k / segs;
            // The angle phi is multiplied only by whole numbers, so the curve meets itself after a
            // full turn. A fractional multiple would leave a visible jump at the seam.
            const double r = 1 + w2 * std::cos(2 * phi + 0.41 * m + theta) + w3 * std::cos(3 * phi - 0.35 * m + 0.8 + theta) +
                             A4 * std::cos(4 * phi + 0.5 * m + theta) + idleWave * std::cos(2 * phi + 0.7 * t + theta);
            // This part moves the point out of the strand's plane along n, whereas the radial part
            // stays within it.
            const double lift = (l2 * std::sin(2 * phi + 0.37 * m + theta) + l3 * std::sin(3 * phi - 0.31 * m + 2.1 + theta)) * g;
            const double radial = (r + breathe * std::cos(3 * phi + theta - 0.5 * t)) * g;
            const double c = std::cos(phi), s = std::sin(phi);
            for (size_t i = 0; i < 3; ++i) P[size_t(k)][i] = lift * n[i] + radial * (c * u[i] + s * v[i]);
        }
        Stroke stroke;
        stroke.pts.resize(size_t(2 * segs));
        stroke.a.resize(size_t(segs));
        std::vector<double> depth(static_cast<size_t>(segs));
        for (int k = 0; k < segs; ++k) {
            const Vec3& p = P[size_t(k)];
            // Points nearer the viewer are spread outward: at D = 50, z = 1 scales by 50 / 49. The
            // y term below is subtracted because image rows grow downward.
            const double w = D / (D - p[2]);
            stroke.pts[size_t(2 * k)] = cx + p[0] * h * w;
            stroke.pts[size_t(2 * k + 1)] = cy - p[1] * h * w;
            // The indices wrap because the strand is closed, so the first and last points get a
            // tangent like the others.
            const Vec3& next = P[size_t((k + 1) % segs)];
            const Vec3& previous = P[size_t((k + segs - 1) % segs)];
            const Vec3 T{next[0] - previous[0], next[1] - previous[1], next[2] - previous[2]};
            const double len = std::sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]);
            // c is the cosine between the tangent and a fixed light direction, whose length is the
            // constant in the divisor. The strand is brightest where it runs across the light, at
            // c = 0. The minimum length covers neighbours that coincide.
            const double c = (T[0] * -0.45 + T[1] * 0.55 + T[2] * 0.7) / (std::max(len, 1e-9) * 0.9974968671630002);
            const double d = std::clamp((p[2] + 1) / 2, 0.0, 1.0);
            const double diffuse = (0.55 + 0.45 * d) * 0.6 * std::sqrt(std::max(0.0, 1 - c * c)) + 0.12;
            // A near point across the light gets 0.28 + 0.72 = 1 before the voice adds anything,
            // so the clamp is needed; a far point along the light gets 0.12.
            stroke.a[size_t(k)] = std::clamp(0.28 * d + diffuse + alphaAdd, 0.0, 1.0);
            depth[size_t(k)] = 2 * d - 1;
        }
        stroke.white = 0;
        stroke.w = W;
        stroke.closed = true;
        stroke.z = std::move(depth);
        strokes.push_back(std::move(stroke));
    }
    OrbFrame frame;
    frame.strokes = std::move(strokes);
    FrameTube tube;
    tube.shine = opt("shine", 1.0);
    tube.contrast = opt("contrast", 0);
    tube.depth = opt("depthWidth", 0);
    tube.saturation = opt("colorSaturation", 2.0);
    tube.gradient = opt("colorGradient", 0.69);
    tube.gradientAngle = opt("gradientAngle", 0);
    tube.gradientSpin = opt("gradientSpin", 0);
    tube.colorBrightness = opt("colorBrightness", 0.9);
    tube.positiveBrightness = opt("positiveBrightness", 0.93);
    tube.negativeBrightness = opt("negativeBrightness", 1.0);
    tube.calmBrightness = opt("calmBrightness", 1.0);
    tube.t = t;
    frame.tube = tube;
    return frame;
}

}  // namespace voice
