#pragma once

// Rounded shapes with continuous corners, the kit's card and capsule outlines. Pure functions, safe on
// any thread.

#include <QPainterPath>
#include <QRectF>

// A rounded rectangle with continuous (squircle-like) corners. When the continuous corner does not
// fit the rectangle, the corner becomes a circular arc of radius min(radius, half the short side).
[[nodiscard]] QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);
// A capsule with continuous corners: the rounded rectangle whose radius is half the short side.
[[nodiscard]] QPainterPath continuousCapsule(const QRectF& rect);
