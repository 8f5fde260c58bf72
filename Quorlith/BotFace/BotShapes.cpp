/*
 * Builds the geometry of bot faces and paints their eyes and wearables. Body shapes are written on
 * a 100-unit square, which DesignBox maps into the caller's rectangle, and they come back as
 * closed paths with the winding fill rule. Cloud, droid and cat differ: their joined outlines sit
 * in a function-local static and are only transformed per call. Mouths work from the rectangle's
 * edges. Wearables become a part list around the origin first, which is then painted at a centre.
 */
#include "Quorlith/BotFace/BotShapes.h"

#include <QPainter>
#include <QPen>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// Maps design units (a 100-unit square, y down) into the square of side min(w, h) centred in a rectangle.
struct DesignBox {
    qreal x0 = 0;
    qreal y0 = 0;
    qreal u = 0;
    explicit DesignBox(const QRectF& rect) {
        // The shorter side spans the 100 units, so proportions survive in an oblong rectangle. For
        // 200 by 100 at the origin, u is 1, x0 is 50 and y0 is 0, so design x runs from 50 to 150.
        u = std::min(rect.width(), rect.height()) / 100;
        x0 = rect.center().x() - 50 * u;
        y0 = rect.center().y() - 50 * u;
    }
    [[nodiscard]] QPointF p(qreal a, qreal b) const { return {x0 + a * u, y0 + b * u}; }
    [[nodiscard]] QRectF r(qreal a, qreal b, qreal w, qreal h) const { return {x0 + a * u, y0 + b * u, w * u, h * u}; }
    [[nodiscard]] qreal len(qreal d) const { return d * u; }
};

QPainterPath winding(QPainterPath path) {
    // QPainterPath starts with the odd-even rule, under which areas covered twice turn into holes;
    // winding fill keeps them solid.
    path.setFillRule(Qt::WindingFill);
    return path;
}

QPainterPath ellipse(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    return winding(path);
}

QPainterPath polygon(const DesignBox& box, std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        const QPointF mapped = box.p(point.x(), point.y());
        if (first) {
            path.moveTo(mapped);
            first = false;
        } else {
            path.lineTo(mapped);
        }
    }
    path.closeSubpath();
    return winding(path);
}

// 180 straight segments around the centre (50, 50); t = 0 is straight up.
QPainterPath polar(const DesignBox& box, const std::function<double(double)>& radius) {
    QPainterPath path;
    const double r0 = radius(0);
    path.moveTo(box.p(50, 50 - r0));
    for (int k = 1; k <= 180; ++k) {
        // Steps of 2 degrees, clockwise on screen: k = 45 gives t = pi/2, the point straight right
        // of the centre. k = 180 lands on the start again, so the radius function needs a period
        // of 2 pi.
        const double t = double(k) / 180 * 2 * pi;
        const double r = radius(t);
        path.lineTo(box.p(50 + r * std::sin(t), 50 - r * std::cos(t)));
    }
    path.closeSubpath();
    return winding(path);
}

// A closed uniform Catmull-Rom spline through the points, written as cubic Béziers.
QPainterPath smooth(const DesignBox& box, std::initializer_list<QPointF> list) {
    const std::vector<QPointF> pts(list);
    const int n = int(pts.size());
    // Wraps indices at both ends. The remainder can be negative in C++, hence the added n: with 8
    // points, -1 becomes 7 and 9 becomes 1. The list must not be empty, since pts[0] is read
    // unconditionally.
    const auto at = [&](int i) { return pts[size_t(((i % n) + n) % n)]; };
    QPainterPath path;
    path.moveTo(box.p(pts[0].x(), pts[0].y()));
    for (int i = 0; i < n; ++i) {
        // The tangent at a point is half the step between its neighbours, and a control point sits
        // a third of it away, hence 1/6. The blob's first one is (24, 20) + ((54, 15) - (15, 52))
        // / 6, about (30.5, 13.8).
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) / 6;
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) / 6;
        const QPointF end = at(i + 1);
        path.cubicTo(box.p(c1.x(), c1.y()), box.p(c2.x(), c2.y()), box.p(end.x(), end.y()));
    }
    path.closeSubpath();
    return winding(path);
}

