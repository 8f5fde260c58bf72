#pragma once

#include "Quorlith/VoiceCore/VoiceStyle.h"

#include <QWidget>

#include <optional>

class UiKit;
namespace voice {
class VoiceCanvas;
struct ResolvedPreset;
}

// The orb's two looks: thin tilted rings under a rainbow light, or a few strands drawn as a lit tube.
enum class VoiceRingType { ring, mono };

namespace VoiceRingTypes {
// Every look, in order.
inline constexpr VoiceRingType all[] = {VoiceRingType::ring, VoiceRingType::mono};
[[nodiscard]] QString rawValue(VoiceRingType type);
// Only "ring" and "mono" name a type.
[[nodiscard]] std::optional<VoiceRingType> fromRaw(const QString& raw);
// The look's parameters for an orb of `size` points under `style`.
[[nodiscard]] voice::ResolvedPreset preset(VoiceRingType type, const VoiceStyle& style, double size);
}

// The voice orb that screens put behind a bot's face. It moves with its source while listening or
// speaking, breathes while idle and turns while thinking; it draws only while it can be seen.
class VoiceRing final : public QWidget {
    Q_OBJECT
public:
    VoiceRing(VoiceRingType type, VoiceSource source, VoiceStyle style, int size, QWidget* parent = nullptr);
    // `kit` gives the shared frame clock and the desktop's appearance and motion.
    VoiceRing(VoiceRingType type, VoiceSource source, VoiceStyle style, int size, UiKit* kit, QWidget* parent = nullptr);
    ~VoiceRing() override;

    void setState(VoiceState state);
    void setMood(std::optional<VoiceMood> mood);
    // The mood of the emotion (none: no mood).
    void setEmotion(std::optional<VoiceOrbEmotion> emotion);
    void setDirection(std::optional<double> direction);
    // 0 draws the orb in greys.
    void setSaturation(double saturation);
    // Shown as decoration only: a screen reader skips it.
    void setAccessibleHidden(bool hidden);

    [[nodiscard]] VoiceState state() const { return state_; }
    [[nodiscard]] VoiceRingType type() const { return type_; }
    [[nodiscard]] std::optional<VoiceMood> mood() const;
    // The smoothed level of the frame drawn last, 0 to 1.
    [[nodiscard]] double shownLevel() const;
    [[nodiscard]] voice::VoiceCanvas& canvas() const { return *canvas_; }
    [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

private:
    VoiceRingType type_;
    int size_;
    VoiceState state_ = VoiceState::idle;
    voice::VoiceCanvas* canvas_;
};
