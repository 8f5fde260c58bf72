#pragma once

#include <QWidget>

class Preferences;
class QAbstractButton;
class QLSwitch;
class QLText;

// The tips' switch and reset: "Show tips" turns every tip on or off at once; "Reset tips" brings the
// tips already seen back from the next launch on (and turns the switch on), then stays disabled with a
// note while this view lives.
class TipsSettingsRows final : public QWidget {
    Q_OBJECT
public:
    explicit TipsSettingsRows(Preferences& preferences, QWidget* parent = nullptr);

    [[nodiscard]] QLSwitch* showSwitch() const { return switch_; }
    [[nodiscard]] QAbstractButton* resetButton() const { return reset_; }
    [[nodiscard]] bool resetDone() const;

private:
    Preferences& preferences_;
    QLSwitch* switch_;
    QAbstractButton* reset_;
    QLText* note_;
};
