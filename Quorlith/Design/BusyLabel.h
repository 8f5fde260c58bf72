#pragma once

class QLSpinner;
class QWidget;

// The small spinner a kit button shows inside its own label while its work runs: made on first need
// as a child of the button (hidden), then shown while `busy`. Returns the spinner, or null when none
// was needed yet. The button places it in its label when it paints.
namespace BusyLabel {
QLSpinner* show(QWidget* button, QLSpinner* spinner, bool busy);
}
