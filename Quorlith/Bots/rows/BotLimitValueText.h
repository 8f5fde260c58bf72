#pragma once

#include <QString>
#include <QWidget>

class QLText;

// The daily limit's stepper label, "Up to 45 actions a day", its number in a cell as wide as its widest
// digits so the words after it never jitter. When the number changes while shown, its changed digits
// roll (the kit's number roll: up when it grows, down when it shrinks); digits that stay do not move.
class BotLimitValueText final : public QWidget {
    Q_OBJECT
public:
    explicit BotLimitValueText(QWidget* parent = nullptr);

    // `animated` rolls the changed digits (only while shown); otherwise the value shows at once.
    void setValue(qint64 value, bool animated);
    [[nodiscard]] qint64 value() const { return value_; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] static QString textOf(qint64 value);
    [[nodiscard]] bool rolling() const;

private:
    void fitNumber();

    qint64 value_ = 0;
    QLText* number_;
};
