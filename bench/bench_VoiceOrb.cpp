/*
 * Measures the CPU time the voice orb takes to draw, and reports whether it still draws when
 * hidden or paused. Whole frames go through the engine with a made-up voice, and each one is timed
 * for the median, the slow tail and the worst case. The halo and the dark look are instead painted
 * from one fixed frame many times over, so that variants differ in nothing but the part under
 * study. All timings come from the calling thread's CPU clock, so waiting and work on other
 * threads are not in them. They are printed, not checked against a limit.
 */
#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/VoiceCore/Orb/OrbEngine.h"
#include "Quorlith/VoiceCore/Orb/OrbPainter.h"
#include "Quorlith/VoiceCore/Orb/VoiceCanvas.h"
#include "Quorlith/VoiceCore/Ring/RingFrames.h"
#include "Quorlith/VoiceCore/VoiceRing.h"
#include "tests/support/TestMain.h"

#include <QConicalGradient>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

#include <time.h>

using namespace voice;

namespace {

// CPU time of the calling thread: a shared, busy machine slows the wall clock, not this.
double threadMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Figures {
    double median = 0, p99 = 0, worst = 0;
    int over16 = 0;
};

// Takes its own copy to sort, so the caller's order stays as it was. There must be at least one
// time. Of 600 frames the median is at index 300 and p99 at 594, which leaves five slower frames;
// of 120 they are at 60 and 118.
Figures figures(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    Figures f;
    f.median = times[times.size() / 2];
    f.p99 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
    f.worst = times.back();
    f.over16 = int(std::count_if(times.begin(), times.end(), [](double t) { return t > 16; }));
    return f;
}

void report(const char* what, const Figures& f) {
    qInfo("%-34s median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  frames over 16 ms: %d", what, f.median, f.p99, f.worst,
          f.over16);
}

// Ten seconds at 60 frames a second of an orb that speaks: the engine, the builder, the lean and the
// paint into the cached image, greyed as the app shows it; each frame timed alone.
Figures run(VoiceRingType type, int size, bool dark, int frames = 600) {
    OrbEngine engine;
    OrbEngine::Input input;
    input.resolve = [type](double side) { return VoiceRingTypes::preset(type, VoiceStyle(), side); };
    input.state = VoiceState::speaking;
    double clock = 0;
    // Reads the loop's clock by reference, so the voice follows the simulated time and each run
    // gets the same levels, however fast the machine is. The product of the sines keeps the level
    // between 0.05 and 0.95.
    input.source = VoiceSource::fromLevel([&clock] { return 0.5 + 0.45 * std::sin(clock * 7) * std::sin(clock * 1.3); });
    input.size = size;
    input.left = input.right = std::numeric_limits<double>::infinity();
    input.dark = dark;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    std::vector<double> times;
    times.reserve(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        // Set before the draw, because the level source reads it. Simulated time moves on by 1/60
        // s a frame with no waiting between frames: frame 60 is at 1001 s.
        clock = 1000 + i / 60.0;
        const double start = threadMillis();
        image.fill(Qt::transparent);
        engine.draw(image, input, clock);
        desaturate(image);
        times.push_back(threadMillis() - start);
    }
    return figures(times);
}

// The band between a closed line's two offset outlines, as the painter fills it.
QPainterPath band(const QPolygonF& p, double width) {
    const qsizetype n = p.size();
    QPolygonF outer(n), inner(n);
    for (qsizetype i = 0; i < n; ++i) {
        // The direction at a point runs from its previous neighbour to its next, wrapping round as
        // the line is closed. Adding n keeps the index from going negative: with 4 points, point 0
        // looks back to (0 + 4 - 1) % 4 = 3.
        const QPointF d = p[(i + 1) % n] - p[(i + n - 1) % n];
        // The floor avoids a division by zero where both neighbours lie on the same spot; the
        // offset is then zero.
        const double length = std::max(std::hypot(d.x(), d.y()), 1e-9);
        // The direction turned a quarter and scaled to half the width: for a direction of (3, 4)
        // and a width of 10 it is (-4, 3), which is 5 long.
        const QPointF normal(-d.y() / length * width / 2, d.x() / length * width / 2);
        outer[i] = p[i] + normal;
        inner[i] = p[i] - normal;
    }
    QPainterPath path;
    // A spot inside both outlines is crossed twice and stays empty, so just the band between them
    // is filled.
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(outer);
    path.closeSubpath();
    path.addPolygon(inner);
    path.closeSubpath();
    return path;
}

// The halo of the lit look three ways, to show what each step of its form saves: stroked plainly
// (every pass with the sweep as its pen, smoothed, round joins, at full resolution); white strokes at
// half resolution without smoothing, coloured by one sweep fill; and as built, the same with each line
// filled as a band instead of stroked. Each is blurred as the painter blurs it.
enum class HaloForm { plain, white, bands };
double haloMillis(HaloForm form, int size, int frames = 60) {
    // The frame and its paths are made once, outside the timing; the bands are not, since the
    // painter would build them for each pass.
    const OrbFrame frame = ringFrame(size, 3, VoiceInput::silent(), {{QStringLiteral("segs"), 166}});
    const FrameLight& light = *frame.light;
    QConicalGradient sweep(QPointF(light.cx, light.cy), 0);
    for (const FrameLight::Stop& stop : light.stops) sweep.setColorAt(stop.offset, QColor(int(stop.r), int(stop.g), int(stop.b)));
    std::vector<QPolygonF> lines;
    std::vector<QPainterPath> paths;
    for (const Stroke& s : frame.strokes) {
        QPolygonF line;
        // Points lie flat as x, y pairs: point 3 is at indexes 6 and 7.
        for (int i = 0; i < s.count(); ++i) line.append(QPointF(s.pts[size_t(2 * i)], s.pts[size_t(2 * i + 1)]));
        QPainterPath path;
        path.addPolygon(line);
        path.closeSubpath();
        lines.push_back(line);
        paths.push_back(path);
    }
    // Each line is drawn once per width, and the overlapping passes build up the glow. A light.r
    // of 100 gives 70, 42, 24 and 12, followed by the fixed 38.4, 19.2 and 9.6.
    const double widths[] = {0.7 * light.r, 0.42 * light.r, 0.24 * light.r, 0.12 * light.r, 16 * 2.4, 8 * 2.4, 4 * 2.4};
    const bool plain = form == HaloForm::plain;
    const double scale = plain ? 1 : 0.5;
    // Rounded up so that an odd size still fits: 281 at half scale needs 141 pixels. Half the side
    // means about a quarter of the pixels to fill and blur.
    const int side = int(std::ceil(size * scale));
    std::vector<double> times;
    for (int f = 0; f < frames; ++f) {
        const double start = threadMillis();
        QImage layer(side, side, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.scale(scale, scale);
            p.setCompositionMode(QPainter::CompositionMode_Plus);
            p.setRenderHint(QPainter::Antialiasing, plain);
            // An alpha of 20 out of 255 is about 0.078, close to the 0.08 opacity of the plain
            // form, so the forms add up to a similar strength.
            const QColor white(255, 255, 255, 20);
            for (double width : widths)
                for (size_t i = 0; i < paths.size(); ++i) {
                    if (form == HaloForm::plain) {
                        p.setOpacity(0.08);
                        p.strokePath(paths[i], QPen(QBrush(sweep), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    } else if (form == HaloForm::white) {
                        p.strokePath(paths[i], QPen(white, width, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
                    } else {
                        p.fillPath(band(lines[i], width), white);
                    }
                }
            if (!plain) {
                // Keeps the alpha the white passes have gathered and takes the colour from the
                // sweep, so the gradient is worked out once instead of in every pass. The painter
                // is still scaled, so the rectangle is given in full-size units.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(QRectF(0, 0, size, size), sweep);
            }
        }
        // Runs after the block above has ended the painter on this layer. The blur shrinks with
        // the scale, 0.75 at half resolution, to match 1.5 at full size. Enlarging the layer again
        // is not part of the figure.
        blurImage(layer, 1.5 * scale);
        times.push_back(threadMillis() - start);
    }
    return figures(times).median;
}

// One loud frame of the ring at `size` painted dark, as a whole and with one part of the look left out
// at a time: the difference is what that part costs.
enum class Without { nothing, fringe, glints, both };
double darkMillis(int size, Without without, int frames = 60) {
    VoiceInput in;
    in.level = 0.7;
    in.soft = 0.6;
    in.softBands = {0.5, 0.4, 0.3};
    in.bands = {0.5, 0.4, 0.3};
    in.drive = 3.2;
    OrbFrame frame = ringFrame(size, 2.5, in, {});
    // Parts are taken out of the finished frame before the loop, so the time differs by their
    // painting alone and not by the making of the frame.
    if (without == Without::fringe || without == Without::both) frame.light->fringe = 0;
    if (without == Without::glints || without == Without::both) frame.light->glints.clear();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    std::vector<double> times;
    for (int f = 0; f < frames; ++f) {
        const double start = threadMillis();
        image.fill(Qt::transparent);
        paintOrb(frame, {true, std::nullopt, std::nullopt}, image);
        times.push_back(threadMillis() - start);
    }
    return figures(times).median;
}

}  // namespace

class BenchVoiceOrb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeFrames() {
        report("ring 280 pt, light, speaking", run(VoiceRingType::ring, 280, false));
        report("ring 280 pt, dark, speaking", run(VoiceRingType::ring, 280, true));
        // Drawn as a 560 orb at a pixel ratio of 1, which covers as many pixels as 280 at 2x. The
        // 120 frames make two simulated seconds.
        report("ring 280 pt at 2x pixels, light", run(VoiceRingType::ring, 560, false, 120));
        report("mono 120 pt, light, speaking", run(VoiceRingType::mono, 120, false));
        report("mono 120 pt, dark, speaking", run(VoiceRingType::mono, 120, true));
    }

    void darkParts() {
        const double whole = darkMillis(280, Without::nothing), noFringe = darkMillis(280, Without::fringe),
                     noGlints = darkMillis(280, Without::glints), neither = darkMillis(280, Without::both);
        // A part's cost is the whole less the run without it: 5 ms whole and 4 ms without the
        // fringe gives 1 ms. Each value is a median of a separate run, so a cheap part can come
        // out near zero or even negative, and the parts need not add up to the whole.
        qInfo("dark ring 280 pt, one loud frame painted: %.2f ms; fringe %.2f ms, glints %.2f ms, the rest (halo, "
              "strokes, sweeps) %.2f ms",
              whole, whole - noFringe, whole - noGlints, neither);
    }

    void haloForms() {
        qInfo("halo of the ring at 280 pt: stroked plainly %.2f ms, white at half resolution %.2f ms, as bands (as "
              "built) %.2f ms",
              haloMillis(HaloForm::plain, 280), haloMillis(HaloForm::white, 280), haloMillis(HaloForm::bands, 280));
    }

    void followerStep() {
        VoiceFollower follower;
        FollowerConfig config;
        config.direction = 0.3;
        const int steps = 200000;
        const double start = threadMillis();
        for (int i = 0; i < steps; ++i) {
            follower.feed(0.5 + 0.5 * std::sin(i * 0.01), 0.85);
            follower.step(config, false, 1.0 / 60);
        }
        // One step is too short to time alone, so the whole loop is divided by its count: 100 ms
        // over 200000 steps is 0.5 us. The sine that makes each level is included.
        const double micros = (threadMillis() - start) * 1000 / steps;
        qInfo("follower feed and step: %.3f us", micros);
        // Uses the result, so the loop cannot be optimised away as having no effect.
        QVERIFY(follower.level > 0);
    }

    // A hidden or paused orb takes no frame: nothing subscribes to the clock, so the timer stops.
    void nothingWhileHiddenOrPaused() {
        FrameClock clock;
        VoiceRing ring(VoiceRingType::ring, VoiceSource::silence(), VoiceStyle(), 280);
        ring.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ring));
        QVERIFY(ring.canvas().ticking());
        QTest::qWait(500);
        // A flag and not a count: 1 once the follower's clock has moved from zero.
        const quint64 shownFrames = ring.canvas().engine().follower.clock > 0 ? 1 : 0;
        ring.hide();
        // Read after hiding, so earlier frames do not count. The report below compares it exactly
        // after a second, and prints 1 for any change, however many frames were behind it.
        const double before = ring.canvas().engine().last;
        QTest::qWait(1000);
        qInfo("frames drawn in 1 s while hidden: %d (ticking %d, had drawn while shown %d)",
              ring.canvas().engine().last == before ? 0 : 1, int(ring.canvas().ticking()), int(shownFrames));
        VoiceStyle paused;
        paused.paused = true;
        // Set while the ring is still hidden, so that it is already paused when it comes up.
        ring.canvas().setStyle(paused);
        ring.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ring));
        // Read once the window is exposed, to leave out what was drawn before that.
        const double pausedBefore = ring.canvas().engine().last;
        QTest::qWait(1000);
        qInfo("frames drawn in 1 s while paused: %d (ticking %d)", ring.canvas().engine().last == pausedBefore ? 0 : 1,
              int(ring.canvas().ticking()));
    }
};

QL_TEST(BenchVoiceOrb)
#include "bench_VoiceOrb.moc"
