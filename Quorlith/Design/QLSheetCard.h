#pragma once

class QWidget;

// Sheets, popups and panels stand apart from the window beneath them on their own: their window paints
// the paper colour, and a rim along the edge (drawn above their content, never catching the pointer)
// marks the card, so nothing depends on a compositor's shadow or on the window manager's frame.
namespace QLSheetCard {

void dress(QWidget& sheet);

}
