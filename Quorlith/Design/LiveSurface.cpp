/*
 * Reduces the desktop settings to a small value, then paints from it, the fill first so that the
 * outline stays visible on top.
 */
#include "Quorlith/Design/LiveSurface.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/DesktopSettings.h"

#include <QPainter>
#include <QPainterPath>

namespace {

qreal outlineWidth(bool increasedContrast) { return increasedContrast ? 1.0 : 0.5; }

}  // namespace

namespace LiveSurface {

Look lookFor(const DesktopSettings& desktop, bool on) { return {on, desktop.dark(), desktop.increasedContrast()}; }

void paint(QPainter& painter, const QRectF& frame, const Look& look) {
    if (!look.on || frame.isEmpty()) return;
    // The early return comes before this, so save and restore stay paired and the caller's pen,
    // brush and hints come back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A rounded rectangle with continuous corners.
    painter.fillPath(continuousRoundedRect(frame, radius), adaptiveBackground(look.dark));
    // The pen runs along a path half its width inside the frame.
    const qreal width = outlineWidth(look.increasedContrast);
    const qreal half = width / 2;
    // At width 0.5 the path lies 0.25 inside with radius 19.75, so the stroke covers 0 to 0.5 from
    // the frame's edge.
    const QPainterPath edge = continuousRoundedRect(frame.adjusted(half, half, -half, -half), radius - half);
    painter.setPen(QPen(Color::separator(look.dark), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
    painter.restore();
}

}
