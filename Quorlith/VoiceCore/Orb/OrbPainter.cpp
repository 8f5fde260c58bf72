#include "Quorlith/VoiceCore/Orb/OrbPainter.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"
#include "Quorlith/VoiceCore/Orb/TubePainter.h"

#include <QConicalGradient>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace voice {

namespace {

struct LitPath {
    QPainterPath path;
    QPolygonF points;
    bool closed = false;
    double opacity = 1;
    double width = 1;
};

LitPath litPath(const Stroke& stroke) {
    LitPath lit;
    lit.width = stroke.w;
    lit.closed = stroke.closed;
    if (!stroke.a.empty()) {
        double sum = 0;
        for (double a : stroke.a) sum += a;
        lit.opacity = sum / double(stroke.a.size());
    }
    const int n = stroke.count();
    if (n == 0) return lit;
    lit.points.reserve(n);
    for (int i = 0; i < n; ++i) lit.points.append(QPointF(stroke.pts[size_t(2 * i)], stroke.pts[size_t(2 * i + 1)]));
    lit.path.addPolygon(lit.points);
    if (stroke.closed) lit.path.closeSubpath();
    return lit;
}

// A closed line of `width` as the band between its two offset outlines, filled even-odd. Qt strokes a
// wide, finely sampled polyline as hundreds of overlapping quads and joins that every scanline must
// cross; the band is two outlines, a few edges a scanline. Its joins are mitred, which the orb's
// gently curving lines never show.
QPainterPath ribbon(const LitPath& line, double width) {
    const QPolygonF& p = line.points;
    const qsizetype n = p.size();
    QPolygonF outer(n), inner(n);
    const double half = width / 2;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF d = p[(i + 1) % n] - p[(i + n - 1) % n];
        const double length = std::hypot(d.x(), d.y());
        const QPointF normal = length > 1e-9 ? QPointF(-d.y() / length, d.x() / length) * half : QPointF();
        outer[i] = p[i] + normal;
        inner[i] = p[i] - normal;
    }
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addPolygon(outer);
    band.closeSubpath();
    band.addPolygon(inner);
    band.closeSubpath();
    return band;
}

// Draws `line` `width` wide in `brush`: a closed line as its band, an open one stroked with round caps.
void drawLine(QPainter& painter, const LitPath& line, double width, const QBrush& brush) {
    if (line.path.isEmpty()) return;
    if (line.closed && line.points.size() >= 3) {
        painter.fillPath(ribbon(line, width), brush);
        return;
    }
    painter.strokePath(line.path, QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QColor white(double opacity) {
    QColor colour(Qt::white);
    colour.setAlphaF(float(clamp01(opacity)));
    return colour;
}

// The sweep as Qt draws it. The light's sweep starts at `angle` radians (0 to the right) and runs
// clockwise on the screen (y down); Qt's conical gradient starts at degrees counted anticlockwise and
// runs anticlockwise, so the start is negated and each stop sits at 1 - offset.
QConicalGradient sweep(const FrameLight& light, const std::vector<FrameLight::Stop>& stops) {
    QConicalGradient gradient(QPointF(light.cx, light.cy), -light.angle * 180 / M_PI);
    QGradientStops qtStops;
    qtStops.reserve(qsizetype(stops.size()));
    for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop)
        qtStops.append({1 - stop->offset, toColor({stop->r, stop->g, stop->b})});
    gradient.setStops(qtStops);
    return gradient;
}

// A transparent layer of `scale` times the canvas's pixels. Its painter maps orb points onto it (Qt
// does not scale a painter by a device pixel ratio below 1, so the layer keeps ratio 1 and the painter
// is scaled by hand).
struct Layer {
    Layer(const QImage& canvas, double scale)
        : image(std::max(1, int(std::ceil(canvas.width() * scale))), std::max(1, int(std::ceil(canvas.height() * scale))),
                QImage::Format_ARGB32_Premultiplied),
          points(canvas.deviceIndependentSize()) {
        image.fill(Qt::transparent);
        painter.begin(&image);
        painter.scale(canvas.devicePixelRatio() * scale, canvas.devicePixelRatio() * scale);
    }
    // Marks stroked in white take the sweep's colour per pixel in one fill, where stroking every path
    // with the gradient would work out the sweep once per mark.
    void colourBy(const QConicalGradient& gradient) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(QPointF(0, 0), points), gradient);
        painter.end();
    }
    QImage image;
    QSizeF points;
    QPainter painter;
};

