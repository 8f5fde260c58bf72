#include "Quorlith/Design/ContinuousShapes.h"

#include <QPointF>
#include <algorithm>
#include <array>

namespace {

// The continuous corner as a sequence in corner-local units of the radius: a point (p, q) stands for
// corner - p·r·in + q·r·out, where `in` runs along the edge into the corner and `out` along the edge
// leaving it.
constexpr double cornerReach = 1.52866483;
struct CornerStep {
    bool curve;
    double p, q;            // end point
    double p1, q1, p2, q2;  // control points (curves only)
};
constexpr std::array<CornerStep, 5> cornerSteps = {{
    {true, 0.66993427, 0.06549600, 1.08849323, 0, 0.86840689, 0},
    {false, 0.63149399, 0.07491100, 0, 0, 0, 0},
    {true, 0.07491100, 0.63149399, 0.37282392, 0.16905899, 0.16905899, 0.37282392},
    {false, 0.06549600, 0.66993427, 0, 0, 0, 0},
    {true, 0, cornerReach, 0, 0.86840689, 0, 1.08849323},
}};

void addContinuousCorner(QPainterPath& path, QPointF corner, QPointF in, QPointF out, qreal r) {
    const auto at = [&](double p, double q) { return corner - in * (p * r) + out * (q * r); };
    for (const CornerStep& step : cornerSteps) {
        if (step.curve) {
            path.cubicTo(at(step.p1, step.q1), at(step.p2, step.q2), at(step.p, step.q));
        } else {
            path.lineTo(at(step.p, step.q));
        }
    }
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const qreal shortSide = std::min(rect.width(), rect.height());
    if (radius <= 0 || shortSide <= 0) {
        path.addRect(rect);
        return path;
    }
    if (cornerReach * radius > shortSide / 2) {
        // The continuous corner does not fit: a circular corner, at most a capsule's.
        const qreal r = std::min(radius, shortSide / 2);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const qreal r = radius;
    const qreal reach = cornerReach * r;
    path.moveTo(rect.left() + reach, rect.top());
    path.lineTo(rect.right() - reach, rect.top());
    addContinuousCorner(path, rect.topRight(), {1, 0}, {0, 1}, r);
    path.lineTo(rect.right(), rect.bottom() - reach);
    addContinuousCorner(path, rect.bottomRight(), {0, 1}, {-1, 0}, r);
    path.lineTo(rect.left() + reach, rect.bottom());
    addContinuousCorner(path, rect.bottomLeft(), {-1, 0}, {0, -1}, r);
    path.lineTo(rect.left(), rect.top() + reach);
    addContinuousCorner(path, rect.topLeft(), {0, -1}, {1, 0}, r);
    path.closeSubpath();
    return path;
}

QPainterPath continuousCapsule(const QRectF& rect) {
    return continuousRoundedRect(rect, std::min(rect.width(), rect.height()) / 2);
}
