#pragma once

#include "Quorlith/VoiceCore/Orb/OrbFrame.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"

#include <functional>

namespace voice {

// A preset's frame builder: (size, time, voice, options) to a frame.
using FrameBuilder = OrbFrame (*)(double size, double time, const VoiceInput& input, const Options& options);

// What a preset gives the engine for one size.
struct ResolvedPreset {
    FrameBuilder frame = nullptr;
    double speed = 1, driveGain = 1, gain = 1, attack = 0.06, voiceSpeed = 1;
    LeanAmounts lean;
    double leanMargin = 0;
    Options opts;

    // Scales each option of `scale` (key to exponent) by (dots x size factor) to that power, as a
    // whole number of at least 1; a dot size other than 1 becomes the option "rMul".
    [[nodiscard]] static ResolvedPreset build(FrameBuilder frame, const LeanAmounts& lean, Options options,
                                              const Options& scale, double speed, double driveGain, double gain,
                                              double attack, double voiceSpeed, double leanMargin, double size,
                                              double dots, double dotSize);
};

using PresetResolver = std::function<ResolvedPreset(double size)>;

}  // namespace voice
