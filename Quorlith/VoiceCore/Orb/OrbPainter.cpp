#include "Quorlith/VoiceCore/Orb/OrbPainter.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"
#include "Quorlith/VoiceCore/Orb/TubePainter.h"

#include <QConicalGradient>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The light's sweep: a colour for each angle around its centre. It starts at `angle` radians (0 to the
// right) and runs clockwise on the screen (y down), the stops' colours interpolated over a table of
// 1024 as a conical gradient's are.
struct Sweep {
    Sweep(const FrameLight& light, const std::vector<FrameLight::Stop>& stops) : cx(light.cx), cy(light.cy) {
        const double turn = std::fmod(light.angle / (2 * M_PI), 1.0);
        shift = quint32(std::lround((turn < 0 ? turn + 1 : turn) * 65536)) & 0xFFFF;
        // Position p of the table is the sweep's offset 1 - p (the sweep runs the other way round).
        std::vector<FrameLight::Stop> sorted(stops);
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
        for (int k = 0; k < size; ++k) {
            const double at = 1 - (k + 0.5) / size;
            RGB c{0, 0, 0};
            if (!sorted.empty()) {
                auto upper = std::lower_bound(sorted.begin(), sorted.end(), at, [](const auto& stop, double v) { return stop.offset < v; });
                if (upper == sorted.begin()) c = {upper->r, upper->g, upper->b};
                else if (upper == sorted.end()) c = {sorted.back().r, sorted.back().g, sorted.back().b};
                else {
                    const auto lower = upper - 1;
                    const double span = upper->offset - lower->offset;
                    const double f = span > 1e-12 ? (at - lower->offset) / span : 0;
                    c = {lower->r + (upper->r - lower->r) * f, lower->g + (upper->g - lower->g) * f, lower->b + (upper->b - lower->b) * f};
                }
            }
            const auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            table[size_t(k)] = qRgb(channel(c.r), channel(c.g), channel(c.b));
        }
    }
    static constexpr int size = 1024;
    double cx, cy;
    quint32 shift = 0;  // the start's turn, in 65536ths
    std::array<QRgb, size> table{};
};

// Each pixel's turn around the sweep's centre (65536ths, clockwise from the right), for a layer of a
// given geometry. A frame only turns the sweep, so the arctangents are worked out once per geometry;
// the painting thread keeps the last few.
const std::vector<quint16>& turns(int width, int height, double perPoint, double offset, double cx, double cy) {
    struct Entry {
        int width, height;
        double perPoint, offset, cx, cy;
        std::vector<quint16> turns;
    };
    thread_local std::vector<Entry> kept;
    for (const Entry& e : kept)
        if (e.width == width && e.height == height && e.perPoint == perPoint && e.offset == offset && e.cx == cx && e.cy == cy)
            return e.turns;
    if (kept.size() >= 6) kept.erase(kept.begin());
    Entry made{width, height, perPoint, offset, cx, cy, std::vector<quint16>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The pixel's centre in orb points, as a gradient samples it.
            const double px = (x + 0.5) / perPoint - offset, py = (y + 0.5) / perPoint;
            double t = 1 - std::atan2(py - cy, px - cx) / (2 * M_PI);
            t -= std::floor(t);
            made.turns[size_t(y) * size_t(width) + size_t(x)] = quint16(quint32(std::lround(t * 65536)) & 0xFFFF);
        }
    kept.push_back(std::move(made));
    return kept.back().turns;
}

