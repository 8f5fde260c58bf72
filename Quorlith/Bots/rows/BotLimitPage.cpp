/*
 * Lets the user step a daily limit and save it, with a meter of today's use above the stepper. The
 * value being edited is kept apart from the stored one: it is filled once from the store, changed
 * by the step buttons, and compared with the stored limit to decide whether Save is on. Changes in
 * the store, steps and the stages of a save all end in refresh, which brings the widgets in line
 * with that state.
 */
#include "Quorlith/Bots/rows/BotLimitPage.h"

#include "Quorlith/Bots/rows/BotLimitValueText.h"

#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Views/UsageMeter.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Empty means that no limit is known. A stored 0 is a real value, "no limit", and is returned as
// 0.
std::optional<qint64> storedMax(const BotPageStore& store) {
    const auto& page = store.page();
    if (!page || !page->dailyLimit) return std::nullopt;
    return page->dailyLimit->max;
}
}  // namespace

BotLimitPage::BotLimitPage(BotPageStore& store, std::function<void()> close, QWidget* parent)
    : QWidget(parent), store_(store), close_(std::move(close)) {
    setWindowTitle(QStringLiteral("My daily limit"));
    frame_ = new BotRowPageFrame(QStringLiteral("My daily limit"),
                                 QStringLiteral("The most I will do in one day. I stop and tell you when I reach it."),
                                 std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);

    auto* meterBox = new QWidget;
    auto* meterLayout = new QVBoxLayout(meterBox);
    meterLayout->setContentsMargins(0, 12, 0, 12);
    meter_ = new UsageMeter(UsageRow{}, 0);
    meterLayout->addWidget(meter_);
    frame_->content()->addWidget(meterBox);

    auto* stepper = new QWidget;
    stepper->setObjectName(QStringLiteral("botlimit.stepper"));
    auto* stepperLayout = new QHBoxLayout(stepper);
    stepperLayout->setContentsMargins(0, 12, 0, 12);
    stepperText_ = new BotLimitValueText;
    stepperText_->setObjectName(QStringLiteral("botlimit.value"));
    stepperLayout->addWidget(stepperText_, 1);
    down_ = new QToolButton;
    down_->setObjectName(QStringLiteral("botlimit.down"));
    down_->setText(QStringLiteral("\u2212"));
    down_->setAccessibleName(QStringLiteral("Decrement"));
    up_ = new QToolButton;
    up_->setObjectName(QStringLiteral("botlimit.up"));
    up_->setText(QStringLiteral("+"));
    up_->setAccessibleName(QStringLiteral("Increment"));
    stepperLayout->addWidget(down_);
    stepperLayout->addWidget(up_);
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    frame_->content()->addWidget(stepper);

    auto* saveBox = new QWidget;
    auto* saveLayout = new QHBoxLayout(saveBox);
    saveLayout->setContentsMargins(0, 12, 0, 0);
    save_ = new QLInkCapsuleButton(QStringLiteral("Save"));
    save_->setObjectName(QStringLiteral("botlimit.save"));
    connect(save_, &QAbstractButton::clicked, this, &BotLimitPage::save);
    saveLayout->addWidget(save_);
    saveLayout->addStretch(1);
    frame_->content()->addWidget(saveBox);

    // The lambda leaves userStep at false, so a change in the store does not roll the number.
    connect(&store_, &BotPageStore::changed, this, [this] { refresh(); });
    refresh();
}

// The step size depends on the starting value, so up and down are not always opposites: 50 goes
// down to 40, and 40 goes up to 45. The clamp cuts the last steps short: 495 goes up to 500, and 3
// goes down to 1. Only the sign of direction counts.
qint64 BotLimitPage::stepped(qint64 value, int direction) {
    const qint64 size = value >= 50 ? 10 : 5;
    return qBound(lowest, value + (direction > 0 ? size : -size), highest);
}

UsageRow BotLimitPage::todayRow(qint64 today, qint64 max, const QLocale& locale) {
    const QString t = formatUsageNumber(double(today), locale);
    const QString label = QStringLiteral("Today");
    UsageRow row{QStringLiteral("bot-limit"), label, {}, std::nullopt, std::nullopt, {}};
    // Returning here leaves the share empty and keeps a max of 0 out of the division below.
    if (max <= 0) {
        row.value = t + QStringLiteral(" used");
        row.spoken = label + QStringLiteral(": ") + t + QStringLiteral(" used, no limit");
        return row;
    }
    const QString m = formatUsageNumber(double(max), locale);
    row.value = t + QStringLiteral(" of ") + m;
    // Only the bar is clamped: 30 used of 20 gives a share of 1.0, while the text keeps both real
    // numbers.
    row.share = qBound(0.0, double(today) / double(max), 1.0);
    row.spoken = label + QStringLiteral(": ") + t + QStringLiteral(" of ") + m + QStringLiteral(" actions");
    return row;
}

void BotLimitPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Taken from the store when first shown; a kept right page moved between layouts keeps its steps.
    if (filled_) return;
    // After this, changes in the store no longer touch value_; only steps do.
    filled_ = true;
    value_ = storedMax(store_).value_or(defaultLimit);
    refresh();
}

void BotLimitPage::step(int direction) {
    value_ = stepped(value_, direction);
    refresh(true);
}

void BotLimitPage::refresh(bool userStep) {
    const auto& page = store_.page();
    const bool meter = page && page->dailyLimit && page->dailyLimit->max && page->dailyLimit->today;
    // Hides the box around the meter, so its margins go too and leave no gap.
    meter_->parentWidget()->setVisible(meter);
    if (meter) meter_->setRow(todayRow(*page->dailyLimit->today, *page->dailyLimit->max));
    stepperText_->setValue(value_, userStep);
    // A button is off when its step would change nothing: down at 1, up at 500.
    down_->setEnabled(stepped(value_, -1) != value_);
    up_->setEnabled(stepped(value_, +1) != value_);
    save_->setText(saving_ ? QStringLiteral("Saving") : QStringLiteral("Save"));
    const auto max = storedMax(store_);
    // With no stored limit there is nothing to equal, so Save is on even for the default of 20.
    save_->setEnabled(!saving_ && !(max && *max == value_));
}

void BotLimitPage::save() {
    if (saving_) return;
    // Set before the coroutine starts, because a QCoro task runs at once up to its first
    // suspension and may reach finish before this method returns.
    saving_ = true;
    frame_->setProblem(std::nullopt);
    refresh();
    // The value is copied here, so steps made during the save do not alter the change being sent.
    [](QPointer<BotLimitPage> self, QPointer<BotPageStore> store, qint64 value) -> QCoro::Task<> {
        // Stays as the result if save throws or the store is gone, so finish sees a failure and
        // keeps the page open.
        std::optional<QString> words = BotPageStore::saveFailed;
        try {
            QList<BotChange> changes{BotChange::dailyLimit(value)};
            if (store) words = co_await store->save(std::move(changes));
        } catch (...) {
        }
        if (self) self->finish(std::move(words));
    }(this, &store_, value_);
}

void BotLimitPage::finish(std::optional<QString> words) {
    saving_ = false;
    frame_->setProblem(words);
    refresh();
    // Comes last, so no member is used after the callback, which may take the page away.
    if (!words && close_) close_();
}