void paintLight(const std::vector<Stroke>& strokes, const FrameLight& light, bool dark, const std::optional<Glow>& glow,
                QPainter& painter, const QImage& canvas) {
    const QConicalGradient shading = sweep(light, lightStops(light.stops, dark, glow));
    std::vector<LitPath> paths;
    paths.reserve(strokes.size());
    for (const Stroke& stroke : strokes) paths.push_back(litPath(stroke));
    const double n = std::max<double>(1, double(paths.size()));
    const auto blend = dark ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver;

    // The halo: wide faint passes and the glints, drawn at half resolution and blurred.
    {
        Layer halo(canvas, 0.5);
        QPainter& hp = halo.painter;
        hp.setCompositionMode(blend);
        const double base = light.halo * light.intensity * (dark ? 1 : 0.2) / n;
        static constexpr std::array<std::array<double, 2>, 4> haloPasses{{{0.7, 0.045}, {0.42, 0.075}, {0.24, 0.11}, {0.12, 0.16}}};
        static constexpr std::array<std::array<double, 2>, 3> glintPasses{{{16, 0.05}, {8, 0.11}, {4, 0.2}}};
        // Wide faint lines under a blur: their joins and edges never show, so they go without smoothing.
        for (const auto& pass : haloPasses)
            for (const LitPath& p : paths) drawLine(hp, p, pass[0] * light.r, white(pass[1] * base));
        const double kf = (dark ? 1 : 0.6) * light.intensity;
        for (const auto& pass : glintPasses)
            for (const LitPath& p : paths) drawLine(hp, p, p.width * pass[0], white(p.opacity * pass[1] * kf));
        halo.colourBy(shading);
        // The blur's radius of 1.5 points, in the layer's pixels.
        blurImage(halo.image, 1.5 * canvas.devicePixelRatio() * 0.5);
        painter.save();
        painter.setCompositionMode(blend);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), canvas.deviceIndependentSize()), halo.image);
        painter.restore();
    }

    painter.save();
    painter.setCompositionMode(blend);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour fringe: two scaled copies in plain colours, on dark only.
    if (dark && light.fringe > 0) {
        const struct {
            double scale;
            RGB colour;
            double factor;
        } fringes[] = {{1 + light.fringe, {120, 232, 214}, 0.16}, {1 - light.fringe, {64, 72, 255}, 0.22}};
        for (const auto& fringe : fringes) {
            painter.save();
            painter.translate(light.cx, light.cy);
            painter.scale(fringe.scale, fringe.scale);
            painter.translate(-light.cx, -light.cy);
            for (const LitPath& p : paths)
                drawLine(painter, p, p.width * 1.4 / fringe.scale,
                         toColor(fringe.colour, clamp01(p.opacity * fringe.factor * light.intensity)));
            painter.restore();
        }
    }
    painter.restore();

    // The main strokes in the sweep's colours.
    {
        Layer main(canvas, 1);
        QPainter& mp = main.painter;
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setCompositionMode(blend);
        const double ki = 0.25 * light.intensity + 0.75;
        for (const LitPath& p : paths) drawLine(mp, p, p.width, white(p.opacity * 0.7 * ki));
        main.colourBy(shading);
        painter.save();
        painter.setCompositionMode(blend);
        painter.drawImage(QRectF(QPointF(0, 0), canvas.deviceIndependentSize()), main.image);
        painter.restore();
    }

    // Specular glints, on dark only.
    if (dark) {
        painter.save();
        painter.setCompositionMode(blend);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const FrameLight::Glint& glint : light.glints) {
            QRadialGradient shine(QPointF(glint.x, glint.y), std::max(glint.r, 1e-6));
            shine.setColorAt(0, QColor(255, 255, 255, 255));
            shine.setColorAt(0.35, QColor::fromRgbF(1, 1, 1, 0.45f));
            shine.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
            // The gradient is clear beyond its radius: nothing outside its square needs drawing.
            painter.setClipRect(QRectF(glint.x - glint.r, glint.y - glint.r, 2 * glint.r, 2 * glint.r));
            for (const LitPath& p : paths) {
                painter.setOpacity(clamp01(p.opacity * glint.a));
                drawLine(painter, p, p.width * 2.2, QBrush(shine));
            }
        }
        painter.restore();
    }
}

uint qHashKey(const InkKey& key) { return uint(key.q) * 73856093u ^ uint(key.white) * 19349663u ^ uint(key.width) * 83492791u ^ uint(key.ci); }