QPainterPath roundedRect(const DesignBox& box, qreal x, qreal y, qreal w, qreal h, qreal r) {
    return winding(continuousRoundedRect(box.r(x, y, w, h), box.len(r)));
}

// A closed outline of arc-to-tangent corners, starting at `start` (the middle of the closing edge).
QPainterPath arcedOutline(const DesignBox& box, QPointF start, std::initializer_list<std::pair<QPointF, QPointF>> arcs,
    qreal radius) {
    QPainterPath path;
    // Starting mid-edge gives the first corner an incoming leg, so it is rounded like the others.
    // The last pair must name the first corner as its next point; closing then draws the rest of
    // that edge. For the gem, (22, 33) is halfway between (12, 50) and (32, 16).
    path.moveTo(box.p(start.x(), start.y()));
    for (const auto& [corner, next] : arcs) {
        addArcToTangentPoints(path, box.p(corner.x(), corner.y()), box.p(next.x(), next.y()), box.len(radius));
    }
    path.closeSubpath();
    return winding(path);
}

}  // namespace

// The tangent points lie radius / tan(half angle) from the corner, the centre radius / sin(half
// angle) along the bisector. At the gem's corner (88, 50) half the angle is about 59.5 degrees, so
// radius 9 gives distances of about 5.3 and 10.4 units. Each leg must be at least as long as the
// tangent distance, or the arc begins or ends beyond it.
void addArcToTangentPoints(QPainterPath& path, const QPointF& corner, const QPointF& next, qreal radius) {
    const QPointF from = path.currentPosition();
    const QPointF d1 = from - corner;
    const QPointF d2 = next - corner;
    const qreal l1 = std::hypot(d1.x(), d1.y());
    const qreal l2 = std::hypot(d2.x(), d2.y());
    // A leg without length has no direction, and the divisions below would give NaN; no radius
    // means a sharp corner.
    if (radius <= 0 || l1 < 1e-12 || l2 < 1e-12) {
        path.lineTo(corner);
        return;
    }
    const QPointF u1 = d1 / l1;
    const QPointF u2 = d2 / l2;
    // Rounding can push the dot product of unit vectors just past 1 or -1, where acos returns NaN.
    const qreal cosAngle = std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0);
    const qreal angle = std::acos(cosAngle);
    // Near 0, tan(half) vanishes and the tangent distance explodes; near pi, u1 and u2 cancel and
    // the bisector cannot be normalised.
    if (angle < 1e-9 || pi - angle < 1e-9) {
        path.lineTo(corner);  // the lines are one: nothing to round
        return;
    }
    const qreal half = angle / 2;
    const qreal toTangent = radius / std::tan(half);
    const QPointF t1 = corner + u1 * toTangent;
    const QPointF t2 = corner + u2 * toTangent;
    QPointF bisector = u1 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF centre = corner + bisector * (radius / std::sin(half));
    path.lineTo(t1);
    // Qt's angles run counter-clockwise on screen (y grows downward), hence the negated y.
    const qreal a1 = qRadiansToDegrees(std::atan2(-(t1.y() - centre.y()), t1.x() - centre.x()));
    const qreal a2 = qRadiansToDegrees(std::atan2(-(t2.y() - centre.y()), t2.x() - centre.x()));
    // atan2 jumps at 180 degrees, so the raw difference may go the long way round. Bringing it
    // into (-180, 180] picks the short arc: from 170 to -170 it is -340, which becomes 20.
    qreal sweep = a2 - a1;
    while (sweep > 180) sweep -= 360;
    while (sweep <= -180) sweep += 360;
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), a1, sweep);
}

