#pragma once

class QDialog;
class QWidget;

// Sheets, popups and panels stand apart from the window beneath them on their own: their window paints
// the paper colour, and a rim along the edge (drawn above their content, never catching the pointer)
// marks the card, so nothing depends on a compositor's shadow or on the window manager's frame.
namespace QLSheetCard {

void dress(QWidget& sheet);

// A sheet shown over a window: the window behind it is dimmed for as long as the sheet is shown, the
// card's corners are rounded (radius `corner`) and a soft shadow falls from it onto the dimmed
// window. Both are drawn in the window itself, so they need no compositor. Ends with the sheet.
void presentOver(QWidget& sheet, QWidget& window);

// The one way a sheet or dialog is shown: window-modal over `host`'s window (dimmed, with the card's
// rounded edge and shadow), placed inside the window's content below its menu bar, deleted when it
// closes, and opened without a loop of its own (its answer comes through `finished`). A sheet with no
// host stands on its own, dressed as a card. A sheet kept after it closes may be presented again.
enum class AfterClose { remove, keep };
void present(QDialog& sheet, QWidget* host, AfterClose after = AfterClose::remove);
// The same over the widget the sheet was made for (its parent).
void present(QDialog& sheet);
// The widget of its window that sheets presented from now on leave in view (the card whose answer a
// sheet confirms): such a sheet stands above or below it where the window has room. Until
// `stopKeepingInView`, another widget kept in its place, or the widget's end.
void keepInView(QWidget& subject);
void stopKeepingInView(const QWidget& subject);
// Whether the sheet was shown through `present`.
[[nodiscard]] bool presented(const QWidget& sheet);

inline constexpr int corner = 12;
// How much of the window shows through the dimming: black at this opacity over it.
inline constexpr qreal dimming = 0.22;

}