// A transparent layer of `scale` times the canvas's pixels. Its painter maps orb points onto it (Qt
// does not scale a painter by a device pixel ratio below 1, so the layer keeps ratio 1 and the painter
// is scaled by hand), the orb's square `offset` points from its left edge.
struct Layer {
    Layer(const QImage& canvas, double scale, double offset)
        : image(std::max(1, int(std::ceil(canvas.width() * scale))), std::max(1, int(std::ceil(canvas.height() * scale))),
                QImage::Format_ARGB32_Premultiplied),
          points(QPointF(-offset, 0), canvas.deviceIndependentSize()), perPoint(canvas.devicePixelRatio() * scale), left(offset) {
        image.fill(Qt::transparent);
        painter.begin(&image);
        painter.scale(canvas.devicePixelRatio() * scale, canvas.devicePixelRatio() * scale);
        painter.translate(offset, 0);
    }
    // Marks stroked in white take the sweep's colour per pixel in one pass over the layer, where
    // stroking every path with a gradient would work out the sweep once per mark: each pixel becomes
    // the sweep's colour at its angle times its coverage.
    void colourBy(const Sweep& sweep) {
        if (painter.isActive()) painter.end();
        const int w = image.width(), h = image.height();
        const std::vector<quint16>& turn = turns(w, h, perPoint, left, sweep.cx, sweep.cy);
        const QRgb* const table = sweep.table.data();
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const quint16* const t = turn.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const uint a = qAlpha(row[x]);
                if (a == 0) continue;
                const uint index = (((t[x] + sweep.shift) & 0xFFFF) * uint(Sweep::size - 1) + 32768) >> 16;
                const QRgb c = table[index];
                // The colour times the coverage, rounded as the raster engine's byte product.
                const auto mul = [a](uint v) {
                    const uint p = v * a + 128;
                    return (p + (p >> 8)) >> 8;
                };
                row[x] = qRgba(int(mul(qRed(c))), int(mul(qGreen(c))), int(mul(qBlue(c))), int(a));
            }
        }
    }
    QImage image;
    QRectF points;  // the whole layer in orb points
    double perPoint;  // layer pixels a point
    double left;      // the orb's square from the layer's left edge, in points
    QPainter painter;
};

// Pixels of a layer combined into the canvas's: added (the dark look's Plus) or laid over.
inline QRgb combine(QRgb d, QRgb c, bool plus) {
    if (plus)
        return qRgba(std::min(255, qRed(d) + qRed(c)), std::min(255, qGreen(d) + qGreen(c)), std::min(255, qBlue(d) + qBlue(c)),
                     std::min(255, qAlpha(d) + qAlpha(c)));
    const uint keep = 255 - uint(qAlpha(c));
    const auto mul = [keep](uint v) {
        const uint t = v * keep + 128;
        return int((t + (t >> 8)) >> 8);
    };
    return qRgba(qRed(c) + mul(uint(qRed(d))), qGreen(c) + mul(uint(qGreen(d))), qBlue(c) + mul(uint(qBlue(d))),
                 qAlpha(c) + mul(uint(qAlpha(d))));
}

// One colour combined into a run of pixels, four at a time where the processor has the vectors.
void combineRun(QRgb* pixels, int count, QRgb colour, bool plus) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(int(colour));
    if (plus) {
        for (; x + 4 <= count; x += 4) {
            auto* at = reinterpret_cast<__m128i*>(pixels + x);
            _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), c));
        }
    } else {
        // d * (255 - a) / 255 per channel, rounded as the byte product, in 16-bit lanes.
        const __m128i keep = _mm_set1_epi16(short(255 - qAlpha(colour))), half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
        const auto scale = [&](__m128i v) {
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, keep), half);
            return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        };
        for (; x + 4 <= count; x += 4) {
            auto* at = reinterpret_cast<__m128i*>(pixels + x);
            const __m128i d = _mm_loadu_si128(at);
            const __m128i kept = _mm_packus_epi16(scale(_mm_unpacklo_epi8(d, zero)), scale(_mm_unpackhi_epi8(d, zero)));
            _mm_storeu_si128(at, _mm_add_epi8(kept, c));
        }
    }
#endif
    for (; x < count; ++x) pixels[x] = combine(pixels[x], colour, plus);
}

