/*
 * Fits a preset to one orb size: the options listed in the scale table grow or shrink with the
 * size and dot density, and the remaining settings are passed through as given.
 */
#include "Quorlith/VoiceCore/Orb/ResolvedPreset.h"

#include <algorithm>
#include <cmath>

namespace voice {

ResolvedPreset ResolvedPreset::build(FrameBuilder frame, const LeanAmounts& lean, Options options, const Options& scale,
                                     double speed, double driveGain, double gain, double attack, double voiceSpeed,
                                     double leanMargin, double size, double dots, double dotSize) {
    double f = size / 200;
    // The negated test also sends a NaN size to 0.2. With the cap below, sizes under 40 or over
    // 280 scale no further.
    if (!(f >= 0.2)) f = 0.2;
    f = std::min(f, 1.4);
    double d = dots;
    if (!(d >= 0.1)) d = 0.1;
    const double base = d * f;
    // Size 100 with dots 1 gives a base of 0.5, so an option of 40 with exponent 2 becomes 40 x
    // 0.25 = 10.
    for (auto entry = scale.cbegin(); entry != scale.cend(); ++entry) {
        const auto found = options.find(entry.key());
        if (found == options.end()) continue;
        *found = std::max(roundAway(*found * std::pow(base, entry.value())), 1.0);
    }
    if (dotSize != 1) options.insert(QStringLiteral("rMul"), std::isnan(dotSize) ? 0.1 : std::max(dotSize, 0.1));
    ResolvedPreset preset;
    preset.frame = frame;
    preset.speed = speed;
    preset.driveGain = driveGain;
    preset.gain = gain;
    preset.attack = attack;
    preset.voiceSpeed = voiceSpeed;
    preset.lean = lean;
    preset.leanMargin = leanMargin;
    preset.opts = std::move(options);
    return preset;
}

}  // namespace voice
