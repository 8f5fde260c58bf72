#pragma once

#include "Quorlith/Design/Motion.h"

#include <QObject>
#include <QPointer>

class QWidget;

// Lets the items of a list arrive one after another: each starts invisible and 8 low and, when first
// shown, moves into place on a critically damped 0.3 s spring delayed by min(index, 4) x 0.04 s.
//  - Desktop reduce-motion setting: no rise and no delay, a fade only (on the 0.18 s ease-in-out).
//  - Launch argument "-QLReduceMotion" alone: the rise stays, on the 0.18 s ease-in-out, no delay.
//  - Disabled: shown at once, in place.
// An item that has arrived does not arrive again when shown later.
class QLEntrance final : public QObject {
    Q_OBJECT
public:
    // Attaches an entrance to a widget (owned by it).
    static QLEntrance* apply(QWidget* widget, int index, bool enabled);

    [[nodiscard]] bool shown() const { return shown_; }
    [[nodiscard]] qreal opacity() const;
    [[nodiscard]] qreal offset() const;
    [[nodiscard]] const QLMotion::Animation& animation() const { return animation_; }
    [[nodiscard]] static double delaySeconds(int index, bool systemReduced);

    static constexpr qreal rise = 8;

Q_SIGNALS:
    void arrived();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLEntrance(QWidget* widget, int index, bool enabled);
    void start();
    void setProgress(qreal progress);

    QPointer<QWidget> widget_;
    int index_;
    bool enabled_;
    bool shown_ = false;
    bool started_ = false;
    qreal progress_ = 0;
    qreal startOffset_ = rise;
    QLMotion::Animation animation_;
};
