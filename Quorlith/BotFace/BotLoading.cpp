/*
 * Drives an idle animation on a child bot view between show and hide events. Each show first goes
 * back to the idle state through stop, then picks one of two drivers: a repeating timer that sends
 * look-around tricks, or an endless opacity pulse when the system asks for reduced motion. That
 * preference is read only at show time, so a change takes effect at the next show. Hiding ends
 * whichever driver runs and leaves the bot at full opacity.
 */
#include "Quorlith/BotFace/BotLoading.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

BotLoading::BotLoading(UiKit& kit, const BotLook& look, const QString& key, double size, std::optional<QString> words,
                       QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("bot.loading"));
    setAccessibleName(words.value_or(QStringLiteral("Loading")));

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignCenter);

    BotViewInput input;
    input.look = look;
    input.key = key;
    input.size = size;
    input.animated = true;
    input.tierOverride = BotMotionTier::hero;
    bot_ = new BotView(kit, input, this);
    // Rounded up to whole pixels so the margin is never short: a size of 48 gives 9.6, hence 10.
    bot_->setOverflow(int(std::ceil(0.2 * size)));  // a halo or an antenna stands above the square
    // The bot fades as one picture, not part by part.
    fade_ = new QGraphicsOpacityEffect(bot_);
    fade_->setOpacity(1);
    // Stays off except during a pulse, because an enabled graphics effect makes Qt render the
    // widget through an offscreen pixmap.
    fade_->setEnabled(false);
    bot_->setGraphicsEffect(fade_);
    stack->addWidget(bot_, 0, Qt::AlignHCenter);

    if (words) {
        label_ = new QLabel(*words, this);
        label_->setFont(QLFont::subheadline());
        // In the secondary colour of the appearance in force, also after a switch.
        const auto ink = [label = label_] {
            // Starts from the label's own palette so that only the text role changes. Returning
            // early on an equal colour avoids a needless palette change event and repaint.
            QPalette palette = label->palette();
            if (palette.color(QPalette::WindowText) == adaptiveSecondaryLabel()) return;
            palette.setColor(QPalette::WindowText, adaptiveSecondaryLabel());
            label->setPalette(palette);
        };
        ink();
        new AppearanceWatch(label_, ink);
        label_->setAlignment(Qt::AlignCenter);
        stack->addWidget(label_, 0, Qt::AlignHCenter);
    }

    // Precise: a coarse timer may drift by 5 % of the period on every turn.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(periodMs);
    connect(timer_, &QTimer::timeout, this, &BotLoading::lookAround);
}

void BotLoading::setBot(const BotLook& look, const QString& key) {
    // Edits a copy of the present input, so the size, animation flag and tier set at construction
    // carry over.
    BotViewInput input = bot_->input();
    if (input.look == look && input.key == key) return;
    input.look = look;
    input.key = key;
    bot_->setInput(input);
}

double BotLoading::botOpacity() const { return fade_->isEnabled() ? fade_->opacity() : 1.0; }

void BotLoading::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    stop();
    if (QLMotion::systemReduceMotion()) {
        // Full to 0.55 and back, 0.9 s each way, for as long as the view shows.
        fade_->setEnabled(true);
        auto* pulse = new QVariantAnimation(this);
        pulse->setStartValue(1.0);
        pulse->setKeyValueAt(0.5, 0.55);
        pulse->setEndValue(1.0);
        pulse->setDuration(1800);
        pulse->setEasingCurve(QEasingCurve::Linear);
        pulse->setLoopCount(-1);
        // The animation runs linearly and the curve is applied here to each half. At v = 0.8875,
        // half is 0.25, InOutQuad gives 0.125, and the opacity becomes about 0.944; at v = 0.55
        // both are 1 and it is 0.55.
        connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // Each half eases in and out.
            const double v = value.toDouble();
            const double half = (1.0 - v) / 0.45;  // 0 at full, 1 at dimmed
            const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(half);
            fade_->setOpacity(1.0 - 0.45 * eased);
        });
        pulse_ = pulse;
        pulse->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    // The timer first fires a whole period after its start, so the first look is requested by hand
    // and the count is already 1 when the bot appears.
    lookArounds_ = 0;
    lookAround();
    timer_->start();
}

void BotLoading::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stop();
}

void BotLoading::stop() {
    timer_->stop();
    // Stopping also schedules the animation's deletion, after which the guarded pointer reads
    // null. The opacity is reset afterwards so that no half-dimmed value from the pulse remains.
    if (pulse_) pulse_->stop();
    fade_->setOpacity(1);
    fade_->setEnabled(false);
}

void BotLoading::lookAround() {
    ++lookArounds_;
    bot_->setTrick(BotTrickTrigger::make(BotTrick::lookAround));
}
