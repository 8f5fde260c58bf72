#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLMenuButton;
class QLRowButton;
class QMenu;

// A kept row that is one row button over its content: the button takes the keyboard, the clicks, the
// object and accessible names; the row is what a KeyedRows keeps.
class ButtonRow : public QWidget {
    Q_OBJECT
public:
    explicit ButtonRow(QWidget* content, QWidget* parent = nullptr);
    [[nodiscard]] QLRowButton* button() const { return button_; }

private:
    QLRowButton* button_;
};

// The small rows the automations pages share.
namespace AutomationRows {
// A labelled value: the label on the left, the value in the secondary colour on the right; one line,
// read as "label: value".
[[nodiscard]] QWidget* labelled(const QString& label, const QString& value);
// Shows another value in a row `labelled` made.
void setLabelled(QWidget* row, const QString& label, const QString& value);
// Shows or hides a row of a form section with its slot and the hairline below it (for rows that are
// not the section's last).
void showFormRow(QWidget* row, bool shown);
// Ctrl+Return (or Ctrl+Enter) in `field` runs `act` instead of reaching the field, ahead of any
// shortcut of the page around it.
void onCtrlReturn(QWidget* field, std::function<void()> act);
// The button opens the menu under itself when pressed (by pointer, keyboard or a screen reader's press),
// and takes the keyboard like any button.
void opensMenu(QLMenuButton* button, QMenu* menu);
}  // namespace AutomationRows
