#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotMotion.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Outlines the platform has no shape for. Each builds its path inside the rectangle it is given
// (x right, y down).

// An open arc for stroking: from the bottom-left to the bottom-right corner, bulging upward to just
// below the top edge (quadratic, control point (midX, minY - 0.9 h)).
struct HappyArc {
    [[nodiscard]] static QPainterPath path(const QRectF& rect);
};
// A four-pointed star whose points are the edge midpoints and whose sides bow deeply inward.
struct SparkleShape {
    [[nodiscard]] static QPainterPath path(const QRectF& rect);
};
// A heart with its tip at the bottom centre and two round lobes on top.
struct HeartShape {
    [[nodiscard]] static QPainterPath path(const QRectF& rect);
};
// An open spiral of two turns from the centre out to half the short side, in 48 segments.
struct SwirlShape {
    [[nodiscard]] static QPainterPath path(const QRectF& rect);
};

// One eye of one expression, drawn in white. `size` is the size of the whole bot (s); every
// dimension is a fraction of it. The glyph does not depend on `swirl`.
struct BotEyeGlyph {
    // The glyph's own frame (width × height) for a kind at bot size s.
    [[nodiscard]] static QSizeF frameSize(BotEyeKind kind, qreal s, BotEyeStyle style);
    // Stroke width of the arcs: max(0.05 s, 1.4).
    [[nodiscard]] static qreal strokeWidth(qreal s);
    // Paints the glyph with its frame centred on `centre`.
    static void paint(QPainter& painter, BotEyeKind kind, qreal s, double swirl, BotEyeStyle style,
                      const QPointF& centre, const QColor& ink = Qt::white);
};
