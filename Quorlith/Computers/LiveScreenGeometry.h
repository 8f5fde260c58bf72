#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// Where the live picture sits in its area, and where a tap on it lands on the computer. The painter
// and the click share this one rectangle, so a click always goes where the user saw the picture.
//
//   +------------- area -------------+
//   |        band (aspect fit)       |
//   |   +------- shown ---------+    |   shown = picture * min(area.w / pic.w, area.h / pic.h) * zoom,
//   |   |                       |    |   centred in the area (a zoomed picture overflows and is
//   |   +-----------------------+    |   clipped: its middle part shows)
//   +--------------------------------+
namespace LiveScreenGeometry {

// The picture's rectangle in area coordinates; empty when either size is empty.
[[nodiscard]] QRectF shownRect(const QSizeF& area, const QSizeF& picture, double zoom);

// The click for a tap at `tap` (from the area's top-left): fractions of the picture's width and
// height, both in [0, 1] (edges included), or nothing for a tap beside or beyond the picture.
[[nodiscard]] std::optional<QPointF> clickAt(const QPointF& tap, const QSizeF& area, const QSizeF& picture, double zoom);

// The zoom limits and the double-click toggle: above 1 goes back to 1, else to 2.
inline constexpr double minZoom = 1.0;
inline constexpr double maxZoom = 4.0;
[[nodiscard]] double clampZoom(double zoom);
[[nodiscard]] double toggledZoom(double zoom);

}
