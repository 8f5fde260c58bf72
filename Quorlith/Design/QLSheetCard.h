#pragma once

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

inline constexpr int corner = 12;
// How much of the window shows through the dimming: black at this opacity over it.
inline constexpr qreal dimming = 0.22;

}
