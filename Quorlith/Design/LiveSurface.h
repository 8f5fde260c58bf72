#pragma once

#include <QtGlobal>

class DesktopSettings;
class QPainter;
class QRectF;

// The card surface of live work (a bot's card, Home's brief): an opaque fill in the screen's
// background colour (white, black in the dark appearance) in a rounded rectangle of radius 20, and
// over it a hairline along the edge in the separator colour, 0.5 wide, 1 wide when the desktop asks
// for higher contrast. The fill is opaque whatever the desktop's transparency setting, so that
// setting changes nothing here. Switched off, it draws nothing at all.
//
//   .------------------.   the outline's outer edge lies on the frame's edge, so the widget's
//   |  fill            |   own clip never cuts it
//   '------------------'
namespace LiveSurface {
inline constexpr qreal radius = 20;

struct Look {
    bool on = true;
    bool dark = false;
    bool increasedContrast = false;
};

// The look the desktop settings give now.
[[nodiscard]] Look lookFor(const DesktopSettings& desktop, bool on = true);
// Draws the surface in `frame` (a widget's rect(), say), behind the content painted after it.
void paint(QPainter& painter, const QRectF& frame, const Look& look);
}
