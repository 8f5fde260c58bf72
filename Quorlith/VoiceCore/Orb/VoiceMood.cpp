/*
 * Blends moods, maps them to colours and eases the glow colour over time. Colour mixing converts
 * sRGB to OKLab, interpolates there and converts back, so the two conversions must stay exact
 * inverses of each other. The name lookups search the enum lists through the same functions that
 * produce the names, which keeps both directions in step. GlowFollower is the one part that
 * carries state from frame to frame.
 */
#include "Quorlith/VoiceCore/Orb/VoiceMood.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"

#include <algorithm>
#include <cmath>

VoiceMood::VoiceMood(double valence, double arousal, double confidence)
    : valence(std::clamp(valence, -1.0, 1.0)), arousal(std::clamp(arousal, 0.0, 1.0)),
      confidence(std::clamp(confidence, 0.0, 1.0)) {}

const VoiceMood VoiceMood::neutral{0, 0.3, 0};
const VoiceMood VoiceMood::positive{0.8, 0.75, 1};
const VoiceMood VoiceMood::negative{-0.75, 0.85, 1};
const VoiceMood VoiceMood::sad{-0.7, 0.15, 1};
const VoiceMood VoiceMood::calm{0.6, 0.15, 1};

VoiceMood VoiceMood::combine(const std::optional<VoiceMood>& a, const std::optional<VoiceMood>& b, double weight) {
    const VoiceMood A = a.value_or(VoiceMood(0, 0.3, 0));
    const VoiceMood B = b.value_or(VoiceMood(0, 0.3, 0));
    VoiceMood out;
    // With practically no confidence on either side the weighted means below would divide by
    // almost nothing, so valence is taken from B and arousal from A, whatever the weight.
    if (A.confidence + B.confidence <= 0.001) {
        out.valence = std::clamp(B.valence, -1.0, 1.0);
        out.arousal = std::clamp(A.arousal, 0.0, 1.0);
        out.confidence = 0;
        return out;
    }
    const double t = std::clamp(weight, 0.0, 1.0);
    // Each side counts by its confidence as well as its tilt. Merging positive with sad at weight
    // 0.75 gives arousal 0.75 * 0.75 + 0.15 * 0.25 = 0.6 and valence 0.8 * 0.25 - 0.7 * 0.75 =
    // -0.325. The sum can still be zero, for example at weight 1 when only B has confidence, so a
    // neutral value stands in.
    const double arousalWeight = t * A.confidence + (1 - t) * B.confidence;
    const double arousal = arousalWeight > 0
                               ? (A.arousal * t * A.confidence + B.arousal * (1 - t) * B.confidence) / arousalWeight
                               : 0.3;
    const double valenceWeight = (1 - t) * A.confidence + t * B.confidence;
    const double valence = valenceWeight > 0
                               ? (A.valence * (1 - t) * A.confidence + B.valence * t * B.confidence) / valenceWeight
                               : 0;
    out.valence = std::clamp(valence, -1.0, 1.0);
    out.arousal = std::clamp(arousal, 0.0, 1.0);
    // Confidences reinforce each other: 0.5 and 0.5 give 0.75, and the result is never below the
    // larger one.
    out.confidence = std::clamp(1 - (1 - A.confidence) * (1 - B.confidence), 0.0, 1.0);
    return out;
}

RGB VoiceMood::color(double valence, double arousal) {
    // The hue turns only between valence -0.35 and 0.35 and is fully red or green beyond that.
    // Valence 0.175 gives t = 0.75 and, after smoothing, s of about 0.84.
    const double t = std::clamp((valence + 0.35) / 0.7, 0.0, 1.0);
    const double s = t * t * (3 - 2 * t);
    static const voice::Lab red = voice::oklab({255, 104, 104});
    static const voice::Lab green = voice::oklab({92, 224, 150});
    static const voice::Lab rose = voice::oklab({230, 92, 112});
    static const voice::Lab blue = voice::oklab({104, 162, 255});
    voice::Lab out;
    for (int i = 0; i < 3; ++i) {
        const double excited = red[i] + (green[i] - red[i]) * s;
        const double quiet = rose[i] + (blue[i] - rose[i]) * s;
        // Arousal is used unclamped as the blend factor, so it has to arrive within 0 to 1, as a
        // constructed VoiceMood holds it.
        out[i] = quiet + (excited - quiet) * arousal;
    }
    return voice::rgb(out);
}