namespace {

// The shapes made of overlapping pieces (cloud, droid, cat), joined into one outline in design units.
std::array<QPainterPath, 3> joinedShapesInDesignUnits() {
    const DesignBox box(QRectF(0, 0, 100, 100));
    const auto P = [](qreal a, qreal b) { return QPointF(a, b); };
    const QPainterPath cloud = roundedRect(box, 13, 46, 74, 38, 19)
                                   .united(ellipse(box.r(18, 28, 40, 40)))
                                   .united(ellipse(box.r(38, 18, 48, 48)));
    const QPainterPath droid = roundedRect(box, 20, 28, 60, 56, 15)
                                   .united(roundedRect(box, 47.5, 15, 5, 15, 2.5))
                                   .united(ellipse(box.r(43.5, 9, 13, 13)))
                                   .united(roundedRect(box, 12, 47, 10, 18, 4))
                                   .united(roundedRect(box, 78, 47, 10, 18, 4));
    // The ears mirror each other about x = 50. Their base corners lie inside the head ellipse, so
    // the join swallows them and only the tips stand out.
    const QPainterPath leftEar =
        arcedOutline(box, P(32.5, 41), {{P(18, 50), P(23, 12)}, {P(23, 12), P(47, 32)}, {P(47, 32), P(18, 50)}}, 5);
    const QPainterPath rightEar =
        arcedOutline(box, P(67.5, 41), {{P(53, 32), P(77, 12)}, {P(77, 12), P(82, 50)}, {P(82, 50), P(53, 32)}}, 5);
    const QPainterPath cat = ellipse(box.r(15, 28, 70, 60)).united(leftEar).united(rightEar);
    // The order matters: botShapePath asks joinedShape for these by the indices 0, 1 and 2.
    return {cloud, droid, cat};
}

// Joining outlines runs a path clipper, by far the slowest step of making a face; the joined outlines
// only scale and move with the box, so they are joined once and mapped for each face.
QPainterPath joinedShape(std::size_t which, const DesignBox& box) {
    // C++ initialises a local static once, even when several threads arrive together; afterwards
    // the array is only read.
    static const std::array<QPainterPath, 3> joined = joinedShapesInDesignUnits();
    // The same mapping as DesignBox::p, written as a matrix: x becomes x * u + x0.
    return winding(QTransform(box.u, 0, 0, box.u, box.x0, box.y0).map(joined[which]));
}

}  // namespace

QPainterPath botShapePath(BotShapeKind kind, const QRectF& rect) {
    const DesignBox box(rect);
    const auto P = [](qreal a, qreal b) { return QPointF(a, b); };
    switch (kind) {
    case BotShapeKind::circle: return ellipse(box.r(14, 14, 72, 72));
    case BotShapeKind::rounded: return roundedRect(box, 17, 17, 66, 66, 10);
    case BotShapeKind::squircle: return roundedRect(box, 16, 16, 68, 68, 22);
    case BotShapeKind::hexagon: return polygon(box, {P(50, 14), P(84, 33), P(84, 71), P(50, 90), P(16, 71), P(16, 33)});
    case BotShapeKind::octagon:
        return polygon(box, {P(35, 15), P(65, 15), P(85, 35), P(85, 65), P(65, 85), P(35, 85), P(15, 65), P(15, 35)});
    case BotShapeKind::shield: {
        QPainterPath path;
        path.moveTo(box.p(18, 18));
        path.lineTo(box.p(82, 18));
        path.lineTo(box.p(82, 54));
        path.quadTo(box.p(82, 78), box.p(50, 90));
        path.quadTo(box.p(18, 78), box.p(18, 54));
        path.closeSubpath();
        return winding(path);
    }
    case BotShapeKind::diamond: return polygon(box, {P(50, 12), P(88, 50), P(50, 88), P(12, 50)});
    case BotShapeKind::clover:
        // cos(4(t - pi/4)) equals -cos(4t), so the radius is 26 straight up and 38 on the
        // diagonals, which gives four lobes.
        return polar(box, [](double t) { return 32 + 6 * std::cos(4 * (t - pi / 4)); });
    case BotShapeKind::blob:
        return smooth(box, {P(24, 20), P(54, 15), P(80, 22), P(86, 50), P(81, 78), P(52, 86), P(22, 81), P(15, 52)});
    case BotShapeKind::cloud: return joinedShape(0, box);
    case BotShapeKind::gem:
        return arcedOutline(box, P(22, 33),
            {{P(32, 16), P(68, 16)}, {P(68, 16), P(88, 50)}, {P(88, 50), P(68, 84)}, {P(68, 84), P(32, 84)},
                {P(32, 84), P(12, 50)}, {P(12, 50), P(32, 16)}},
            9);
    case BotShapeKind::pill: return roundedRect(box, 10, 25, 80, 50, 25);
    case BotShapeKind::flower:
        // The cosine is shifted into 0..1 because pow gives NaN for a negative base with a
        // fractional exponent. Five peaks of 38 alternate with dips of 28. The exponent below 1
        // widens the peaks: at 18 degrees, midway, the radius is still about 34.6.
        return polar(box, [](double t) { return 28 + 10 * std::pow((std::cos(5 * t) + 1) / 2, 0.6); });
    case BotShapeKind::star:
        // An exponent above 1 narrows the peaks into points: 42 at a tip, 24 in a dip, but only
        // about 29.2 midway.
        return polar(box, [](double t) { return 24 + 18 * std::pow((std::cos(5 * t) + 1) / 2, 1.8); });
    case BotShapeKind::drop: {
        QPainterPath path;
        path.moveTo(box.p(50, 11));
        path.cubicTo(box.p(60, 26), box.p(82, 42), box.p(82, 60));
        path.cubicTo(box.p(82, 78), box.p(68, 90), box.p(50, 90));
        path.cubicTo(box.p(32, 90), box.p(18, 78), box.p(18, 60));
        path.cubicTo(box.p(18, 42), box.p(40, 26), box.p(50, 11));
        path.closeSubpath();
        return winding(path);
    }
    case BotShapeKind::ghost: {
        QPainterPath path;
        path.moveTo(box.p(17, 50));
        path.cubicTo(box.p(17, 28), box.p(32, 13), box.p(50, 13));
        path.cubicTo(box.p(68, 13), box.p(83, 28), box.p(83, 50));
        path.lineTo(box.p(83, 82));
        path.quadTo(box.p(74.75, 92), box.p(66.5, 82));
        path.quadTo(box.p(58.25, 74), box.p(50, 82));
        path.quadTo(box.p(41.75, 92), box.p(33.5, 82));
        path.quadTo(box.p(25.25, 74), box.p(17, 82));
        path.closeSubpath();
        return winding(path);
    }
    case BotShapeKind::bean:
        return smooth(box, {P(30, 19), P(60, 14), P(83, 30), P(85, 58), P(70, 82), P(42, 87), P(20, 74), P(15, 46)});
    case BotShapeKind::crest:
        return arcedOutline(box, P(32.5, 17),
            {{P(50, 11), P(85, 23)}, {P(85, 23), P(81, 60)}, {P(81, 60), P(50, 90)}, {P(50, 90), P(19, 60)},
                {P(19, 60), P(15, 23)}, {P(15, 23), P(50, 11)}},
            8);
    case BotShapeKind::droid: return joinedShape(1, box);
    case BotShapeKind::cat: return joinedShape(2, box);
    }
    return {};
}

