#include "Quorlith/Design/QLActionButton.h"

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLShake.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ContinuousTimer.h"
#include "Quorlith/Platform/Failure.h"

#include <QPointer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

QLActionButton::QLActionButton(QLButtonStyle style, bool destructiveRole, QLActionWork action,
                               std::function<void()> onSuccess, QLActionLabel label, QWidget* parent)
    : QWidget(parent),
      action_(std::move(action)),
      onSuccess_(std::move(onSuccess)),
      button_(new QLButton(label.title, style, this)),
      failureText_(new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 2, this)),
      shake_(new QLShake(button_)),
      spinnerDelay_(new ContinuousTimer(this)) {
    button_->setObjectName(QStringLiteral("button"));
    button_->setSymbol(label.systemImage);
    button_->setDestructiveRole(destructiveRole);
    failureText_->setObjectName(QStringLiteral("failureText"));
    failureText_->hide();
    setAccessibleName(label.title);
    // The button inside is the one stop Tab makes; focus given to the whole goes to it.
    setFocusProxy(button_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(button_, 0, style.fullWidth ? Qt::Alignment() : Qt::AlignLeft);
    layout->addWidget(failureText_);

    connect(spinnerDelay_, &ContinuousTimer::timeout, this, [this] {
        if (phase_.is(QLButtonPhase::Case::loading)) setSpinner(true);
    });
    connect(shake_, &QLShake::changed, this, [this] { button_->setHorizontalOffset(shake_->offset()); });
    connect(button_, &QAbstractButton::clicked, this, &QLActionButton::tap);
}

QLActionButton::QLActionButton(QLButtonStyle style, bool destructiveRole, const QLAction& action,
                               std::function<void()> onSuccess, QWidget* parent)
    : QLActionButton(style, destructiveRole, action.run, std::move(onSuccess), {action.title, action.systemImage}, parent) {}

void QLActionButton::tap() {
    if (phase_.is(QLButtonPhase::Case::loading) || phase_.is(QLButtonPhase::Case::success)) return;
    setPhase(QLButtonPhase::loading());
    setSpinner(false);
    spinnerDelay_->start(spinnerDelayMs);
    work(this, action_, onSuccess_);
}

QCoro::Task<> QLActionButton::work(QPointer<QLActionButton> self, QLActionWork action, std::function<void()> onSuccess) {
    std::optional<QString> failure;
    try {
        failure = action ? co_await action() : std::nullopt;
    } catch (const Failure& error) {
        failure = error.text();
    } catch (...) {
        // Work that throws instead of answering with a sentence still failed.
        failure = QString();
    }
    if (self) self->finish(failure);
    if (failure) co_return;
    // The checkmark's time is counted on the clock that goes on while the computer sleeps. The timer is
    // the work's own: the work finishes (and calls back) even when the button has gone meanwhile.
    // Let go with deleteLater: the work resumes inside the timer's own signal.
    auto* shown = new ContinuousTimer;
    shown->start(successMs);
    co_await qCoro(shown, &ContinuousTimer::timeout);
    shown->deleteLater();
    if (onSuccess) onSuccess();
    if (self) self->endSuccess();
}

void QLActionButton::finish(const std::optional<QString>& failure) {
    spinnerDelay_->stop();
    if (failure) {
        setPhase(QLButtonPhase::failure(*failure));
        ++failures_;
        setSpinner(false);
        shake_->trigger();
        return;
    }
    ++successes_;
    checkShare_ = 0;
    checkScale_ = 0.6;
    setPhase(QLButtonPhase::success());
    // The checkmark comes in from 0.6 of its size as the label fades out, on the phase's spring.
    const QPointer<QLActionButton> self(this);
    const bool moves = QLTransition::drive(button_, QLTransition::Transition::swap, QLMotion::spring(0.2, 1.0), nullptr, true,
                                           [self](qreal progress, bool done) {
                                               if (!self || !self->phase_.is(QLButtonPhase::Case::success)) return;
                                               self->checkShare_ = progress;
                                               self->checkScale_ = 0.6 + 0.4 * progress;
                                               self->refreshLabel();
                                               if (done) self->bounceCheck();
                                           });
    if (!moves) checkScale_ = 1.0;
}

void QLActionButton::bounceCheck() {
    // Once in, the checkmark bounces: it swells a little and settles, as a symbol's bounce does.
    // Symbol effects stay still under the desktop's reduce-motion setting.
    if (QLMotion::systemReduceMotion()) return;
    const QPointer<QLActionButton> self(this);
    QLTransition::drive(button_, QLTransition::Transition::swap, QLMotion::easeInOut(bounceSeconds), nullptr, true,
                        [self](qreal progress, bool done) {
                            if (!self || !self->phase_.is(QLButtonPhase::Case::success)) return;
                            const qreal p = std::clamp(progress, 0.0, 1.0);
                            self->checkScale_ = done ? 1.0 : 1.0 + bounceDepth * std::sin(std::numbers::pi * p);
                            self->refreshLabel();
                        });
}

void QLActionButton::endSuccess() {
    // The checkmark goes the way it came while the label comes back.
    checkLeaving_ = true;
    setPhase(QLButtonPhase::idle());
    setSpinner(false);
    const QPointer<QLActionButton> self(this);
    QLTransition::drive(button_, QLTransition::Transition::swap, QLMotion::spring(0.2, 1.0), nullptr, true,
                        [self](qreal progress, bool done) {
                            if (!self || !self->checkLeaving_) return;
                            self->checkShare_ = 1 - progress;
                            self->checkScale_ = 1 - 0.4 * progress;
                            if (done) self->checkLeaving_ = false;
                            self->refreshLabel();
                        });
}

void QLActionButton::setPhase(QLButtonPhase phase) {
    if (phase == phase_) return;
    phase_ = std::move(phase);
    // While the work runs and its checkmark shows the button takes no clicks: a press there neither
    // dims nor shrinks it, and the click goes to what lies beneath.
    button_->setAttribute(Qt::WA_TransparentForMouseEvents,
                          phase_.is(QLButtonPhase::Case::loading) || phase_.is(QLButtonPhase::Case::success));
    if (!phase_.is(QLButtonPhase::Case::idle)) checkLeaving_ = false;
    const bool failed = phase_.is(QLButtonPhase::Case::failure);
    const bool wasShown = !failureText_->isHidden();
    if (failed) {
        failureText_->setText(phase_.sentence());
        failureText_->setVisible(true);
        QLTransition::arrive(failureText_, {}, QLMotion::spring(0.2, 1.0), nullptr);
    } else if (wasShown) {
        // The sentence fades out, then gives its room back.
        const QPointer<QLText> text(failureText_);
        QLTransition::leave(failureText_, {}, QLMotion::spring(0.2, 1.0), nullptr, [text] {
            if (text) text->hide();
        });
    }
    refreshLabel();
    Q_EMIT phaseChanged();
}

void QLActionButton::setSpinner(bool shown) {
    const bool arriving = shown && !spinner_;
    spinner_ = shown;
    if (arriving) {
        // The label gives way to the spinner on the spinner's short spring.
        spinnerShare_ = 0;
        const QPointer<QLActionButton> self(this);
        QLTransition::drive(button_, QLTransition::Transition::swap, QLMotion::spring(0.15, 1.0), nullptr, false,
                            [self](qreal progress, bool) {
                                if (!self || !self->spinner_) return;
                                self->spinnerShare_ = progress;
                                self->refreshLabel();
                            });
    }
    refreshLabel();
}

void QLActionButton::refreshLabel() {
    using Case = QLButtonPhase::Case;
    // The label hides by opacity only, so the button keeps its size.
    const bool labelShown = phase_.is(Case::idle) || phase_.is(Case::failure) || (phase_.is(Case::loading) && !spinner_);
    button_->setLabelOpacity(labelShown ? 1.0 : 0.0);
    if (phase_.is(Case::loading) && spinner_) button_->setOverlay(QLButton::Overlay::spinner, 1.0, spinnerShare_);
    else if (phase_.is(Case::success) || checkLeaving_) button_->setOverlay(QLButton::Overlay::checkmark, checkScale_, checkShare_);
    else button_->setOverlay(QLButton::Overlay::none);
}

#include "moc_QLActionButton.cpp"
