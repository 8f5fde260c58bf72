#pragma once

#include <QRectF>

class QPainter;

// The floating panels of the full orbit view stand over the graph on a translucent rounded panel in
// the page colour with a hairline rim and continuous corners, so the graph shows faintly through and
// the text stays readable.
namespace OrbitGlass {

void paint(QPainter& painter, const QRectF& rect, qreal radius);

}