// Fills a closed line's band (see `ribbon`) into a layer's pixels without smoothing, as the raster
// engine fills an aliased path: every pixel whose centre lies inside, even-odd. The halo's many faint
// passes are filled here: the raster engine hands each large fill to its thread pool in pieces, and
// waking those threads for dozens of small fills a frame costs more than the fills.
void fillBand(QImage& image, double perPoint, double left, const LitPath& line, double width, QRgb colour, bool plus,
              std::vector<std::pair<int, float>>& crossings) {
    const QPolygonF& p = line.points;
    const qsizetype n = p.size();
    const int w = image.width(), h = image.height();
    crossings.clear();
    const double half = width / 2;
    std::vector<QPointF> outline(size_t(2 * n));
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF d = p[(i + 1) % n] - p[(i + n - 1) % n];
        const double length = std::hypot(d.x(), d.y());
        const QPointF normal = length > 1e-9 ? QPointF(-d.y() / length, d.x() / length) * half : QPointF();
        const QPointF outer = p[i] + normal, inner = p[i] - normal;
        outline[size_t(i)] = QPointF((outer.x() + left) * perPoint, outer.y() * perPoint);
        outline[size_t(n + i)] = QPointF((inner.x() + left) * perPoint, inner.y() * perPoint);
    }
    for (int ring = 0; ring < 2; ++ring) {
        const QPointF* const pts = outline.data() + size_t(ring) * size_t(n);
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF a = pts[i], b = pts[(i + 1) % n];
            if (a.y() == b.y()) continue;
            const double lo = std::min(a.y(), b.y()), hi = std::max(a.y(), b.y());
            const int first = std::max(0, int(std::ceil(lo - 0.5))), last = std::min(h - 1, int(std::ceil(hi - 0.5)) - 1);
            const double slope = (b.x() - a.x()) / (b.y() - a.y());
            for (int row = first; row <= last; ++row) crossings.emplace_back(row, float(a.x() + (row + 0.5 - a.y()) * slope));
        }
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size();) {
        const int row = crossings[k].first;
        if (crossings[k + 1].first != row) {
            ++k;
            continue;
        }
        const int x0 = std::max(0, int(std::ceil(crossings[k].second - 0.5f)));
        const int x1 = std::min(w, int(std::ceil(crossings[k + 1].second - 0.5f)));
        if (x0 < x1) combineRun(reinterpret_cast<QRgb*>(image.scanLine(row)) + x0, x1 - x0, colour, plus);
        k += 2;
    }
}

