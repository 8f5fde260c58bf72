#include "Quorlith/Graph/OrbitPainterRenderer.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Graph/OrbitRenderer.h"

#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

QColor grey(float level, double alpha) { return QColor::fromRgbF(level, level, level, float(std::clamp(alpha, 0.0, 1.0))); }

// A sprite's radius is kept in quarter device pixels.
constexpr double radiusStep = 0.25;

// The shades a node is drawn in: its ink, lit, or selected.
enum Shade { inkShade = 0, litShade = 1, selectedShade = 2 };

quint32 spriteKey(int shape, int shade, int steps) { return quint32(shape) << 24 | quint32(shade) << 20 | quint32(steps); }

// One-pixel lines written straight into the image being painted, pixel for pixel what the raster
// engine's cosmetic stroker draws for `drawLines` with a flat-capped pen of width 0 and no
// antialiasing: the same 26.6 fixed-point steps, clipping, end rules and source-over blend. The engine
// hands each line's pixels to its blending as single-pixel spans and spreads batches of them over the
// thread pool, which on a graph's long, faint lines costs more than the pixels themselves.
namespace Hairlines {

// The image under a painter, when nothing between the painter and its pixels changes them: a raster
// image of 32-bit pixels, no clip, full opacity, source-over, and a transform without rotation.
struct Target {
    quint32* pixels = nullptr;
    qsizetype stride = 0;  // pixels a row
    int width = 0, height = 0;
    QTransform transform;
};

std::optional<Target> target(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = painter.device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image) return std::nullopt;
    if (engine->paintDevice() != device || painter.hasClipping() || !engine->systemClip().isEmpty()) return std::nullopt;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale) return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) return std::nullopt;
    // A shared image would be copied by bits(), away from the buffer the engine paints.
    if (!image->isDetached() || image->isNull()) return std::nullopt;
    return Target{reinterpret_cast<quint32*>(image->bits()), image->bytesPerLine() / 4, image->width(), image->height(), transform};
}

// Each channel of x times a / 255, rounded as the raster engine's blending rounds it.
inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

enum Direction { none = 0, down = 1, up = 2, rightwards = 4, leftwards = 8, vertical = 3, horizontal = 12 };
enum Cap { capBegin = 1, capEnd = 2 };

inline int fixedDiv(int x, int y) {
    if (std::abs(x) > 0x7fff) return int(qint64(x) * (1 << 16) / y);
    return x * (1 << 16) / y;
}

// The line cut to the rectangle, in floating point so far-off ends do not overflow the fixed point;
// true when nothing of it is left.
bool clip(double& x1, double& y1, double& x2, double& y2, double xmin, double xmax, double ymin, double ymax) {
    if (x1 < xmin) {
        if (x2 <= xmin) return true;
        y1 += (y2 - y1) / (x2 - x1) * (xmin - x1);
        x1 = xmin;
    } else if (x1 > xmax) {
        if (x2 >= xmax) return true;
        y1 += (y2 - y1) / (x2 - x1) * (xmax - x1);
        x1 = xmax;
    }
    if (x2 < xmin) {
        y2 += (y2 - y1) / (x2 - x1) * (xmin - x2);
        x2 = xmin;
    } else if (x2 > xmax) {
        y2 += (y2 - y1) / (x2 - x1) * (xmax - x2);
        x2 = xmax;
    }
    if (y1 < ymin) {
        if (y2 <= ymin) return true;
        x1 += (x2 - x1) / (y2 - y1) * (ymin - y1);
        y1 = ymin;
    } else if (y1 > ymax) {
        if (y2 >= ymax) return true;
        x1 += (x2 - x1) / (y2 - y1) * (ymax - y1);
        y1 = ymax;
    }
    if (y2 < ymin) {
        x2 += (x2 - x1) / (y2 - y1) * (ymin - y2);
        y2 = ymin;
    } else if (y2 > ymax) {
        x2 += (x2 - x1) / (y2 - y1) * (ymax - y2);
        y2 = ymax;
    }
    return false;
}

// One line's pixels: `count` steps along its major axis from `major`, the other coordinate in 16.16
// fixed point from `minor` by `step` each pixel; rows `top` to `bottom` hold them.
struct Run {
    int major = 0, count = 0, minor = 0, step = 0;
    bool steep = false;
    int top = 0, bottom = 0;
    // The pixel of step k: row and column.
    [[nodiscard]] int minorAt(int k) const { return int((qint64(minor) + qint64(k) * step) >> 16); }
};

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
qint64 ceilDiv(qint64 a, qint64 b) { return -floorDiv(-a, b); }

