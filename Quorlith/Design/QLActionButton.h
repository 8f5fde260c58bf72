#pragma once

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/SymbolName.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLShake;
class QLText;
class ContinuousTimer;

// The standard label of an action button: a title, with a symbol in front when given.
struct QLActionLabel {
    QString title;
    std::optional<SymbolName> systemImage;
};

// Work a button runs: nothing back means it worked; a sentence (even an empty one) means it failed
// and is what the user reads. Started on the GUI thread, awaited there.
using QLActionWork = std::function<QCoro::Task<std::optional<QString>>()>;

// How a screen describes an action button before drawing it.
struct QLAction {
    QString title;
    std::optional<SymbolName> systemImage;
    QLActionWork run;
};

// A capsule button that runs its work itself and shows how it went:
//   idle -> (click) loading -> success -> (0.9 s later, after onSuccess) idle
//                           -> failure -> (click) loading
// Clicks are refused while loading and during success. The spinner appears only when the work takes
// longer than 0.15 s (the label stays until then); success shows a checkmark, which fades in and out
// with a scale from 0.6 as the label gives way to it; failure shakes the button and fades the sentence
// in, red under it (footnote, at most two lines). With the keyboard it is
// one stop, its button (focus given to the whole goes there), pressed with Return or Space; the button
// reports busy while the spinner shows.
//
// The work runs in a task of its own holding copies of the work and the success callback, so it
// finishes, and calls onSuccess, even when the button is gone; the button's own state is touched only
// while it lives. Callers point onSuccess at something that outlives the screen, or guard it.
class QLActionButton final : public QWidget {
    Q_OBJECT
public:
    QLActionButton(QLButtonStyle style, bool destructiveRole, QLActionWork action, std::function<void()> onSuccess,
                   QLActionLabel label, QWidget* parent = nullptr);
    // The action of a QLAction, with its title and symbol as the label.
    QLActionButton(QLButtonStyle style, bool destructiveRole, const QLAction& action, std::function<void()> onSuccess,
                   QWidget* parent = nullptr);

    static constexpr int spinnerDelayMs = 150;
    static constexpr int successMs = 900;
    // The checkmark's bounce once it is in: how long, and by how much of its size it swells.
    static constexpr double bounceSeconds = 0.3;
    static constexpr qreal bounceDepth = 0.2;

    [[nodiscard]] const QLButtonPhase& phase() const { return phase_; }
    [[nodiscard]] bool spinnerShown() const { return spinner_; }
    [[nodiscard]] int failures() const { return failures_; }
    [[nodiscard]] int successes() const { return successes_; }
    [[nodiscard]] QLButton* button() const { return button_; }
    [[nodiscard]] QLText* failureText() const { return failureText_; }
    [[nodiscard]] QLShake* shake() const { return shake_; }

Q_SIGNALS:
    void phaseChanged();

private:
    void tap();
    void setPhase(QLButtonPhase phase);
    void setSpinner(bool shown);
    void finish(const std::optional<QString>& failure);
    void endSuccess();
    void bounceCheck();
    void refreshLabel();
    static QCoro::Task<> work(QPointer<QLActionButton> self, QLActionWork action, std::function<void()> onSuccess);

    QLActionWork action_;
    std::function<void()> onSuccess_;
    QLButton* button_;
    QLText* failureText_;
    QLShake* shake_;
    ContinuousTimer* spinnerDelay_;  // on the clock that counts through a sleep of the computer
    QLButtonPhase phase_ = QLButtonPhase::idle();
    bool spinner_ = false;
    int failures_ = 0;
    int successes_ = 0;
    // How far the spinner has come in over the label; the checkmark comes and goes with a fade and a
    // scale from 0.6: how far in it stands, its scale, and whether it is on its way out after a success.
    qreal spinnerShare_ = 1.0;
    qreal checkShare_ = 1.0;
    qreal checkScale_ = 1.0;
    bool checkLeaving_ = false;
};
