#pragma once

#include "Quorlith/VoiceCore/Orb/OrbFrame.h"
#include "Quorlith/VoiceCore/Orb/VoiceMood.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What the voice orb shows: waiting, listening, speaking or thinking.
enum class VoiceState { idle, listening, speaking, processing };
enum class VoiceTheme { automatic, dark, light };

namespace VoiceStates {
// Every state, in order.
inline constexpr VoiceState all[] = {VoiceState::idle, VoiceState::listening, VoiceState::speaking, VoiceState::processing};
// The words a screen reader hears: "Waiting", "Listening", "Speaking", "Thinking".
[[nodiscard]] QString label(VoiceState state);
[[nodiscard]] QString rawValue(VoiceState state);
}

// One analysed block of the microphone: its spectrum (0 to 1 per bin), its RMS level and the width
// of a bin in Hz.
struct VoiceMeterBlock {
    std::vector<float> spectrum;
    double level = 0;
    double binWidth = 0;
};

// Where the orb's voice comes from: a live meter (its latest analysed block, none while it has no new
// one), a level read once a frame, or silence.
struct VoiceSource {
    enum class Kind { meter, level, silence };
    Kind kind = Kind::silence;
    // Read once a frame while the orb listens or speaks; 0 to 1. Must be cheap.
    std::function<double()> level;
    std::function<std::optional<VoiceMeterBlock>()> analyse;

    [[nodiscard]] static VoiceSource fromLevel(std::function<double()> level) { return {Kind::level, std::move(level), {}}; }
    [[nodiscard]] static VoiceSource fromMeter(std::function<std::optional<VoiceMeterBlock>()> analyse) {
        return {Kind::meter, {}, std::move(analyse)};
    }
    [[nodiscard]] static VoiceSource silence() { return {}; }
};

// How the orb moves and looks. Every caller starts from the defaults and changes what it needs.
struct VoiceStyle {
    double speed = 1.0;
    double sensitivity = 0.85;
    double threshold = 0.04;
    std::optional<double> attack;
    double release = 0.32;
    double idle = 0.1;
    double calm = 0.4;
    std::optional<double> voiceSpeed;
    VoiceTheme theme = VoiceTheme::automatic;
    double dots = 1.0;
    std::optional<double> dotSize;
    QHash<QString, double> opts;
    bool paused = false;
    double saturation = 2.0;
    double colorBrightness = 1.02;
    double colorHue = 0.0;
    double gradientStart = 0.1;
    double gradientWidth = 0.6;
    double gradientAngle = 99.0;
    double gradientSpin = 12.0;
    double neutral = 1.0;
    std::optional<VoiceAccent> accent;
    double moodStrength = 1.0;
    std::optional<LeanAmounts> lean;
    std::optional<double> leanMargin;
    double leanSpeed = 1.0;
};