// The lines as one `drawLines` call draws them, in order: a line that turns back against the one
// drawn before gains half a pixel at that end, as the stroker's joins do.
void runsOf(const Target& t, const std::vector<QLineF>& lines, std::vector<Run>& runs) {
    const double xmin = -1, xmax = t.width + 1, ymin = -1, ymax = t.height + 1;
    int lastDir = none;
    for (const QLineF& line : lines) {
        const QPointF s = t.transform.map(line.p1()), e = t.transform.map(line.p2());
        if (!std::isfinite(s.x() + s.y() + e.x() + e.y())) continue;
        if (s == e) {
            // A point: one pixel, at the nearest (none off the image).
            if (s.x() > xmin && s.x() < xmax && s.y() > ymin && s.y() < ymax) {
                const int x = qRound(s.x()), y = qRound(s.y());
                runs.push_back(Run{y, 1, x * 65536, 0, true, y, y});
            }
            continue;
        }
        double rx1 = s.x(), ry1 = s.y(), rx2 = e.x(), ry2 = e.y();
        if (clip(rx1, ry1, rx2, ry2, xmin, xmax, ymin, ymax)) continue;
        int x1 = int(rx1 * 64.), y1 = int(ry1 * 64.), x2 = int(rx2 * 64.), y2 = int(ry2 * 64.);
        const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        const bool steep = dx < dy;
        if (!steep && dx == 0) continue;
        // Along the major axis a to b, the other axis p to q, in 26.6.
        int a = steep ? y1 : x1, b = steep ? y2 : x2, p = steep ? x1 : y1, q = steep ? x2 : y2;
        int dir = steep ? down : rightwards;
        bool swapped = false;
        if (a > b) {
            swapped = true;
            std::swap(a, b);
            std::swap(p, q);
            dir = steep ? up : leftwards;
        }
        const int inc = fixedDiv(q - p, b - a);
        int minor = p * (1 << 10);
        int caps = 0;
        if ((lastDir ^ (steep ? vertical : horizontal)) == dir) caps |= swapped ? capEnd : capBegin;
        if (caps & capBegin) {
            a -= 32;
            minor -= inc >> 1;
        }
        if (caps & capEnd) b += 32;
        const int first = (a + 32) >> 6, last = (b + 32) >> 6;
        const int round = inc > 0 ? 32 : 0;
        if (first == last) continue;
        minor += ((first * (1 << 6)) + round - a) * inc >> 6;
        lastDir = dir;
        Run run{first, last - first, minor, inc, steep, 0, 0};
        if (steep) {
            run.top = first;
            run.bottom = last - 1;
        } else {
            run.top = std::min(run.minorAt(0), run.minorAt(run.count - 1));
            run.bottom = std::max(run.minorAt(0), run.minorAt(run.count - 1));
        }
        runs.push_back(run);
    }
}

