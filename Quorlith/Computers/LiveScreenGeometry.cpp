/*
 * Works out where a zoomed, aspect-fit picture sits in its area and turns a tap into fractions of
 * the picture through that same rectangle.
 */
#include "Quorlith/Computers/LiveScreenGeometry.h"

#include <algorithm>

namespace LiveScreenGeometry {

QRectF shownRect(const QSizeF& area, const QSizeF& picture, double zoom) {
    if (area.isEmpty() || picture.isEmpty()) return {};
    // An 800x600 area and a 1600x900 picture give min(0.5, 0.667) = 0.5, so 800x450 at (0, 75);
    // zoom 2 gives 1600x900 at (-400, -150).
    const double fit = std::min(area.width() / picture.width(), area.height() / picture.height());
    const double scale = fit * zoom;
    const QSizeF shown(picture.width() * scale, picture.height() * scale);
    return {QPointF((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown};
}

std::optional<QPointF> clickAt(const QPointF& tap, const QSizeF& area, const QSizeF& picture, double zoom) {
    const QRectF shown = shownRect(area, picture, zoom);
    if (shown.isEmpty()) return std::nullopt;
    const double x = (tap.x() - shown.x()) / shown.width();
    const double y = (tap.y() - shown.y()) / shown.height();
    if (x < 0 || x > 1 || y < 0 || y > 1) return std::nullopt;
    return QPointF(x, y);
}

double clampZoom(double zoom) { return std::clamp(zoom, minZoom, maxZoom); }

double toggledZoom(double zoom) { return zoom > 1 ? 1.0 : 2.0; }

}
