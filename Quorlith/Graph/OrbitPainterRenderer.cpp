#include "Quorlith/Graph/OrbitPainterRenderer.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Graph/OrbitRenderer.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

QColor grey(float level, double alpha) { return QColor::fromRgbF(level, level, level, float(std::clamp(alpha, 0.0, 1.0))); }

// A sprite's radius is kept in quarter device pixels.
constexpr double radiusStep = 0.25;

// The shades a node is drawn in: its ink, lit, or selected.
enum Shade { inkShade = 0, litShade = 1, selectedShade = 2 };

quint32 spriteKey(int shape, int shade, int steps) { return quint32(shape) << 24 | quint32(shade) << 20 | quint32(steps); }

}  // namespace

OrbitPainterRenderer::OrbitPainterRenderer(OrbitEngine& engine) : engine_(engine) {}

const QPixmap& OrbitPainterRenderer::sprite(Shape shape, int shade, int radiusSteps, const QColor& colour, double pixelRatio) {
    const quint32 key = spriteKey(int(shape), shade, radiusSteps);
    if (const auto found = sprites_.constFind(key); found != sprites_.constEnd()) return *found;
    // Drawn in device pixels with a pixel of margin beyond the widest stroke, a bot's ring of 2.4 points.
    const double r = radiusSteps * radiusStep;
    const double outer = r + 1.2 * pixelRatio;
    const int side = int(std::ceil(2 * outer)) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(side / 2.0, side / 2.0);
        switch (shape) {
        case Shape::disc:
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(c, r, r);
            break;
        case Shape::bot:
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(colour, 2.4 * pixelRatio));
            p.drawEllipse(c, r, r);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(c, 0.5 * r, 0.5 * r);
            break;
        }
    }
    return *sprites_.insert(key, QPixmap::fromImage(std::move(image)));
}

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
    if (attrVersion_ != engine_.attrsVersion() || qsizetype(attributes_.size()) < qsizetype(n) * 4) {
        attrVersion_ = engine_.attrsVersion();
        attributes_ = OrbitRenderer::attributes(engine_);
    }
    if (!engine_.index()) return;
    const OrbitUniforms u = OrbitRenderer::uniforms(engine_, pixelRatio);
    const bool litSet = u.c[1] > 0.5f;
    const double ratio = std::max(pixelRatio, 0.5);
    const float onePx = float(1.0 / ratio);
    const QPointF centre = bounds.center();
    const auto flagsOf = [this](int i) { return int(attributes_[size_t(4 * i + 1)]); };
    // Every node's place on screen, as the shaders compute it, once a frame.
    screen_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const float r = attributes_[size_t(4 * i)];
        screen_[size_t(i)] = QPointF((double(positions_[size_t(2 * i)]) - double(u.a[0])) * double(u.a[2]),
                                     (double(positions_[size_t(2 * i + 1)]) - double(u.a[1])) * double(u.a[2])) +
                             OrbitEngine::driftOffset(quint32(i), r, u.d[2], u.d[3]) + centre;
    }
    // A graph needs a few dozen sprites; a long session of zooming starts the sheet afresh.
    if (spriteRatio_ != ratio || spriteDark_ != engine_.dark || sprites_.size() > 512) {
        sprites_.clear();
        spriteRatio_ = ratio;
        spriteDark_ = engine_.dark;
    }
    painter.save();
    // Drawn in device pixels: with the painter's own scale undone, lines and sprites take the raster
    // engine's unscaled paths (a scaled one strokes and blends several times slower).
    painter.scale(1 / ratio, 1 / ratio);
    for (QPointF& p : screen_) p *= ratio;
    const QRectF pixels(bounds.topLeft() * ratio, bounds.size() * ratio);

    // Links: three kinds of stroke (plain, dimmed, lit), each one batch.
    std::vector<QLineF> plain, dimmed, lit;
    const int selected = int(u.c[0]), hover = int(u.d[0]);
    for (const auto& [ua, ub] : engine_.edges()) {
        const int i = int(ua), j = int(ub);
        if (i >= n || j >= n) continue;
        const int fi = flagsOf(i), fj = flagsOf(j);
        if ((fi | fj) & OrbitFlags::hidden) continue;
        const QPointF a = screen_[size_t(i)], b = screen_[size_t(j)];
        // Both ends beyond the same edge: nothing of it shows.
        if ((a.x() < pixels.left() && b.x() < pixels.left()) || (a.x() > pixels.right() && b.x() > pixels.right()) ||
            (a.y() < pixels.top() && b.y() < pixels.top()) || (a.y() > pixels.bottom() && b.y() > pixels.bottom()))
            continue;
        const bool litLink = selected >= 0 ? (i == selected || j == selected) : (hover >= 0 && (i == hover || j == hover));
        if (litLink) lit.emplace_back(a, b);
        else if (litSet && !((fi & fj) & OrbitFlags::lit)) dimmed.emplace_back(a, b);
        else plain.emplace_back(a, b);
    }
    const float lineGrey = u.line[0];
    const float base = u.b[3];
    const float baseDrawn = std::max(base, onePx);
    const double plainAlpha = double(u.line[3]) * std::min(1.0f, base / baseDrawn);
    // Faint lines up to a pixel and a half wide are drawn one pixel wide without antialiasing, their
    // alpha scaled to the width they stand for: at their alpha the steps do not show, and on large
    // graphs they are most of the frame's cost.
    const double widthPx = double(baseDrawn) * ratio;
    const bool hairline = widthPx <= 1.5;
    const double hairAlpha = hairline ? std::min(1.0, widthPx) : 1.0;
    painter.setRenderHint(QPainter::Antialiasing, !hairline);
    painter.setPen(QPen(grey(lineGrey, plainAlpha * hairAlpha), hairline ? 0.0 : widthPx, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(plain.data(), int(plain.size()));
    painter.setPen(QPen(grey(lineGrey, plainAlpha * 0.12 * hairAlpha), hairline ? 0.0 : widthPx, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(dimmed.data(), int(dimmed.size()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(grey(lineGrey, double(u.c[3])), double(std::max(u.d[1], onePx)) * ratio, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(lit.data(), int(lit.size()));

    // Nodes over the links: sprites by shape, shade and size, one call each; the selected node last,
    // over its neighbours, and nodes too large for a sprite as shapes.
    const float inkGrey = u.ink[0];
    const float litGrey = inkGrey + (lineGrey - inkGrey) * 0.35f;
    const auto shadeColour = [&](int shade) { return grey(shade == selectedShade ? lineGrey : shade == litShade ? litGrey : inkGrey, 1.0); };
    for (auto& batch : batches_) batch.clear();
    std::vector<quint32> order;
    std::vector<int> large;
    int selectedNode = -1;
    for (int i = 0; i < n; ++i) {
        const int f = flagsOf(i);
        if (f & OrbitFlags::hidden) continue;
        const double r = std::max(double(u.b[2]), double(attributes_[size_t(4 * i)]) * double(u.a[2]));
        const QPointF p = screen_[size_t(i)];
        const double reach = (r + 5) * ratio;
        if (!pixels.adjusted(-reach, -reach, reach, reach).contains(p)) continue;
        if (f & OrbitFlags::selected) {
            selectedNode = i;
            continue;
        }
        if (r * ratio > largestSprite) {
            large.push_back(i);
            continue;
        }
        const int shade = litSet && (f & OrbitFlags::lit) ? litShade : inkShade;
        const double alpha = litSet && !(f & OrbitFlags::lit) ? 0.18 : 1.0;
        const Shape shape = (f & OrbitFlags::bot) ? Shape::bot : Shape::disc;
        const int steps = std::max(1, int(std::lround(r * ratio / radiusStep)));
        const quint32 key = spriteKey(int(shape), shade, steps);
        auto& batch = batches_[key];
        if (batch.empty()) order.push_back(key);
        const QPixmap& sheet = sprite(shape, shade, steps, shadeColour(shade), ratio);
        batch.push_back(QPainter::PixmapFragment::create(p, QRectF(QPointF(0, 0), QSizeF(sheet.size())), 1, 1, 0, alpha));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const quint32 key : order) {
        const auto& batch = batches_[key];
        painter.drawPixmapFragments(batch.data(), int(batch.size()), sprites_[key]);
    }
    // The rare large nodes, and the selected one, as shapes.
    painter.setRenderHint(QPainter::Antialiasing);
    if (selectedNode >= 0) large.push_back(selectedNode);
    for (const int i : large) {
        const int f = flagsOf(i);
        const double r = std::max(double(u.b[2]), double(attributes_[size_t(4 * i)]) * double(u.a[2])) * ratio;
        const QPointF p = screen_[size_t(i)];
        const double alpha = litSet && !(f & OrbitFlags::lit) ? 0.18 : 1.0;
        const int shade = (f & OrbitFlags::selected) ? selectedShade : litSet && (f & OrbitFlags::lit) ? litShade : inkShade;
        const QColor colour = grey(shade == selectedShade ? lineGrey : shade == litShade ? litGrey : inkGrey, alpha);
        if (f & OrbitFlags::bot) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, 2.4 * ratio));
            painter.drawEllipse(p, r, r);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(p, 0.5 * r, 0.5 * r);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(p, r, r);
        }
        if (f & OrbitFlags::selected) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, 1.6 * ratio));
            painter.drawEllipse(p, r + 3 * ratio, r + 3 * ratio);
        }
    }
    if (batches_.size() > 512) batches_.clear();
    painter.restore();
}