// The batches of lines, each in its colour over the ones before, blended a band of rows at a time,
// over the paper when one is given (the whole image filled first, as a fill of the view would).
// A band is filled and drawn while it sits in this core's cache: the raster engine fills large areas
// on its thread pool, which leaves the rows in other cores' caches, and a graph's lines cross the whole
// image in every direction, so taken one after another nearly every pixel would be a miss. Within a
// batch every pixel meets the same blend, so the order of its lines does not change the result; a
// band takes the batches in their order.
struct Batch {
    const std::vector<QLineF>& lines;
    QColor colour;
};
void draw(const Target& t, const QColor* paper, std::initializer_list<Batch> batches) {
    std::vector<std::vector<Run>> runs;
    std::vector<std::pair<quint32, quint32>> colours;  // premultiplied colour, 255 less its alpha
    int top = INT_MAX, bottom = INT_MIN;
    for (const Batch& batch : batches) {
        runsOf(t, batch.lines, runs.emplace_back());
        const quint32 argb = batch.colour.rgba64().premultiplied().toArgb32();
        colours.emplace_back(argb, 255u - (argb >> 24));
        for (const Run& run : runs.back()) {
            top = std::min(top, run.top);
            bottom = std::max(bottom, run.bottom);
        }
    }
    top = paper ? 0 : std::max(top, 0);
    bottom = paper ? t.height - 1 : std::min(bottom, t.height - 1);
    const quint32 paperPixel = paper ? paper->rgba64().premultiplied().toArgb32() : 0;
    // Bands of about 256 KB.
    const int bandRows = std::max(4, int(262144 / std::max<qsizetype>(1, t.stride * 4)));
    for (int b0 = top; b0 <= bottom; b0 += bandRows) {
        const int b1 = std::min(b0 + bandRows, bottom + 1);  // rows b0 to b1 - 1
        if (paper)
            for (int y = b0; y < b1; ++y) std::fill_n(t.pixels + y * t.stride, t.width, paperPixel);
        for (size_t k = 0; k < runs.size(); ++k) {
            const auto [argb, inverse] = colours[k];
            for (const Run& run : runs[k]) {
                if (run.bottom < b0 || run.top >= b1) continue;
                // The steps whose row lies in the band.
                qint64 from = 0, to = run.count;  // to: exclusive
                if (run.steep) {
                    from = std::max<qint64>(0, b0 - run.major);
                    to = std::min<qint64>(run.count, b1 - run.major);
                } else if (run.step > 0) {
                    from = std::max<qint64>(0, ceilDiv(qint64(b0) * 65536 - run.minor, run.step));
                    to = std::min<qint64>(run.count, ceilDiv(qint64(b1) * 65536 - run.minor, run.step));
                } else if (run.step < 0) {
                    from = std::max<qint64>(0, floorDiv(qint64(run.minor) - qint64(b1) * 65536, -qint64(run.step)) + 1);
                    to = std::min<qint64>(run.count, floorDiv(qint64(run.minor) - qint64(b0) * 65536, -qint64(run.step)) + 1);
                }
                qint64 minor = qint64(run.minor) + from * run.step;
                for (qint64 i = from; i < to; ++i, minor += run.step) {
                    const int major = run.major + int(i), across = int(minor >> 16);
                    const int x = run.steep ? across : major, y = run.steep ? major : across;
                    if (x < 0 || x >= t.width || y < 0 || y >= t.height) continue;
                    quint32& d = t.pixels[y * t.stride + x];
                    d = argb + byteMul(d, inverse);
                }
            }
        }
    }
}

}  // namespace Hairlines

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
    // The paper: filled here, or where the image can be written directly, with the links, band by band.
    const QColor paper = adaptiveBackground(engine_.dark);
    std::optional<Hairlines::Target> direct = Hairlines::target(painter);
    const bool fused = direct && paper.alpha() == 255 &&
                       painter.deviceTransform().mapRect(bounds).contains(QRectF(0, 0, direct->width, direct->height));
    if (!fused) painter.fillRect(bounds, paper);
    const auto fillPaper = [&] {
        if (fused) Hairlines::draw(*direct, &paper, {});
    };
    engine_.size = bounds.size();
    const int n = engine_.count();
    if (n < 1) return fillPaper();
    if (capacity_ < n) {
        capacity_ = std::max(256, n);
        positions_.assign(size_t(capacity_) * 2, 0.0f);
    }
    engine_.frame(positions_.data(), capacity_, now);
    if (attrVersion_ != engine_.attrsVersion() || qsizetype(attributes_.size()) < qsizetype(n) * 4) {
        attrVersion_ = engine_.attrsVersion();
        attributes_ = OrbitRenderer::attributes(engine_);
    }
    if (!engine_.index()) return fillPaper();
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
    if (direct) direct->transform = painter.deviceTransform();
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
    const QColor plainColour = grey(lineGrey, plainAlpha * hairAlpha), dimmedColour = grey(lineGrey, plainAlpha * 0.12 * hairAlpha);
    if (direct && hairline) {
        Hairlines::draw(*direct, fused ? &paper : nullptr, {{plain, plainColour}, {dimmed, dimmedColour}});
    } else {
        fillPaper();
        painter.setRenderHint(QPainter::Antialiasing, !hairline);
        painter.setPen(QPen(plainColour, hairline ? 0.0 : widthPx, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(plain.data(), int(plain.size()));
        painter.setPen(QPen(dimmedColour, hairline ? 0.0 : widthPx, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(dimmed.data(), int(dimmed.size()));
    }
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