// Keys in first-appearance order with their paths; a handful of keys per frame, so a linear probe of
// a small table beats hashing.
struct Batches {
    std::vector<InkBatch> list;
    QHash<uint, std::vector<int>> index;
    InkBatch& at(const InkKey& key) {
        std::vector<int>& entries = index[qHashKey(key)];
        for (int slot : entries)
            if (list[size_t(slot)].key == key) return list[size_t(slot)];
        entries.push_back(int(list.size()));
        list.push_back({key, {}});
        return list.back();
    }
};

}  // namespace

std::vector<InkBatch> strokeBatches(const std::vector<Stroke>& strokes, const ColorRamp* ramp) {
    Batches batches;
    for (const Stroke& stroke : strokes) {
        const int P = stroke.count();
        if (P < 2) continue;
        const int wq = int(roundAway(stroke.white * 20));
        const int wd = int(roundAway(stroke.w * 20));
        const int m = stroke.closed ? P : P - 1;
        bool restart = true;
        std::optional<InkKey> previous;
        for (int k = 0; k < m; ++k) {
            const int k2 = (k + 1) % P;
            auto a = [&](int i) { return size_t(i) < stroke.a.size() ? stroke.a[size_t(i)] : 1.0; };
            const double o = (a(k) + a(k2)) / 2;
            const int q = o < 0 ? 0 : int(roundAway(std::min(o, 1.0) * 24));
            if (q == 0) {
                restart = true;
                continue;
            }
            const double x0 = stroke.pts[size_t(2 * k)], y0 = stroke.pts[size_t(2 * k + 1)];
            const double x1 = stroke.pts[size_t(2 * k2)], y1 = stroke.pts[size_t(2 * k2 + 1)];
            const int ci = ramp ? ramp->index((x0 + x1) / 2, (y0 + y1) / 2) : 0;
            const InkKey key{q, wq, wd, ci};
            InkBatch& batch = batches.at(key);
            if (restart || !previous || !(*previous == key)) batch.path.moveTo(x0, y0);
            batch.path.lineTo(x1, y1);
            restart = false;
            previous = key;
        }
    }
    return std::move(batches.list);
}

std::vector<InkBatch> dotBatches(const std::vector<Dot>& dots, const ColorRamp* ramp, bool square) {
    Batches batches;
    for (const Dot& dot : dots) {
        const int ci = ramp ? ramp->index(dot.x, dot.y) : 0;
        const InkKey key{int(roundAway(clamp01(dot.a) * 32)), int(roundAway(clamp01(dot.white) * 48)), 0, ci};
        const QRectF box(dot.x - dot.r, dot.y - dot.r, 2 * dot.r, 2 * dot.r);
        InkBatch& batch = batches.at(key);
        if (square)
            batch.path.addRect(box);
        else
            batch.path.addEllipse(box);
    }
    return std::move(batches.list);
}

