/*
 * Works out colours for the orb's ink, its light and its tube from an accent or a mood glow, with
 * the dark flag choosing which way they fade. A ColorRamp is built first; inkColor then lays its
 * tinted accent over grey, using the bin that index gives for a point. lightStops turns a light's
 * stops toward the glow's hue and hands them to resampleStops for even spacing, while tubeColor
 * scales the glow by moodBrightness before blending it in. RGB channels run 0 to 255, and hue is
 * in degrees in HslDegrees and tint but in turns in Hsl and rgbFromHsl.
 */
#include "Quorlith/VoiceCore/Orb/OrbColors.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"

#include <algorithm>
#include <cmath>

namespace voice {

ColorRamp::ColorRamp(const OrbColors& c) {
    // The floor of 0.05 on the width keeps the division in the loop finite.
    const double s = clamp01(c.saturation), n = clamp01(c.neutral), w = std::max(c.width, 0.05);
    for (int i = 0; i < 32; ++i) {
        // Eases from s * (1 - n) at the start of the ramp to the full s at its end. With s and n
        // at 1, start 0 and width 0.6, bin 9 gives h = 0.48 and a strength of about 0.48, and bins
        // from 19 up get 1.
        const double h = clamp01((i / 31.0 - c.start) / w);
        mix[size_t(i)] = s * (1 - n * (1 - h * h * (3 - 2 * h)));
    }
    rgb = tint(c.accent, c.hue, clamp01(c.vivid), c.brightness);
    ca = std::cos(c.angle * M_PI / 180);
    sa = std::sin(c.angle * M_PI / 180);
    half = 0.5 * c.size;
    span = 0.8 * c.size;
}

int ColorRamp::index(double x, double y) const {
    // Measures the point along the ramp's direction from the canvas centre. As span is 0.8 of the
    // size, points 0.4 of the size or more from the centre land in an end bin: at size 100 and
    // angle 0, x = 90 gives 40 / 80 + 0.5 = 1, which is bin 31.
    const double ci = roundAway((((x - half) * ca + (y - half) * sa) / span + 0.5) * 31);
    // Written as a negation so that a NaN also ends in bin 0 instead of reaching the int cast.
    if (!(ci > 0)) return 0;
    return ci > 31 ? 31 : int(ci);
}

namespace {
struct HslDegrees {
    double hue, s, l;  // hue in degrees, 0 to 360
};
HslDegrees toHsl(const RGB& c) {
    const double r = c.r / 255, g = c.g / 255, b = c.b / 255;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    // A grey has no hue, and going on would divide by a zero d.
    if (mx == mn) return {0, 0, l};
    const double d = mx - mn;
    const double s = d / (1 - std::abs(2 * l - 1));
    double sector;
    if (mx == r) {
        sector = (g - b) / d;
        // Keeps the hue from going negative when blue beats green: (255, 0, 128) gives a sector of
        // -0.5, then 5.5, so about 330 degrees.
        if (g < b) sector += 6;
    } else if (mx == g) {
        sector = (b - r) / d + 2;
    } else {
        sector = (r - g) / d + 4;
    }
    return {60 * sector, s, l};
}
// Gives one channel, 0 to 1, from its offset n on a wheel of twelve 30-degree steps: 0 for red, 8
// for green, 4 for blue. At hue 0, red has q = 0 and gets l + a, while green has q = 8 and gets l
// - a. The hue must not be negative, since fmod keeps the sign and q would leave the wheel.
double channel(int n, double hueDegrees, double l, double a) {
    const double q = std::fmod(n + hueDegrees / 30, 12.0);
    return l - a * std::clamp(std::min(q - 3, 9 - q), -1.0, 1.0);
}
}

RGB tint(const RGB& accent, double hue, double vivid, double brightness) {
    const HslDegrees h = toHsl(accent);
    // Vividness draws the lightness toward the middle before brightness scales it: 0.8 at vivid 1
    // and brightness 1 becomes 0.3 * 0.4 + 0.5 = 0.62.
    const double L = std::clamp(brightness * ((h.l - 0.5) * (1 - 0.6 * vivid) + 0.5), 0.0, 1.0);
    // The factor min(L, 1 - L) is the largest swing that keeps each channel within 0 to 1.
    const double a = std::min((vivid + 1) * h.s, 1.0) * std::min(L, 1 - L);
    // The second fmod brings a negative turn back into range: 30 degrees turned by -90 is -60,
    // then 300.
    const double turned = std::fmod(std::fmod(h.hue + hue, 360) + 360, 360);
    return {roundAway(channel(0, turned, L, a) * 255), roundAway(channel(8, turned, L, a) * 255),
            roundAway(channel(4, turned, L, a) * 255)};
}

Hsl hsl(const RGB& colour) {
    const HslDegrees h = toHsl(colour);
    return {h.hue / 360, h.s, h.l};
}

RGB rgbFromHsl(double hue, double s, double l) {
    const double a = s * std::min(l, 1 - l);
    const double degrees = fract(hue) * 360;
    return {channel(0, degrees, l, a) * 255, channel(8, degrees, l, a) * 255, channel(4, degrees, l, a) * 255};
}

RGB inkColor(double t, int ci, bool dark, const ColorRamp* ramp) {
    // At t = 0 the ink is white in the dark and black in the light; at t = 1 it has reached the
    // opposite end.
    const double g = dark ? 255 * (1 - t) : 255 * t;
    if (ramp) {
        const double m = ramp->mix[size_t(std::clamp(ci, 0, 31))];
        if (m > 0) {
            // The accent fades to the same paper as the grey, so at t = 1 both meet and the ramp
            // no longer shows.
            auto faded = [&](double c) { return dark ? c * (1 - t) : c + (255 - c) * t; };
            return {g + (faded(ramp->rgb.r) - g) * m, g + (faded(ramp->rgb.g) - g) * m, g + (faded(ramp->rgb.b) - g) * m};
        }
    }
    return {g, g, g};
}

std::vector<FrameLight::Stop> lightStops(const std::vector<FrameLight::Stop>& stops, bool dark, const std::optional<Glow>& glow) {
    const double k = dark ? 1 : 0.82;
    const bool acts = glow && glow->amount > 0.005;
    std::vector<FrameLight::Stop> out;
    out.reserve(stops.size());
    const double gh = acts ? hsl(glow->color).hue : 0;
    // Distance around the hue circle from 146 degrees, in turns; the shift by 1.5 and back by 0.5
    // takes the shorter way round. The weight w falls from 1 there to 0 at 40 degrees away, so a
    // glow at 166 degrees gets 0.5.
    const double d = std::abs(fract(gh - 146.0 / 360 + 1.5) - 0.5);
    const double w = std::max(0.0, 1 - d / (40.0 / 360));
    for (const FrameLight::Stop& stop : stops) {
        RGB c{stop.r, stop.g, stop.b};
        if (acts) {
            const Hsl own = hsl(c);
            // Near 146 degrees the hue is pulled to 108.5 and its swing along the stops narrows
            // from 36 to 27.5 degrees.
            const double hue = fract(1 + gh + w * (108.5 / 360 - gh) + std::sin(fullTurn * stop.offset) * (0.1 - w * 8.5 / 360));
            // The stop keeps its own saturation and lightness and trades just its hue, and the
            // blend by the glow's amount runs in Lab.
            const Lab a = oklab(c), b = oklab(rgbFromHsl(hue, own.saturation, own.lightness));
            c = rgb(Lab{a[0] + (b[0] - a[0]) * glow->amount, a[1] + (b[1] - a[1]) * glow->amount,
                        a[2] + (b[2] - a[2]) * glow->amount});
        }
        out.push_back({stop.offset, c.r * k, c.g * k, c.b * k});
    }
    return resampleStops(out, 36);
}

// Runs a smooth cubic through the stops in Lab, treating them as a closed loop, and reads it at
// count + 1 even offsets, so the first and last results share a colour. Offsets must rise without
// repeats, or a segment length of zero is divided by, and count must be above 0.
std::vector<FrameLight::Stop> resampleStops(const std::vector<FrameLight::Stop>& stops, int count) {
    std::vector<FrameLight::Stop> kept;
    // A stop at offset 1 is dropped because the loop already returns to the first stop there.
    for (const FrameLight::Stop& stop : stops)
        if (stop.offset < 1) kept.push_back(stop);
    const int n = int(kept.size());
    // Too few points for the curve: the input goes back as it came, so callers may get fewer than
    // count + 1 stops.
    if (n < 3) return stops;
    std::vector<Lab> lab;
    lab.reserve(size_t(n));
    for (const FrameLight::Stop& stop : kept) lab.push_back(oklab({stop.r, stop.g, stop.b}));
    auto wrap = [n](int i) { return ((i % n) + n) % n; };
    auto floorDiv = [n](int i) { return int(std::floor(double(i) / n)); };
    // Position of stop i with the loop unrolled. With offsets 0, 0.25, 0.5 and 0.75, P(-1) is
    // -0.25 and P(4) is 1, so differences across the seam stay positive.
    auto P = [&](int i) { return floorDiv(i) + kept[size_t(wrap(i))].offset; };
    auto T = [&](int i) {
        const double span = P(i + 1) - P(i - 1);
        const Lab& a = lab[size_t(wrap(i + 1))];
        const Lab& b = lab[size_t(wrap(i - 1))];
        return Lab{(a[0] - b[0]) / span, (a[1] - b[1]) / span, (a[2] - b[2]) / span};
    };
    std::vector<FrameLight::Stop> out;
    out.reserve(size_t(count + 1));
    for (int d = 0; d <= count; ++d) {
        const double u = double(d) / count;
        // The last segment is the default for a u past the final stop. A u before the first stop
        // gives i = -1, the same segment one turn earlier.
        int i = n - 1;
        for (int j = 0; j < n; ++j)
            if (P(j) > u) {
                i = j - 1;
                break;
            }
        const double delta = P(i + 1) - P(i);
        const double s = (u - P(i)) / delta;
        const double s2 = s * s, s3 = s2 * s;
        const Lab& l0 = lab[size_t(wrap(i))];
        const Lab& l1 = lab[size_t(wrap(i + 1))];
        const Lab t0 = T(i), t1 = T(i + 1);
        Lab value;
        for (size_t c = 0; c < 3; ++c)
            value[c] = (2 * s3 - 3 * s2 + 1) * l0[c] + (s3 - 2 * s2 + s) * delta * t0[c] + (3 * s2 - 2 * s3) * l1[c] +
                       (s3 - s2) * delta * t1[c];
        const RGB c = rgb(value);
        out.push_back({u, c.r, c.g, c.b});
    }
    return out;
}

double moodBrightness(const RGB& c, const FrameTube& tube) {
    // The weight drops to 1/e at a distance of about 77 units from a reference colour.
    auto weight = [&](const RGB& ref) {
        const double dr = c.r - ref.r, dg = c.g - ref.g, db = c.b - ref.b;
        return std::exp(-(dr * dr + dg * dg + db * db) / 6000);
    };
    const double wg = weight({92, 224, 150}), wr = weight({255, 104, 104}), wb = weight({104, 162, 255});
    const double sum = wg + wr + wb;
    // A colour far from the three references would divide two vanishing numbers, so it keeps a
    // neutral 1.
    if (!(sum > 1e-6)) return 1;
    return (wg * tube.positiveBrightness + wr * tube.negativeBrightness + wb * tube.calmBrightness) / sum;
}

QColor tubeColor(bool dark, const FrameTube& tube, const std::optional<Glow>& glow, double h, double f) {
    const double grey = dark ? 255 * (0.84 * h + 0.16) : 255 * (0.6 * (1 - h) + 0.1);
    std::array<double, 3> c{grey, grey, grey};
    if (glow) {
        const double e = moodBrightness(glow->color, tube) * tube.colorBrightness;
        const std::array<double, 3> G{glow->color.r, glow->color.g, glow->color.b};
        for (size_t i = 0; i < 3; ++i) {
            const double target = dark ? std::min(90 * h * h * h * h + e * (0.9 * h + 0.3) * G[i], 255.0)
                                       : std::min(e * (0.55 * (1 - h) + 0.45) * G[i], 255.0);
            // Both f and the glow's amount hold back the blend, so either at 0 leaves the grey.
            c[i] += (target - c[i]) * f * glow->amount;
        }
        if (tube.saturation != 1) {
            // Spreads the channels about their mean, which can overshoot: (200, 100, 60) at
            // saturation 2 becomes (280, 80, 0). The clamp below must therefore come after.
            const double avg = (c[0] + c[1] + c[2]) / 3;
            for (double& v : c) v = avg + (v - avg) * tube.saturation;
        }
    }
    for (double& v : c) v = std::clamp(v, 0.0, 255.0);
    return toColor({c[0], c[1], c[2]});
}

}  // namespace voice
