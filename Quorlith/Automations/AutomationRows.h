#pragma once

#include <QString>

class QWidget;

// The small rows the automations pages share.
namespace AutomationRows {
// A labelled value: the label on the left, the value in the secondary colour on the right; one line,
// read as "label: value".
[[nodiscard]] QWidget* labelled(const QString& label, const QString& value);
}  // namespace AutomationRows
