#pragma once

#include <QString>

#include <array>
#include <optional>

// A colour with channels on the 0-255 scale, not rounded.
struct RGB {
    double r = 0, g = 0, b = 0;
    bool operator==(const RGB&) const = default;
};

// How what is being said feels: valence -1 (unpleasant) to 1, arousal 0 (calm) to 1, and how much
// that should count, 0 to 1.
struct VoiceMood {
    double valence = 0, arousal = 0.3, confidence = 0;

    VoiceMood() = default;
    // Clamps each value to its range.
    VoiceMood(double valence, double arousal, double confidence);
    bool operator==(const VoiceMood&) const = default;

    static const VoiceMood neutral, positive, negative, sad, calm;

    // The two moods merged; `weight` tilts arousal toward `a` and valence toward `b`. An absent mood
    // counts as neutral with no confidence.
    [[nodiscard]] static VoiceMood combine(const std::optional<VoiceMood>& a, const std::optional<VoiceMood>& b,
                                           double weight);
    // The mood's colour: red to green by valence when excited, rose to blue when quiet, mixed in OKLab.
    [[nodiscard]] static RGB color(double valence, double arousal);
};

enum class VoiceOrbEmotion { positive, negative, calm };
enum class VoiceAccent { green, red, blue };

namespace VoiceMoods {
// Every emotion and every accent, in declaration order.
inline constexpr std::array<VoiceOrbEmotion, 3> allEmotions{VoiceOrbEmotion::positive, VoiceOrbEmotion::negative, VoiceOrbEmotion::calm};
inline constexpr std::array<VoiceAccent, 3> allAccents{VoiceAccent::green, VoiceAccent::red, VoiceAccent::blue};
[[nodiscard]] VoiceMood mood(VoiceOrbEmotion emotion);
[[nodiscard]] QString rawValue(VoiceOrbEmotion emotion);
[[nodiscard]] std::optional<VoiceOrbEmotion> emotion(const QString& raw);
[[nodiscard]] RGB rgb(VoiceAccent accent);
[[nodiscard]] QString rawValue(VoiceAccent accent);
[[nodiscard]] std::optional<VoiceAccent> accent(const QString& raw);
}  // namespace VoiceMoods

namespace voice {

using Lab = std::array<double, 3>;
// sRGB on the 0-255 scale to OKLab and back (each linear channel clamped, the result 0-255, unrounded).
[[nodiscard]] Lab oklab(const RGB& colour);
[[nodiscard]] RGB rgb(const Lab& lab);

// Eases the orb's glow colour and strength from frame to frame. A fading glow keeps its last colour;
// a glow that starts from almost nothing takes its new colour at once.
class GlowFollower final {
public:
    void update(const std::optional<RGB>& colour, double amount, bool still, double dt);
    RGB color;
    double amount = 0;
};

}  // namespace voice