QPainterPath botMouthPath(BotMouth mouth, const QRectF& rect) {
    QPainterPath path;
    const qreal w = rect.width();
    const qreal h = rect.height();
    switch (mouth) {
    case BotMouth::none: break;
    case BotMouth::smile:
        path.moveTo(rect.left(), rect.top());
        // The control point lies below the rectangle, but the curve does not: with top 0 and
        // height 10 it is at 16, and the smile bottoms out at 8.
        path.quadTo(QPointF(rect.center().x(), rect.bottom() + 0.6 * h), rect.topRight());
        break;
    case BotMouth::line:
        path.moveTo(rect.left() + 0.15 * w, rect.center().y());
        path.lineTo(rect.right() - 0.15 * w, rect.center().y());
        break;
    case BotMouth::o: path.addEllipse(QRectF(rect.center().x() - 0.45 * h, rect.top(), 0.9 * h, h)); break;
    case BotMouth::cat:
        path.moveTo(rect.left(), rect.top());
        path.quadTo(QPointF(rect.left() + 0.25 * w, rect.bottom()), QPointF(rect.center().x(), rect.top()));
        path.quadTo(QPointF(rect.right() - 0.25 * w, rect.bottom()), rect.topRight());
        break;
    }
    return path;
}

QSizeF botStyledEyeSize(BotEyeStyle style, qreal s) {
    switch (style) {
    case BotEyeStyle::pill: return {0.10 * s, 0.20 * s};
    case BotEyeStyle::round: return {0.15 * s, 0.15 * s};
    case BotEyeStyle::bead: return {0.09 * s, 0.09 * s};
    case BotEyeStyle::oval: return {0.12 * s, 0.19 * s};
    }
    return {};
}

