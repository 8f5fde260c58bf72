#pragma once

#include "Quorlith/Views/UsageRow.h"

#include <QWidget>
#include <functional>
#include <optional>

class BotPageStore;
class BotRowPageFrame;
class QAbstractButton;
class QLText;
class QToolButton;
class BotLimitValueText;
class UsageMeter;

// "My daily limit": today's use against the limit, a stepper for the limit and Save. The value shows
// as the service sent it (0 for no limit, or above 500), and Save stays off until the user steps to
// another value; every step lands inside 1 to 500. Save sends one change and closes the page when it
// is saved; refused, the words show in red and the value stays.
class BotLimitPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 defaultLimit = 20;
    static constexpr qint64 lowest = 1;
    static constexpr qint64 highest = 500;

    BotLimitPage(BotPageStore& store, std::function<void()> close, QWidget* parent = nullptr);

    // One step up (+1) or down (-1) from `value`: 10 from 50 up, else 5, kept inside 1 to 500.
    [[nodiscard]] static qint64 stepped(qint64 value, int direction);
    // Today's use as a usage line ("t of m" with a bar, or "t used" for no limit).
    [[nodiscard]] static UsageRow todayRow(qint64 today, qint64 max, const QLocale& locale = QLocale());

    [[nodiscard]] qint64 value() const { return value_; }
    void step(int direction);
    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // `userStep` when the user changed the value: its number then rolls to the new one.
    void refresh(bool userStep = false);
    void finish(std::optional<QString> words);

    BotPageStore& store_;
    std::function<void()> close_;
    BotRowPageFrame* frame_;
    UsageMeter* meter_;
    BotLimitValueText* stepperText_;
    QToolButton* down_;
    QToolButton* up_;
    QAbstractButton* save_;
    qint64 value_ = defaultLimit;
    bool saving_ = false;
    bool filled_ = false;
};
