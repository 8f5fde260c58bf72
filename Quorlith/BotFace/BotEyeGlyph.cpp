#include "Quorlith/BotFace/BotEyeGlyph.h"

#include "Quorlith/BotFace/BotShapes.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

QPainterPath HappyArc::path(const QRectF& r) {
    QPainterPath p;
    p.moveTo(r.left(), r.bottom());
    p.quadTo(QPointF(r.center().x(), r.top() - 0.9 * r.height()), QPointF(r.right(), r.bottom()));
    return p;
}

QPainterPath SparkleShape::path(const QRectF& r) {
    const QPointF c = r.center();
    const QPointF top(c.x(), r.top()), right(r.right(), c.y()), bottom(c.x(), r.bottom()), left(r.left(), c.y());
    auto control = [&](const QPointF& a, const QPointF& b) { return c + 0.08 * ((a - c) + (b - c)); };
    QPainterPath p;
    p.moveTo(top);
    p.quadTo(control(top, right), right);
    p.quadTo(control(right, bottom), bottom);
    p.quadTo(control(bottom, left), left);
    p.quadTo(control(left, top), top);
    p.closeSubpath();
    return p;
}

QPainterPath HeartShape::path(const QRectF& r) {
    const qreal w = r.width(), h = r.height();
    const qreal midX = r.center().x(), midY = r.center().y();
    QPainterPath p;
    p.moveTo(midX, r.bottom());
    p.cubicTo(QPointF(midX - 0.1 * w, r.bottom() - 0.15 * h), QPointF(r.left(), midY + 0.1 * h),
              QPointF(r.left(), r.top() + 0.3 * h));
    // The lobes: half circles from 180° to 0° passing over the top of their centres (y down, so the
    // sweep runs counter-clockwise in Qt's angle convention).
    const qreal radius = 0.25 * w;
    const QRectF leftLobe(r.left() + 0.25 * w - radius, r.top() + 0.3 * h - radius, 2 * radius, 2 * radius);
    const QRectF rightLobe(r.right() - 0.25 * w - radius, r.top() + 0.3 * h - radius, 2 * radius, 2 * radius);
    p.arcTo(leftLobe, 180, -180);
    p.arcTo(rightLobe, 180, -180);
    p.cubicTo(QPointF(r.right(), midY + 0.1 * h), QPointF(midX + 0.1 * w, r.bottom() - 0.15 * h),
              QPointF(midX, r.bottom()));
    p.closeSubpath();
    return p;
}

QPainterPath SwirlShape::path(const QRectF& r) {
    const QPointF c = r.center();
    const qreal radius = std::min(r.width(), r.height()) / 2;
    QPainterPath p;
    p.moveTo(c);
    for (int i = 1; i <= 48; ++i) {
        const qreal t = i / 48.0;
        const qreal rr = radius * t;
        const qreal theta = 4 * M_PI * t;
        p.lineTo(c.x() + rr * std::cos(theta), c.y() + rr * std::sin(theta));
    }
    return p;
}

qreal BotEyeGlyph::strokeWidth(qreal s) { return std::max(0.05 * s, 1.4); }

QSizeF BotEyeGlyph::frameSize(BotEyeKind kind, qreal s, BotEyeStyle style) {
    switch (kind) {
    case BotEyeKind::pill:
        return style == BotEyeStyle::pill ? QSizeF(0.1 * s, 0.2 * s) : botStyledEyeSize(style, s);
    case BotEyeKind::dot: return {0.11 * s, 0.11 * s};
    case BotEyeKind::wide: return {0.14 * s, 0.23 * s};
    case BotEyeKind::happy: return {0.15 * s, 0.08 * s};
    case BotEyeKind::sparkle: return {0.19 * s, 0.19 * s};
    case BotEyeKind::heart: return {0.17 * s, 0.15 * s};
    case BotEyeKind::swirl: return {0.16 * s, 0.16 * s};
    case BotEyeKind::sleepy: return {0.13 * s, std::max(0.045 * s, 1.6)};
    case BotEyeKind::shut: return {0.13 * s, 0.05 * s};
    }
    return {};
}

void BotEyeGlyph::paint(QPainter& painter, BotEyeKind kind, qreal s, double swirl, BotEyeStyle style,
                        const QPointF& centre, const QColor& ink) {
    Q_UNUSED(swirl)
    const QSizeF size = frameSize(kind, s, style);
    QRectF frame(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size);
    const qreal w = strokeWidth(s);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    auto strokePen = [&](qreal width, Qt::PenJoinStyle join) {
        QPen pen(ink, width, Qt::SolidLine, Qt::RoundCap, join);
        pen.setMiterLimit(10);
        return pen;
    };
    switch (kind) {
    case BotEyeKind::pill:
        if (style == BotEyeStyle::pill)
            painter.fillPath(continuousCapsule(frame), ink);
        else
            paintBotStyledEye(painter, style, s, centre, ink);
        break;
    case BotEyeKind::dot: {
        QPainterPath p;
        p.addEllipse(frame);
        painter.fillPath(p, ink);
        break;
    }
    case BotEyeKind::wide:
        painter.fillPath(continuousCapsule(frame), ink);
        break;
    case BotEyeKind::happy:
        painter.strokePath(HappyArc::path(frame), strokePen(w, Qt::RoundJoin));
        break;
    case BotEyeKind::sparkle:
        painter.fillPath(SparkleShape::path(frame), ink);
        break;
    case BotEyeKind::heart:
        painter.fillPath(HeartShape::path(frame), ink);
        break;
    case BotEyeKind::swirl:
        painter.strokePath(SwirlShape::path(frame), strokePen(0.8 * w, Qt::MiterJoin));
        break;
    case BotEyeKind::sleepy:
        painter.fillPath(continuousCapsule(frame.translated(0, 0.04 * s)), ink);
        break;
    case BotEyeKind::shut: {
        // The happy arc flipped about its centre, so it opens upward.
        QTransform flip;
        flip.translate(frame.center().x(), frame.center().y());
        flip.scale(1, -1);
        flip.translate(-frame.center().x(), -frame.center().y());
        painter.strokePath(flip.map(HappyArc::path(frame)), strokePen(w, Qt::RoundJoin));
        break;
    }
    }
    painter.restore();
}
