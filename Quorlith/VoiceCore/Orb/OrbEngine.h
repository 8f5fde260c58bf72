#pragma once

#include "Quorlith/VoiceCore/Orb/OrbColors.h"
#include "Quorlith/VoiceCore/Orb/OrbPainter.h"
#include "Quorlith/VoiceCore/Orb/ResolvedPreset.h"
#include "Quorlith/VoiceCore/Orb/VoiceFollower.h"
#include "Quorlith/VoiceCore/VoiceStyle.h"

#include <optional>
#include <vector>

class QImage;

namespace voice {

// The per-frame brain of the voice orb: keeps what lives between frames (the follower, the glow, the
// bounce, the last time and the resolved preset), turns the inputs into one frame and paints it.
class OrbEngine final {
public:
    struct Input {
        PresetResolver resolve;
        VoiceState state = VoiceState::idle;
        VoiceSource source;
        VoiceStyle style;
        std::optional<VoiceMood> mood;
        std::optional<double> direction;
        double left = 0, right = 0;  // room beside the canvas; infinity: no wall
        double size = 100;
        bool colourful = false;
        bool dark = false;
        bool still = false;
    };

    // What one frame came to, before painting.
    struct Step {
        OrbFrame frame;
        PaintStyle paint;
        VoiceInput voice;
        double dt = 0;
    };

    // Advances one frame at `time` (seconds) and builds it, without painting.
    Step advance(const Input& input, double time);
    // Advances one frame and paints it into `canvas` (cleared by the caller).
    void draw(QImage& canvas, const Input& input, double time);

    VoiceFollower follower;
    GlowFollower glow;
    EdgeBounce bounce;
    double press = 0;
    double last = 0;
    std::optional<std::pair<std::vector<double>, ResolvedPreset>> cache;
    int resolves = 0;  // how often the preset was resolved

private:
    const ResolvedPreset& preset(const Input& input);
};

}  // namespace voice