// The same band smoothed: each pixel covered by the share of its area inside (the signed areas of the
// outlines' edges summed along each row; the inner outline runs the other way, so the band is what lies
// between). `scale` magnifies the band about (cx, cy) first, in points.
struct Coverage {
    std::vector<float> cells;
    std::vector<QPointF> outline;
    std::vector<std::pair<int, int>> spans;  // per row, the first and last column an edge touched
};
void fillBandSmooth(QImage& image, double perPoint, double left, const LitPath& line, double width, double scale, QPointF centre,
                    QRgb colour, bool plus, Coverage& coverage) {
    const QPolygonF& p = line.points;
    const qsizetype n = p.size();
    const int w = image.width(), h = image.height();
    const size_t stride = size_t(w) + 2;
    const double half = width / 2;
    std::vector<QPointF>& outline = coverage.outline;
    outline.resize(size_t(2 * n));
    const auto toPixels = [&](QPointF q) {
        const QPointF scaled = centre + (q - centre) * scale;
        return QPointF((scaled.x() + left) * perPoint, scaled.y() * perPoint);
    };
    double top = h, bottom = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF d = p[(i + 1) % n] - p[(i + n - 1) % n];
        const double length = std::hypot(d.x(), d.y());
        const QPointF normal = length > 1e-9 ? QPointF(-d.y() / length, d.x() / length) * half : QPointF();
        outline[size_t(i)] = toPixels(p[i] + normal);
        outline[size_t(n + i)] = toPixels(p[i] - normal);
        top = std::min({top, outline[size_t(i)].y(), outline[size_t(n + i)].y()});
        bottom = std::max({bottom, outline[size_t(i)].y(), outline[size_t(n + i)].y()});
    }
    const int firstRow = std::clamp(int(std::floor(top)), 0, h), lastRow = std::clamp(int(std::ceil(bottom)), 0, h);
    if (firstRow >= lastRow) return;
    // The cells start at nothing and are put back to nothing as they are read.
    std::vector<float>& cells = coverage.cells;
    if (cells.size() < stride * size_t(h)) cells.assign(stride * size_t(h), 0.0f);
    coverage.spans.assign(size_t(lastRow - firstRow), {w, -1});
    const auto edge = [&](QPointF a, QPointF b) {
        if (a.y() == b.y()) return;
        float dir = 1;
        if (a.y() > b.y()) {
            std::swap(a, b);
            dir = -1;
        }
        const double dxdy = (b.x() - a.x()) / (b.y() - a.y());
        const double y0 = std::max(a.y(), double(firstRow)), y1 = std::min(b.y(), double(lastRow));
        if (y0 >= y1) return;
        double x = a.x() + (y0 - a.y()) * dxdy;
        for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y) {
            float* row = cells.data() + size_t(y) * stride;
            const double dy = std::min(double(y + 1), y1) - std::max(double(y), y0);
            const double xnext = x + dxdy * dy;
            const float d = float(dy) * dir;
            const double xa = std::clamp(std::min(x, xnext), 0.0, double(w)), xb = std::clamp(std::max(x, xnext), 0.0, double(w));
            const double fa = std::floor(xa);
            const int ia = int(fa), ib = int(std::ceil(xb));
            auto& span = coverage.spans[size_t(y - firstRow)];
            span = {std::min(span.first, ia), std::max(span.second, ib + 1)};
            if (ib <= ia + 1) {
                const double mid = 0.5 * (xa + xb) - fa;
                row[ia] += d * float(1 - mid);
                row[ia + 1] += d * float(mid);
            } else {
                const double slope = 1 / (xb - xa);
                const double fracA = xa - fa;
                const double areaA = 0.5 * slope * (1 - fracA) * (1 - fracA);
                const double fracB = xb - std::ceil(xb) + 1;
                const double areaB = 0.5 * slope * fracB * fracB;
                row[ia] += d * float(areaA);
                if (ib == ia + 2) {
                    row[ia + 1] += d * float(1 - areaA - areaB);
                } else {
                    const double a1 = slope * (1.5 - fracA);
                    row[ia + 1] += d * float(a1 - areaA);
                    for (int k = ia + 2; k < ib - 1; ++k) row[k] += d * float(slope);
                    const double a2 = a1 + (ib - ia - 3) * slope;
                    row[ib - 1] += d * float(1 - a2 - areaB);
                }
                row[ib] += d * float(areaB);
            }
            x = xnext;
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        edge(outline[size_t(i)], outline[size_t((i + 1) % n)]);
        edge(outline[size_t(n + (i + 1) % n)], outline[size_t(n + i)]);  // the inner outline backwards
    }
    for (int y = firstRow; y < lastRow; ++y) {
        float* row = cells.data() + size_t(y) * stride;
        // Left of the first touched column nothing is covered; right of the last, the sum is back to nothing.
        const auto [from, to] = coverage.spans[size_t(y - firstRow)];
        if (from > to) continue;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        float sum = 0;
        for (int x = from; x < std::min(w, to + 1); ++x) {
            sum += row[x];
            const int level = int(std::min(1.0f, std::fabs(sum)) * 256.0f);
            if (level == 0) continue;
            const auto part = [level](uint v) { return int((v * uint(level)) >> 8); };
            out[x] = combine(out[x], qRgba(part(qRed(colour)), part(qGreen(colour)), part(qBlue(colour)), part(qAlpha(colour))), plus);
        }
        std::fill(row + from, row + std::min(int(stride), to + 1), 0.0f);
    }
}

