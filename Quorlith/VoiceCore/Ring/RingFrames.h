#pragma once

#include "Quorlith/VoiceCore/Orb/OrbFrame.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"

namespace voice {

// The ring look: several thin tilted rings, deformed by the voice, under a rainbow light.
[[nodiscard]] OrbFrame ringFrame(double size, double time, const VoiceInput& input, const Options& options);
// The mono look: a few closed strands in perspective, drawn as a lit tube.
[[nodiscard]] OrbFrame monoFrame(double size, double time, const VoiceInput& input, const Options& options);

}  // namespace voice
