#include "Quorlith/Graph/OrbitGlass.h"

#include "Quorlith/Design/AdaptiveColors.h"

#include <QPainter>
#include <QPainterPath>

namespace OrbitGlass {

void paint(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = std::min(radius, std::min(box.width(), box.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    painter.fillPath(path, Color::withOpacity(Color::paper(), 0.88));
    painter.setPen(QPen(Color::separator(), 1));
    painter.drawPath(path);
    painter.restore();
}

}
