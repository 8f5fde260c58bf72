#pragma once

#include "Quorlith/VoiceCore/Thinking/OrbState.h"

#include <QWidget>

class QPainter;
class UiKit;

// The small animated sphere of dots that shows what a bot is doing: a dot sphere turned in slices while
// it thinks, a scanning beam while it searches, breathing rings while it listens, a network with
// travelling signals while it connects, bands of writing while it writes. It draws at most 30 frames a
// second on the kit's frame clock while it can be seen, and stands still (one frame) when the desktop
// asks for reduced motion or the computer saves power.
class ThinkingOrb final : public QWidget {
    Q_OBJECT
public:
    ThinkingOrb(UiKit& kit, OrbState state, qreal size, QWidget* parent = nullptr);

    void setState(OrbState state);
    [[nodiscard]] OrbState state() const { return state_; }
    // Reduced motion or low power: one still frame.
    [[nodiscard]] bool calm() const;
    [[nodiscard]] bool reduceMotion() const;
    // Whether it takes frames now (seen and not calm).
    [[nodiscard]] bool ticking() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // The orb's clock: seconds since 1 January 2001, modulo 10000.
    [[nodiscard]] static double clock();
    // The time a calm orb is drawn at.
    static constexpr double stillTime = 1.7;
    // One frame of `state` at `time` (the orb's clock, before its speed) in the square `disc`; lists that
    // draw their rows themselves paint their orbs with it.
    static void paint(QPainter& painter, const QRectF& disc, OrbState state, bool dark, double time);
    // The colour of an item: its grey level (clamped to 0-1, turned over in the dark appearance) at
    // its opacity.
    [[nodiscard]] static QColor ink(double white, double alpha, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    UiKit& kit_;
    OrbState state_;
    qreal size_;
    double time_ = 0;
};
