#include "Quorlith/Graph/OrbitGlass.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace OrbitGlass {

void paint(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // Continuous corners, as the kit's cards and capsules have; a radius of half the short side or more
    // is the capsule.
    const qreal half = std::min(box.width(), box.height()) / 2;
    const QPainterPath path = radius >= half ? continuousCapsule(box) : continuousRoundedRect(box, radius);
    painter.fillPath(path, Color::withOpacity(Color::paper(), 0.88));
    painter.setPen(QPen(Color::separator(), 1));
    painter.drawPath(path);
    painter.restore();
}

}
