#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// The on/off switch: a rounded track with a round knob, optionally led by a text. Checkable like any
// button (clicked, toggled, setChecked, Space with the keyboard focus); the whole rectangle, text
// included, takes the click. The track shows the tint when on; an invalid tint means `Color::ink()`.
// The knob slides on a short spring when the state changes, and jumps under reduced motion.
//
//   [ text ............ (====O) ]     track 40 x 24, knob 20, 2 pt inside the track
class QLSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit QLSwitch(QWidget* parent = nullptr);
    explicit QLSwitch(const QString& text, QWidget* parent = nullptr);
    ~QLSwitch() override;

    void setTint(const QColor& tint);
    [[nodiscard]] QColor tint() const;
    // Where the knob stands: 0 at the off end, 1 at the on end (between the two while it slides).
    [[nodiscard]] qreal knobPosition() const { return position_; }
    [[nodiscard]] QColor trackColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int trackWidth = 40;
    static constexpr int trackHeight = 24;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    void follow(bool checked);
    [[nodiscard]] QRectF trackRect() const;

    QColor tint_;
    qreal position_ = 0;
    QVariantAnimation* slide_;
};
