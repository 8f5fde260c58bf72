#pragma once

// The drawing primitives of a bot: body outlines, mouth outlines, the eye of each eye style and the
// wearables, as QPainterPath geometry. Every length comes from the rectangle or size passed in;
// nothing is cached. Pure functions, safe on any thread.

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Design/ContinuousShapes.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The outline of a body shape in `rect`: the 100-unit design box is the square of side
// min(width, height) centred in the rectangle. Filled with the non-zero (winding) rule.
[[nodiscard]] QPainterPath botShapePath(BotShapeKind kind, const QRectF& rect);

// The outline of a mouth in `rect`. Open strokes except `o`; callers stroke them. `none` is empty.
[[nodiscard]] QPainterPath botMouthPath(BotMouth mouth, const QRectF& rect);


// From the path's current point, a line toward `corner` and an arc of `radius` tangent to the lines
// current→corner and corner→`next`, ending on corner→next (arc to tangent points).
void addArcToTangentPoints(QPainterPath& path, const QPointF& corner, const QPointF& next, qreal radius);

// The eye of a style for face size s: its frame size, and its outline filling a frame of that size.
[[nodiscard]] QSizeF botStyledEyeSize(BotEyeStyle style, qreal s);
[[nodiscard]] QPainterPath botStyledEyePath(BotEyeStyle style, const QRectF& frame);
// Fills the styled eye centred on `centre`.
void paintBotStyledEye(QPainter& painter, BotEyeStyle style, qreal s, const QPointF& centre, const QColor& ink);

// One piece of a wearable's drawing, in coordinates relative to the wearing view's centre
// (negative y is up).
struct BotWearPart {
    QPainterPath path;
    bool stroked = false;          // false: filled
    QColor color;
    qreal lineWidth = 0;           // stroked parts only
    Qt::PenCapStyle cap = Qt::FlatCap;
};

// The drawing of a wearable for face size s; `hex` is the bot's colour text (the antenna uses it).
// `none` gives no parts.
[[nodiscard]] QList<BotWearPart> botWearParts(BotWear wear, qreal s, QStringView hex);
// Paints the parts centred on `centre` (strokes use a miter limit of 10 and no dash).
void paintBotWear(QPainter& painter, const QPointF& centre, BotWear wear, qreal s, QStringView hex);
void paintBotWearParts(QPainter& painter, const QPointF& centre, const QList<BotWearPart>& parts);
