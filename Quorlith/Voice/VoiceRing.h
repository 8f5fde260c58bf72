#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

// The voice orb: a ring (or, mono, a plain grey disc) that swells with a level while it speaks and
// rests otherwise. Its drive is a meter, a level read on every frame, or silence.
enum class VoiceRingType { ring, mono };
enum class VoiceState { idle, listening, speaking, processing };

struct VoiceSource {
    enum class Kind { meter, level, silence };
    Kind kind = Kind::silence;
    // Read on every frame while the orb moves; 0 to 1. Must be cheap (the orb draws 30 times a second).
    std::function<double()> level;

    [[nodiscard]] static VoiceSource fromLevel(std::function<double()> level) { return {Kind::level, std::move(level)}; }
    [[nodiscard]] static VoiceSource silence() { return {}; }
};

// How the orb draws; the default is the one every caller uses so far.
struct VoiceStyle {
    double restScale = 0.78;  // the disc's share of the orb's size at rest
    double swell = 0.22;      // how much a full level adds to that share
};

class VoiceRing final : public QWidget {
    Q_OBJECT
public:
    VoiceRing(VoiceRingType type, VoiceSource source, VoiceStyle style, int size, QWidget* parent = nullptr);

    void setState(VoiceState state);
    [[nodiscard]] VoiceState state() const { return state_; }
    [[nodiscard]] VoiceRingType type() const { return type_; }
    // The level the orb draws now: the source's while speaking, else 0.
    [[nodiscard]] double shownLevel() const;
    [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VoiceRingType type_;
    VoiceSource source_;
    VoiceStyle style_;
    int size_;
    VoiceState state_ = VoiceState::idle;
    QTimer frames_;
};