void paintBody(const OrbFrame& frame, const PaintStyle& style, QImage& canvas) {
    QPainter painter(&canvas);
    if (frame.light) {
        paintLight(frame.strokes, *frame.light, style.dark, style.glow, painter, canvas);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (frame.tube) {
        paintTubes(frame.strokes, *frame.tube, style.dark, style.glow, painter);
        return;
    }
    std::optional<ColorRamp> ramp;
    if (style.colors && style.colors->saturation > 0) ramp.emplace(*style.colors);
    const ColorRamp* rampPointer = ramp ? &*ramp : nullptr;
    for (const InkBatch& batch : strokeBatches(frame.strokes, rampPointer)) {
        const RGB c = inkColor(clamp01(batch.key.white / 20.0), batch.key.ci, style.dark, rampPointer);
        painter.strokePath(batch.path, QPen(toColor(c, clamp01(batch.key.q / 24.0)), batch.key.width / 20.0, Qt::SolidLine,
                                            Qt::RoundCap, Qt::RoundJoin));
    }
    painter.setPen(Qt::NoPen);
    for (InkBatch& batch : dotBatches(frame.dots, rampPointer, frame.square)) {
        const RGB c = inkColor(batch.key.white / 48.0, batch.key.ci, style.dark, rampPointer);
        batch.path.setFillRule(Qt::WindingFill);
        painter.fillPath(batch.path, toColor(c, clamp01(batch.key.q * 0.03125)));
    }
}

void paintOrb(const OrbFrame& frame, const PaintStyle& style, QImage& canvas) {
    paintBody(frame, style, canvas);
    if (frame.contact && frame.contact->lens) refract(canvas, *frame.contact->lens, frame.contact->side, frame.contact->x);
}

void refract(QImage& canvas, const OrbLens& lens, double side, double x) {
    const double dpr = canvas.devicePixelRatio();
    const double zone = std::max(lens.zone, 1.0) * dpr;
    const double contact = x * dpr, cy = lens.cy * dpr;
    const double gap = lens.gap * dpr, split = lens.split * dpr, blur = lens.blur * dpr;
    const int w = canvas.width(), h = canvas.height();
    // The band from the contact line inward by the zone; nothing else moves.
    const int x0 = std::clamp(int(std::floor(side > 0 ? contact - zone : contact)), 0, w);
    const int x1 = std::clamp(int(std::ceil(side > 0 ? contact : contact + zone)), 0, w);
    if (x0 >= x1) return;
    const QImage source = canvas.copy();
    auto sample = [&](double sx, double sy) -> QRgb {
        const int ix = std::clamp(int(std::lround(sx)), 0, w - 1), iy = std::clamp(int(std::lround(sy)), 0, h - 1);
        return reinterpret_cast<const QRgb*>(source.constScanLine(iy))[ix];
    };
    for (int py = 0; py < h; ++py) {
        auto* row = reinterpret_cast<QRgb*>(canvas.scanLine(py));
        for (int px = x0; px < x1; ++px) {
            const double d = side * (contact - px);  // distance inward from the contact line
            if (d < 0 || d >= zone) continue;
            const double s = 1 - d / zone;  // 1 at the wall, 0 at the zone's inner edge
            // Pixels near the wall show what lies further in, magnified toward the lens's centre line,
            // the colour channels drawn apart and softened as the wall nears.
            const double sx = px - side * (gap * s + lens.flare * zone * 0.25 * s * s);
            const double sy = cy + (py - cy) * (1 - 0.2 * lens.flare * s);
            const double spread = split * s, soft = blur * s * 0.5;
            int r = 0, g = 0, b = 0, a = 0;
            for (int tap = -1; tap <= 1; ++tap) {
                const double bx = sx + tap * soft;
                const QRgb red = sample(bx, sy - spread), mid = sample(bx, sy), blue = sample(bx, sy + spread);
                r += qRed(red);
                g += qGreen(mid);
                b += qBlue(blue);
                a += std::max({qAlpha(red), qAlpha(mid), qAlpha(blue)});
            }
            a /= 3;
            row[px] = qRgba(std::min(r / 3, a), std::min(g / 3, a), std::min(b / 3, a), a);
        }
    }
}

void blurImage(QImage& image, double sigma) {
    if (sigma <= 0.01 || image.isNull()) return;
    const int radius = std::max(1, int(std::ceil(2.5 * sigma)));
    std::vector<int> kernel(static_cast<size_t>(2 * radius + 1));
    double total = 0;
    std::vector<double> weights(kernel.size());
    for (int i = -radius; i <= radius; ++i) total += weights[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (size_t i = 0; i < kernel.size(); ++i) kernel[i] = int(std::lround(weights[i] / total * 4096));
    const int w = image.width(), h = image.height();
    std::vector<QRgb> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](int count, int length, auto get, auto put) {
        for (int c = 0; c < count; ++c) {
            for (int i = 0; i < length; ++i) line[size_t(i)] = get(c, i);
            for (int i = 0; i < length; ++i) {
                int r = 0, g = 0, b = 0, a = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const QRgb p = line[size_t(std::clamp(i + k, 0, length - 1))];
                    const int wk = kernel[size_t(k + radius)];
                    r += qRed(p) * wk;
                    g += qGreen(p) * wk;
                    b += qBlue(p) * wk;
                    a += qAlpha(p) * wk;
                }
                put(c, i, qRgba(std::min(r >> 12, 255), std::min(g >> 12, 255), std::min(b >> 12, 255), std::min(a >> 12, 255)));
            }
        }
    };
    pass(
        h, w, [&](int y, int x) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; },
        [&](int y, int x, QRgb v) { reinterpret_cast<QRgb*>(image.scanLine(y))[x] = v; });
    pass(
        w, h, [&](int x, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; },
        [&](int x, int y, QRgb v) { reinterpret_cast<QRgb*>(image.scanLine(y))[x] = v; });
}

void desaturate(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            // Rec. 709 luma of the premultiplied colour stays within the alpha.
            const int grey = (qRed(p) * 54 + qGreen(p) * 183 + qBlue(p) * 19) >> 8;
            row[x] = qRgba(grey, grey, grey, qAlpha(p));
        }
    }
}

}  // namespace voice
