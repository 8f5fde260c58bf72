#include "Quorlith/Graph/OrbitPainterRenderer.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Graph/OrbitRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QColor grey(float level, double alpha) { return QColor::fromRgbF(level, level, level, float(std::clamp(alpha, 0.0, 1.0))); }

}

OrbitPainterRenderer::OrbitPainterRenderer(OrbitEngine& engine) : engine_(engine) {}

void OrbitPainterRenderer::draw(QPainter& painter, const QRectF& bounds, double pixelRatio, double now) {
    painter.fillRect(bounds, adaptiveBackground(engine_.dark));
    engine_.size = bounds.size();
    const int n = engine_.count();
    if (n < 1) return;
    if (capacity_ < n) {
        capacity_ = std::max(256, n);
        positions_.assign(size_t(capacity_) * 2, 0.0f);
    }
    engine_.frame(positions_.data(), capacity_, now);
    if (attrVersion_ != engine_.attrsVersion()) {
        attrVersion_ = engine_.attrsVersion();
        attributes_ = OrbitRenderer::attributes(engine_);
    }
    if (!engine_.index()) return;
    const OrbitUniforms u = OrbitRenderer::uniforms(engine_, pixelRatio);
    const bool litSet = u.c[1] > 0.5f;
    const float onePx = float(1.0 / std::max(pixelRatio, 0.5));
    const QPointF centre = bounds.center();
    // Every node's place on screen, as the shaders compute it.
    const auto place = [&](int i) {
        const float r = attributes_[size_t(4 * i)];
        const QPointF drift = OrbitEngine::driftOffset(quint32(i), r, u.d[2], u.d[3]);
        return QPointF((double(positions_[size_t(2 * i)]) - double(u.a[0])) * double(u.a[2]),
                       (double(positions_[size_t(2 * i + 1)]) - double(u.a[1])) * double(u.a[2])) +
               drift + centre;
    };
    const auto flagsOf = [this](int i) { return int(attributes_[size_t(4 * i + 1)]); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Links: three kinds of stroke (plain, dimmed, lit), each drawn in one call.
    std::vector<QLineF> plain, dimmed, lit;
    const int selected = int(u.c[0]), hover = int(u.d[0]);
    for (const auto& [ua, ub] : engine_.edges()) {
        const int i = int(ua), j = int(ub);
        if (i >= n || j >= n) continue;
        const int fi = flagsOf(i), fj = flagsOf(j);
        if ((fi | fj) & OrbitFlags::hidden) continue;
        const bool litLink = selected >= 0 ? (i == selected || j == selected) : (hover >= 0 && (i == hover || j == hover));
        const QLineF segment(place(i), place(j));
        // Both ends beyond the same edge: nothing of it shows.
        if ((segment.x1() < bounds.left() && segment.x2() < bounds.left()) ||
            (segment.x1() > bounds.right() && segment.x2() > bounds.right()) ||
            (segment.y1() < bounds.top() && segment.y2() < bounds.top()) ||
            (segment.y1() > bounds.bottom() && segment.y2() > bounds.bottom()))
            continue;
        if (litLink) lit.push_back(segment);
        else if (litSet && !((fi & fj) & OrbitFlags::lit)) dimmed.push_back(segment);
        else plain.push_back(segment);
    }
    const float lineGrey = u.line[0];
    const float base = u.b[3];
    const float baseDrawn = std::max(base, onePx);
    const double plainAlpha = double(u.line[3]) * std::min(1.0f, base / baseDrawn);
    // Faint hairlines (a pixel wide or less) are drawn without antialiasing: at their alpha the steps do
    // not show, and on large graphs they are most of the frame's cost.
    const bool hairline = baseDrawn <= onePx * 1.01f;
    painter.setRenderHint(QPainter::Antialiasing, !hairline);
    painter.setPen(QPen(grey(lineGrey, plainAlpha), hairline ? 0.0 : double(baseDrawn), Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(plain.data(), int(plain.size()));
    painter.setPen(QPen(grey(lineGrey, plainAlpha * 0.12), hairline ? 0.0 : double(baseDrawn), Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(dimmed.data(), int(dimmed.size()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(grey(lineGrey, double(u.c[3])), double(std::max(u.d[1], onePx)), Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(lit.data(), int(lit.size()));

    // Nodes over the links.
    const float inkGrey = u.ink[0];
    for (int i = 0; i < n; ++i) {
        const int f = flagsOf(i);
        if (f & OrbitFlags::hidden) continue;
        const double r = std::max(double(u.b[2]), double(attributes_[size_t(4 * i)]) * double(u.a[2]));
        const QPointF p = place(i);
        if (!bounds.adjusted(-r - 5, -r - 5, r + 5, r + 5).contains(p)) continue;
        const double alpha = litSet && !(f & OrbitFlags::lit) ? 0.18 : 1.0;
        float level = inkGrey;
        if (litSet && (f & OrbitFlags::lit)) level = inkGrey + (lineGrey - inkGrey) * 0.35f;
        if (f & OrbitFlags::selected) level = lineGrey;
        const QColor colour = grey(level, alpha);
        if (f & OrbitFlags::bot) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, 2.4));
            painter.drawEllipse(p, r, r);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(p, 0.5 * r, 0.5 * r);
        } else if (r < 1.5 && !(f & OrbitFlags::selected)) {
            // A disc this small covers a few pixels: a square of its area looks the same and costs less.
            const double side = r * 1.77;
            painter.fillRect(QRectF(p.x() - side / 2, p.y() - side / 2, side, side), colour);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(p, r, r);
        }
        if (f & OrbitFlags::selected) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, 1.6));
            painter.drawEllipse(p, r + 3, r + 3);
        }
    }
    painter.restore();
}