// Lays a layer made at a fraction of the canvas's pixels onto it, filtered bilinearly as a smooth
// scaled drawing does (or pixel for pixel at the same size), added or laid over.
void layOn(QImage& canvas, const QImage& layer, bool plus) {
    const int cw = canvas.width(), ch = canvas.height(), lw = layer.width(), lh = layer.height();
    if (cw == lw && ch == lh) {
        for (int y = 0; y < ch; ++y) {
            auto* d = reinterpret_cast<QRgb*>(canvas.scanLine(y));
            const auto* s = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            for (int x = 0; x < cw; ++x)
                if (s[x] != 0) d[x] = combine(d[x], s[x], plus);
        }
        return;
    }
    // Each canvas pixel's source: the two columns and rows around its centre and the weights (256ths).
    struct Tap {
        int a, b, weight;
    };
    const auto taps = [](int count, int from) {
        std::vector<Tap> out(static_cast<size_t>(count));
        const double step = double(from) / count;
        for (int i = 0; i < count; ++i) {
            const double at = (i + 0.5) * step - 0.5;
            const int a = int(std::floor(at));
            const int weight = int(std::lround((at - a) * 256));
            out[size_t(i)] = {std::clamp(a, 0, from - 1), std::clamp(a + 1, 0, from - 1), weight};
        }
        return out;
    };
    const std::vector<Tap> columns = taps(cw, lw), rows = taps(ch, lh);
    const auto mix = [](QRgb p, QRgb q, int weight) {
        // Two channels at a time in 8.8 fixed point.
        const quint32 keep = quint32(256 - weight), take = quint32(weight);
        const quint32 rb = (((p & 0x00ff00ffu) * keep + (q & 0x00ff00ffu) * take) >> 8) & 0x00ff00ffu;
        const quint32 ag = ((((p >> 8) & 0x00ff00ffu) * keep + ((q >> 8) & 0x00ff00ffu) * take) >> 8) & 0x00ff00ffu;
        return QRgb(rb | (ag << 8));
    };
    std::vector<QRgb> between(static_cast<size_t>(lw));
    for (int y = 0; y < ch; ++y) {
        const Tap& r = rows[size_t(y)];
        const auto* top = reinterpret_cast<const QRgb*>(layer.constScanLine(r.a));
        const auto* bottom = reinterpret_cast<const QRgb*>(layer.constScanLine(r.b));
        bool any = false;
        for (int x = 0; x < lw; ++x) {
            between[size_t(x)] = (top[x] | bottom[x]) == 0 ? 0 : mix(top[x], bottom[x], r.weight);
            any = any || between[size_t(x)] != 0;
        }
        if (!any) continue;
        auto* d = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < cw; ++x) {
            const Tap& c = columns[size_t(x)];
            const QRgb a = between[size_t(c.a)], b = between[size_t(c.b)];
            if ((a | b) == 0) continue;
            d[x] = combine(d[x], mix(a, b, c.weight), plus);
        }
    }
}