namespace VoiceMoods {
// Calm leaves the switch and shares the final return, so a value outside the enum also yields
// calm.
VoiceMood mood(VoiceOrbEmotion emotion) {
    switch (emotion) {
    case VoiceOrbEmotion::positive: return VoiceMood::positive;
    case VoiceOrbEmotion::negative: return VoiceMood::negative;
    case VoiceOrbEmotion::calm: break;
    }
    return VoiceMood::calm;
}
QString rawValue(VoiceOrbEmotion emotion) {
    switch (emotion) {
    case VoiceOrbEmotion::positive: return QStringLiteral("positive");
    case VoiceOrbEmotion::negative: return QStringLiteral("negative");
    case VoiceOrbEmotion::calm: break;
    }
    return QStringLiteral("calm");
}
// The match is exact and case-sensitive: "Positive" finds nothing. A new emotion is found only
// once it is in allEmotions and has its own name.
std::optional<VoiceOrbEmotion> emotion(const QString& raw) {
    for (const VoiceOrbEmotion e : allEmotions)
        if (rawValue(e) == raw) return e;
    return std::nullopt;
}
RGB rgb(VoiceAccent accent) {
    switch (accent) {
    case VoiceAccent::green: return {92, 224, 150};
    case VoiceAccent::red: return {255, 104, 104};
    case VoiceAccent::blue: break;
    }
    return {104, 162, 255};
}
QString rawValue(VoiceAccent accent) {
    switch (accent) {
    case VoiceAccent::green: return QStringLiteral("green");
    case VoiceAccent::red: return QStringLiteral("red");
    case VoiceAccent::blue: break;
    }
    return QStringLiteral("blue");
}
std::optional<VoiceAccent> accent(const QString& raw) {
    for (const VoiceAccent a : allAccents)
        if (rawValue(a) == raw) return a;
    return std::nullopt;
}
}  // namespace VoiceMoods

namespace voice {

namespace {
// The sRGB curve is linear near black and a power above it; channel 104 becomes about 0.138 in
// linear light.
double decode(double c) {
    c /= 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double encode(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return 255 * (x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055);
}
}

Lab oklab(const RGB& colour) {
    const double r = decode(colour.r), g = decode(colour.g), b = decode(colour.b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Cubing undoes the cube roots of oklab. A mix can fall outside what sRGB can show, and encode
// then clips each channel separately.
RGB rgb(const Lab& lab) {
    const double l = lab[0] + 0.3963377774 * lab[1] + 0.2158037573 * lab[2];
    const double m = lab[0] - 0.1055613458 * lab[1] - 0.0638541728 * lab[2];
    const double s = lab[0] - 0.0894841775 * lab[1] - 1.2914855480 * lab[2];
    const double L = l * l * l, M = m * m * m, S = s * s * s;
    return {encode(4.0767416621 * L - 3.3077115913 * M + 0.2309699292 * S),
            encode(-1.2684380046 * L + 2.6097574011 * M - 0.3413193965 * S),
            encode(-0.0041960863 * L - 0.7034186147 * M + 1.7076147010 * S)};
}

// An absent colour sets the goal to 0, and the early return leaves the old colour in place for the
// fade.
void GlowFollower::update(const std::optional<RGB>& colour, double target, bool still, double dt) {
    const double goal = colour ? clamp01(target) : 0;
    const double k = still ? 1 : 1 - std::exp(-dt / (goal > amount ? 0.7 : 1.1));
    amount += (goal - amount) * k;
    if (!colour) return;
    // This tests the amount already updated above. Rising from 0 to 1 at 60 frames a second, the
    // first frame reaches about 0.024 and takes the colour at once; the second reaches about 0.047
    // and starts easing.
    const double kc = (amount < 0.03 || still) ? 1 : 1 - std::exp(-dt / 0.6);
    color.r += (colour->r - color.r) * kc;
    color.g += (colour->g - color.g) * kc;
    color.b += (colour->b - color.b) * kc;
}

}  // namespace voice
