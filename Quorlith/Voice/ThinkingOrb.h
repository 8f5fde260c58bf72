#pragma once

#include "Quorlith/Voice/OrbState.h"

#include <QWidget>

class QPainter;
class QVariantAnimation;

// A small animated orb that stands for a bot at work: a soft disc in the state's colour whose glow
// turns slowly round it. Under reduced motion it stays still; while hidden it does not tick.
class ThinkingOrb final : public QWidget {
    Q_OBJECT
public:
    ThinkingOrb(OrbState state, qreal size, bool reduceMotion, bool dark, QWidget* parent = nullptr);

    void setState(OrbState state);
    void setReduceMotion(bool reduce);
    void setDark(bool dark);
    [[nodiscard]] OrbState state() const { return state_; }
    [[nodiscard]] bool reduceMotion() const { return reduce_; }
    // Whether its animation runs now (shown, motion not reduced).
    [[nodiscard]] bool ticking() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // One frame of an orb in `disc`; `phase` (0 to 1) turns its glow once round (0: at the top). Lists
    // that draw their rows themselves paint their orbs with it.
    static void paint(QPainter& painter, const QRectF& disc, OrbState state, bool dark, qreal phase);
    static constexpr int turnMs = 2400;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    OrbState state_;
    qreal size_;
    bool reduce_;
    bool dark_;
    qreal phase_ = 0;
    QVariantAnimation* spin_;
};