QPainterPath botStyledEyePath(BotEyeStyle style, const QRectF& frame) {
    // The other styles are all ellipses, told apart only by the frame proportions from
    // botStyledEyeSize.
    if (style == BotEyeStyle::pill) return continuousCapsule(frame);
    QPainterPath path;
    path.addEllipse(frame);
    return path;
}

void paintBotStyledEye(QPainter& painter, BotEyeStyle style, qreal s, const QPointF& centre, const QColor& ink) {
    const QSizeF size = botStyledEyeSize(style, s);
    const QRectF frame(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    painter.fillPath(botStyledEyePath(style, frame), ink);
}

// The list order is the paint order, so later parts cover earlier ones. Line and stalk widths have
// a fixed minimum for small faces; the antenna's stalk reaches it when s is below about 43.
QList<BotWearPart> botWearParts(BotWear wear, qreal s, QStringView hex) {
    static const QColor ink = colorFromHex(u"#16161A");
    QList<BotWearPart> parts;
    switch (wear) {
    case BotWear::none: break;
    case BotWear::antenna: {
        // A ball over a stalk, stacked without a gap, the stack centred 0.53 s above the middle.
        const QColor body = colorFromHex(hex);
        const qreal stalkWidth = std::max(0.035 * s, 1.5);
        // Ball and stalk together are 0.28 s tall, so the top is half of that above the middle.
        // For s = 100 the ball spans -67 to -55 and the stalk -55 to -39.
        const qreal top = -0.53 * s - 0.14 * s;
        QPainterPath ball;
        ball.addEllipse(QRectF(-0.06 * s, top, 0.12 * s, 0.12 * s));
        parts.append({ball, false, body});
        parts.append({continuousCapsule(QRectF(-stalkWidth / 2, top + 0.12 * s, stalkWidth, 0.16 * s)), false, body});
        break;
    }
    case BotWear::halo: {
        QPainterPath ring;
        ring.addEllipse(QRectF(-0.25 * s, -0.6 * s - 0.06 * s, 0.5 * s, 0.12 * s));
        parts.append({ring, true, colorFromHex(u"#F5C542"), std::max(0.04 * s, 1.5), Qt::FlatCap});
        break;
    }
    case BotWear::glasses: {
        // Two lenses 0.26 s wide with 0.06 s between them; no bridge.
        const qreal width = std::max(0.03 * s, 1.2);
        for (const qreal left : {-0.29 * s, 0.03 * s}) {
            QPainterPath lens;
            lens.addEllipse(QRectF(left, -0.13 * s, 0.26 * s, 0.26 * s));
            parts.append({lens, true, ink, width, Qt::FlatCap});
        }
        break;
    }
    case BotWear::headphones: {
        // The band: the upper arc of a 1.08 s circle, from fraction 0.55 to 0.95 of an outline that
        // starts at the rightmost point and runs clockwise on screen (162° to 18° in Qt's angles).
        const QRectF circle(-0.54 * s, -0.54 * s, 1.08 * s, 1.08 * s);
        QPainterPath band;
        // Without arcMoveTo, arcTo would first draw a line from the path's origin to the start of
        // the arc. The negative sweep leads over the top.
        band.arcMoveTo(circle, 162);
        band.arcTo(circle, 162, -144);
        parts.append({band, true, ink, std::max(0.05 * s, 1.5), Qt::RoundCap});
        // Ear cups 0.12 s by 0.28 s, 0.94 s apart.
        for (const qreal left : {-0.59 * s, 0.47 * s}) {
            parts.append({continuousCapsule(QRectF(left, -0.14 * s, 0.12 * s, 0.28 * s)), false, ink});
        }
        break;
    }
    }
    return parts;
}

void paintBotWearParts(QPainter& painter, const QPointF& centre, const QList<BotWearPart>& parts) {
    if (parts.isEmpty()) return;
    // Keeps the shift to the centre from leaking into what the caller paints next.
    painter.save();
    painter.translate(centre);
    for (const BotWearPart& part : parts) {
        if (part.stroked) {
            QPen pen(part.color, part.lineWidth, Qt::SolidLine, part.cap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.strokePath(part.path, pen);
        } else {
            painter.fillPath(part.path, part.color);
        }
    }
    painter.restore();
}

void paintBotWear(QPainter& painter, const QPointF& centre, BotWear wear, qreal s, QStringView hex) {
    paintBotWearParts(painter, centre, botWearParts(wear, s, hex));
}