void paintLight(const std::vector<Stroke>& strokes, const FrameLight& light, bool dark, const std::optional<Glow>& glow,
                QPainter& painter, QImage& canvas, double offset) {
    const Sweep shading(light, lightStops(light.stops, dark, glow));
    std::vector<LitPath> paths;
    paths.reserve(strokes.size());
    for (const Stroke& stroke : strokes) paths.push_back(litPath(stroke));
    const double n = std::max<double>(1, double(paths.size()));
    const auto blend = dark ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver;

    const bool plus = dark;
    // The halo: wide faint passes and the glints, drawn at half resolution and blurred.
    {
        Layer halo(canvas, 0.5, offset);
        halo.painter.end();
        const double base = light.halo * light.intensity * (dark ? 1 : 0.2) / n;
        static constexpr std::array<std::array<double, 2>, 4> haloPasses{{{0.7, 0.045}, {0.42, 0.075}, {0.24, 0.11}, {0.12, 0.16}}};
        static constexpr std::array<std::array<double, 2>, 3> glintPasses{{{16, 0.05}, {8, 0.11}, {4, 0.2}}};
        std::vector<std::pair<int, float>> crossings;
        // Wide faint lines under a blur: their joins and edges never show, so they go without smoothing.
        const auto pass = [&](const LitPath& p, double width, double alpha) {
            const QRgb colour = qPremultiply(white(alpha).rgba());
            if (p.closed && p.points.size() >= 3) {
                fillBand(halo.image, halo.perPoint, halo.left, p, width, colour, plus, crossings);
                return;
            }
            QPainter open(&halo.image);
            open.scale(halo.perPoint, halo.perPoint);
            open.translate(halo.left, 0);
            open.setCompositionMode(blend);
            drawLine(open, p, width, white(alpha));
        };
        for (const auto& haloPass : haloPasses)
            for (const LitPath& p : paths) pass(p, haloPass[0] * light.r, haloPass[1] * base);
        const double kf = (dark ? 1 : 0.6) * light.intensity;
        for (const auto& glintPass : glintPasses)
            for (const LitPath& p : paths) pass(p, p.width * glintPass[0], p.opacity * glintPass[1] * kf);
        halo.colourBy(shading);
        // The blur's radius of 1.5 points, in the layer's pixels.
        blurImage(halo.image, 1.5 * canvas.devicePixelRatio() * 0.5);
        layOn(canvas, halo.image, plus);
    }

    // The colour fringe: two scaled copies in plain colours, on dark only. Faint and soft, so it is
    // drawn at half resolution, a quarter of the pixels, and laid on smoothed.
    if (dark && light.fringe > 0) {
        const struct {
            double scale;
            RGB colour;
            double factor;
        } fringes[] = {{1 + light.fringe, {120, 232, 214}, 0.16}, {1 - light.fringe, {64, 72, 255}, 0.22}};
        Layer layer(canvas, 0.5, offset);
        layer.painter.end();
        thread_local Coverage coverage;  // its cells are left at nothing after each band
        const QPointF centre(light.cx, light.cy);
        for (const auto& fringe : fringes)
            for (const LitPath& p : paths) {
                const QColor colour = toColor(fringe.colour, clamp01(p.opacity * fringe.factor * light.intensity));
                const double width = p.width * 1.4 / fringe.scale;
                if (p.closed && p.points.size() >= 3) {
                    fillBandSmooth(layer.image, layer.perPoint, layer.left, p, width, fringe.scale, centre, qPremultiply(colour.rgba()),
                                   plus, coverage);
                    continue;
                }
                QPainter open(&layer.image);
                open.setRenderHint(QPainter::Antialiasing);
                open.setCompositionMode(blend);
                open.scale(layer.perPoint, layer.perPoint);
                open.translate(layer.left, 0);
                open.translate(centre);
                open.scale(fringe.scale, fringe.scale);
                open.translate(-centre);
                drawLine(open, p, width, colour);
            }
        layOn(canvas, layer.image, plus);
    }

    // The main strokes in the sweep's colours.
    {
        Layer main(canvas, 1, offset);
        main.painter.end();
        thread_local Coverage coverage;  // its cells are left at nothing after each band
        const double ki = 0.25 * light.intensity + 0.75;
        for (const LitPath& p : paths) {
            const QColor colour = white(p.opacity * 0.7 * ki);
            if (p.closed && p.points.size() >= 3) {
                fillBandSmooth(main.image, main.perPoint, main.left, p, p.width, 1, QPointF(), qPremultiply(colour.rgba()), plus, coverage);
                continue;
            }
            QPainter open(&main.image);
            open.setRenderHint(QPainter::Antialiasing);
            open.setCompositionMode(blend);
            open.scale(main.perPoint, main.perPoint);
            open.translate(main.left, 0);
            drawLine(open, p, p.width, colour);
        }
        main.colourBy(shading);
        layOn(canvas, main.image, plus);
    }

    // Specular glints, on dark only.
    if (dark) {
        painter.save();
        painter.setCompositionMode(blend);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(offset, 0);
        for (const FrameLight::Glint& glint : light.glints) {
            QRadialGradient shine(QPointF(glint.x, glint.y), std::max(glint.r, 1e-6));
            shine.setColorAt(0, QColor(255, 255, 255, 255));
            shine.setColorAt(0.35, QColor::fromRgbF(1, 1, 1, 0.45f));
            shine.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
            // The gradient is clear beyond its radius: nothing outside its square needs drawing.
            const QRectF square(glint.x - glint.r, glint.y - glint.r, 2 * glint.r, 2 * glint.r);
            painter.setClipRect(square);
            for (const LitPath& p : paths) {
                painter.setOpacity(clamp01(p.opacity * glint.a));
                const double width = p.width * 2.2;
                if (!p.closed || p.points.size() < 3) {
                    drawLine(painter, p, width, QBrush(shine));
                    continue;
                }
                // Only the stretch of the line near the square can show in it: stroking that stretch
                // spares the rasteriser the rest of the ring. Its ends lie far enough out that their
                // caps stay outside the square.
                const QRectF near = square.adjusted(-width - 1, -width - 1, width + 1, width + 1);
                const QPolygonF& pts = p.points;
                const qsizetype n = pts.size();
                QPainterPath part;
                qsizetype taken = 0;
                bool open = false;
                for (qsizetype i = 0; i < n; ++i) {
                    const QPointF a = pts[i], b = pts[(i + 1) % n];
                    const QRectF span = QRectF(a, b).normalized().adjusted(-0.01, -0.01, 0.01, 0.01);
                    if (!span.intersects(near)) {
                        open = false;
                        continue;
                    }
                    if (!open) part.moveTo(a);
                    part.lineTo(b);
                    open = true;
                    ++taken;
                }
                if (taken == 0) continue;
                if (taken == n) {
                    drawLine(painter, p, width, QBrush(shine));
                    continue;
                }
                painter.strokePath(part, QPen(QBrush(shine), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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

void paintBody(const OrbFrame& frame, const PaintStyle& style, QImage& canvas, double offset) {
    QPainter painter(&canvas);
    if (frame.light) {
        paintLight(frame.strokes, *frame.light, style.dark, style.glow, painter, canvas, offset);
        return;
    }
    painter.translate(offset, 0);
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

void paintOrb(const OrbFrame& frame, const PaintStyle& style, QImage& canvas, double offset) {
    paintBody(frame, style, canvas, offset);
    if (frame.contact && frame.contact->lens)
        refract(canvas, *frame.contact->lens, frame.contact->side, frame.contact->x, offset);
}

void refract(QImage& canvas, const OrbLens& lens, double side, double x, double offset) {
    const double dpr = canvas.devicePixelRatio();
    const double zone = std::max(lens.zone, 1.0) * dpr;
    const double contact = (x + offset) * dpr, cy = lens.cy * dpr;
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
    // One line at a time, copied out with its ends repeated `radius` times, then summed back in place.
    std::vector<QRgb> line(static_cast<size_t>(std::max(w, h) + 2 * radius));
    const int* const taps = kernel.data();
    const auto blurLine = [&](int length) {
        const QRgb* const src = line.data() + radius;
        for (int i = -radius; i < 0; ++i) line[size_t(i + radius)] = src[0];
        for (int i = length; i < length + radius; ++i) line[size_t(i + radius)] = src[length - 1];
        return [src, taps, radius](int i) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int k = -radius; k <= radius; ++k) {
                const QRgb p = src[i + k];
                const int wk = taps[k + radius];
                r += int(qRed(p)) * wk;
                g += int(qGreen(p)) * wk;
                b += int(qBlue(p)) * wk;
                a += int(qAlpha(p)) * wk;
            }
            return qRgba(std::min(r >> 12, 255), std::min(g >> 12, 255), std::min(b >> 12, 255), std::min(a >> 12, 255));
        };
    };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::copy(row, row + w, line.begin() + radius);
        const auto at = blurLine(w);
        for (int x = 0; x < w; ++x) row[x] = at(x);
    }
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) line[size_t(y + radius)] = reinterpret_cast<const QRgb*>(bits + y * stride)[x];
        const auto at = blurLine(h);
        for (int y = 0; y < h; ++y) reinterpret_cast<QRgb*>(bits + y * stride)[x] = at(y);
    }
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
