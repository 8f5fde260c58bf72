#pragma once

#include "Quorlith/Design/Motion.h"

#include <QGraphicsEffect>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QVariantAnimation;

// The press response of a button: while pressed it dims to `pressedOpacity` and shrinks to `scale`
// about its centre, moving there on the motion rule's spring (the 0.18 s ease-in-out when motion is
// reduced). Under the desktop's reduce-motion setting it dims but never shrinks.
class PressScale final : public QObject {
    Q_OBJECT
public:
    struct Feel {
        qreal scale = 1.0;
        qreal pressedOpacity = 1.0;
        double response = 0.22;
        double dampingFraction = 0.7;
    };

    PressScale(QAbstractButton* button, Feel feel);

    // Current values, for painting: 1 at rest, the pressed values once the press has settled.
    [[nodiscard]] qreal scale() const;
    [[nodiscard]] qreal opacity() const;
    [[nodiscard]] qreal progress() const { return progress_; }
    // The animation the last change of the pressed state ran with.
    [[nodiscard]] const QLMotion::Animation& lastAnimation() const { return last_; }
    [[nodiscard]] const Feel& feel() const { return feel_; }

Q_SIGNALS:
    void changed();

private:
    void moveTo(qreal target);

    QPointer<QAbstractButton> button_;
    Feel feel_;
    qreal progress_ = 0;
    QLMotion::Animation last_;
    QPointer<QVariantAnimation> running_;
};

// Draws any widget through a PressScale (scaled about its centre, dimmed), so a press response can be
// given to buttons that paint themselves.
class PressEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    PressEffect(PressScale* press, QObject* parent = nullptr);

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<PressScale> press_;
};

// The press style of icon-like buttons: 0.92 and 0.85 opacity while pressed, on the 0.22 s spring.
namespace QLIconPressStyle {
inline constexpr PressScale::Feel feel{0.92, 0.85, 0.22, 0.7};
// Gives a button this press response (as a graphics effect on it); returns the animator.
PressScale* apply(QAbstractButton* button);
}
