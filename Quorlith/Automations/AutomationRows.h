#pragma once

#include <QString>

class QAbstractButton;
class QLMenuButton;
class QMenu;
class QWidget;

// The small rows the automations pages share.
namespace AutomationRows {
// A labelled value: the label on the left, the value in the secondary colour on the right; one line,
// read as "label: value".
[[nodiscard]] QWidget* labelled(const QString& label, const QString& value);
// The button opens the menu under itself when pressed (by pointer, keyboard or a screen reader's press),
// and takes the keyboard like any button.
void opensMenu(QLMenuButton* button, QMenu* menu);
}  // namespace AutomationRows
