#include "Quorlith/VoiceCore/Orb/OrbColors.h"
#include "Quorlith/VoiceCore/Orb/OrbPainter.h"
#include "Quorlith/VoiceCore/Orb/TubePainter.h"
#include "Quorlith/VoiceCore/VoiceRing.h"
#include "Quorlith/VoiceCore/VoiceStyle.h"
#include "Quorlith/VoiceCore/Orb/ResolvedPreset.h"
#include "Quorlith/VoiceCore/Ring/RingFrames.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace voice;

namespace {

bool near(double a, double b, double eps = 1e-9) { return std::abs(a - b) <= eps; }

Stroke line(std::vector<double> pts, std::vector<double> a, double w = 2, bool closed = false) {
    Stroke s;
    s.pts = std::move(pts);
    s.a = std::move(a);
    s.w = w;
    s.closed = closed;
    return s;
}

int moves(const QPainterPath& path) {
    int count = 0;
    for (int i = 0; i < path.elementCount(); ++i) count += path.elementAt(i).isMoveTo() ? 1 : 0;
    return count;
}

QImage canvas(int side = 100) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(Qt::transparent);
    return image;
}

// A frame of the ring look at a fixed time and voice, so every run paints the same picture.
OrbFrame litFrame(double size, bool loud) {
    VoiceInput in;
    if (loud) {
        in.level = 0.7;
        in.soft = 0.6;
        in.softBands = {0.5, 0.4, 0.3};
        in.bands = {0.5, 0.4, 0.3};
        in.drive = 3.2;
    }
    return ringFrame(size, 2.5, in, {});
}

OrbFrame tubeFrame(double size) {
    VoiceInput in;
    in.soft = 0.3;
    in.softBands = {0.2, 0.3, 0.1};
    in.drive = 1.4;
    return monoFrame(size, 4.0, in, {});
}

OrbFrame inkFrame() {
    OrbFrame frame;
    for (int i = 0; i < 12; ++i) {
        const double angle = i * fullTurn / 12;
        frame.dots.push_back({50 + 30 * std::cos(angle), 50 + 30 * std::sin(angle), double(i), 3.0 + i % 3, (i % 4) * 0.2, 0.4 + 0.05 * i});
    }
    frame.strokes.push_back(line({20, 20, 80, 20, 80, 80, 20, 80}, {1, 0.8, 0.6, 0.4}, 2.5, true));
    return frame;
}

// Pictures of fixed frames kept beside the tests; QL_WRITE_SNAPSHOTS=1 writes them anew.
QString snapshotPath(const QString& name) { return QStringLiteral(QL_VOICE_SNAPSHOTS "/") + name + QStringLiteral(".png"); }

// Mean difference per channel (0 to 255) and the share of pixels off by more than 24 in any channel.
std::pair<double, double> difference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int off = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                                    std::abs(qAlpha(p) - qAlpha(q))});
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                   std::abs(qAlpha(p) - qAlpha(q));
            off += d > 24 ? 1 : 0;
        }
    const double pixels = double(x.width()) * x.height();
    return {sum / (4 * pixels), off / pixels};
}

}  // namespace

// The colour helpers of the painters.
class TestVoiceOrbColors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rampBins() {
        OrbColors c;
        c.saturation = 2;
        c.neutral = 1;
        c.size = 100;
        c.start = 1;
        c.width = 0.3;
        const ColorRamp late(c);
        for (double m : late.mix) QCOMPARE(m, 0.0);  // s x (1 - n) before the start: n is 1
        c.neutral = 0.5;
        const ColorRamp half(c);
        for (double m : half.mix) QCOMPARE(m, 0.5);
        c.start = 0;
        c.width = 0;  // counts as 0.05
        const ColorRamp early(c);
        QVERIFY(early.mix[1] < 1);
        for (int i = 2; i < 32; ++i) QCOMPARE(early.mix[size_t(i)], 1.0);
        QCOMPARE(early.index(50, 50), 16);
        QCOMPARE(early.index(-1000, 50), 0);
        QCOMPARE(early.index(1000, 50), 31);
    }

    void tints() {
        const RGB grey = tint({128, 128, 128}, 90, 1, 1);
        QCOMPARE(grey.r, grey.g);
        QCOMPARE(grey.g, grey.b);
        QCOMPARE(tint({92, 224, 150}, 0, 0, 0), (RGB{0, 0, 0}));
        QCOMPARE(tint({92, 224, 150}, 0, 0, 5), (RGB{255, 255, 255}));
        // No turn, no vivid and brightness 1 give the colour back (to rounding).
        const RGB same = tint({92, 224, 150}, 0, 0, 1);
        QVERIFY(near(same.r, 92, 1) && near(same.g, 224, 1) && near(same.b, 150, 1));
        const Hsl h = hsl({0, 0, 255});
        QVERIFY(near(h.hue, 2.0 / 3) && near(h.saturation, 1) && near(h.lightness, 0.5));
        QVERIFY(near(hsl({255, 0, 128}).hue, 1 - 128.0 / 255 / 6));
    }

    void inkColours() {
        QCOMPARE(inkColor(0, 0, false, nullptr), (RGB{0, 0, 0}));
        QCOMPARE(inkColor(0, 0, true, nullptr), (RGB{255, 255, 255}));
        QCOMPARE(inkColor(1, 0, false, nullptr), (RGB{255, 255, 255}));
    }

    void lightStopsResample() {
        const std::vector<FrameLight::Stop> two{{0, 255, 0, 0}, {0.5, 0, 255, 0}, {1, 0, 0, 255}};
        const auto same = resampleStops(two, 36);
        QCOMPARE(same.size(), size_t(3));
        QCOMPARE(same[2].b, 255.0);
        const std::vector<FrameLight::Stop> three{{0, 255, 0, 0}, {0.3, 0, 255, 0}, {0.6, 0, 0, 255}, {1, 255, 0, 0}};
        const auto out = resampleStops(three, 36);
        QCOMPARE(out.size(), size_t(37));
        QCOMPARE(out.front().offset, 0.0);
        QCOMPARE(out.back().offset, 1.0);
        // The curve passes through the stops: 0 is the first stop, and the closing offset wraps to it.
        QVERIFY(near(out.front().r, 255, 1e-6) && near(out.front().g, 0, 1e-6));
        QVERIFY(near(out.back().r, 255, 1e-6));
        // On light the colours are dimmed by 0.82; a glow of 0.005 changes nothing else.
        const auto light = lightStops(three, false, Glow{{92, 224, 150}, 0.005});
        const auto dark = lightStops(three, true, std::nullopt);
        QVERIFY(near(light[0].r, dark[0].r * 0.82, 1e-6));
        const auto tinted = lightStops(three, true, Glow{{92, 224, 150}, 1});
        QVERIFY(!near(tinted[10].r, dark[10].r, 1));
    }

    void moodBrightnessAndTubeColours() {
        FrameTube tube;
        tube.positiveBrightness = 0.5;
        tube.negativeBrightness = 1;
        tube.calmBrightness = 1.5;
        // A colour equally far from the three references gets their mean.
        const RGB a{92, 224, 150}, b{255, 104, 104}, c{104, 162, 255};
        // The circumcentre of the three references in the plane they span is equally far from each.
        const double ab[3] = {b.r - a.r, b.g - a.g, b.b - a.b}, ac[3] = {c.r - a.r, c.g - a.g, c.b - a.b};
        auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        const double d11 = dot(ab, ab), d12 = dot(ab, ac), d22 = dot(ac, ac), den = 2 * (d11 * d22 - d12 * d12);
        const double s = d22 * (d11 - d12) / den, t = d11 * (d22 - d12) / den;
        const RGB centre{a.r + s * ab[0] + t * ac[0], a.g + s * ab[1] + t * ac[1], a.b + s * ab[2] + t * ac[2]};
        QVERIFY(near(moodBrightness(centre, tube), 1.0, 1e-9));
        QCOMPARE(moodBrightness({-500, -500, -500}, tube), 1.0);
        // Without a glow a tube end is grey and the tube's saturation does not apply.
        tube.saturation = 3;
        const QColor grey = tubeColor(true, tube, std::nullopt, 0.5, 1);
        QCOMPARE(grey.red(), grey.green());
        QCOMPARE(grey.green(), grey.blue());
        QCOMPARE(grey.red(), int(std::lround(255 * (0.84 * 0.5 + 0.16))));
    }
};

// The painters: batching, runs, looks and pictures.
class TestVoiceOrbPainter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inkKeysAndRestarts() {
        // Segment 1 averages (0.02 + 0.02) / 2 = 0.02 < 1/48: level 0, skipped; the next starts anew.
        const Stroke s = line({0, 0, 10, 0, 20, 0, 30, 0, 40, 0}, {1, 1, 0.02, 0.02, 1});
        const auto batches = strokeBatches({s}, nullptr);
        QCOMPARE(batches.size(), size_t(2));
        QCOMPARE(batches[0].key, (InkKey{24, 0, 40, 0}));
        QCOMPARE(batches[1].key.q, int(std::lround(0.51 * 24)));
        QCOMPARE(moves(batches[1].path), 2);
        // A one-point stroke draws nothing; a closed three-point stroke draws three segments.
        QVERIFY(strokeBatches({line({1, 1}, {1})}, nullptr).empty());
        const auto closed = strokeBatches({line({0, 0, 10, 0, 10, 10}, {1, 1, 1}, 1, true)}, nullptr);
        QCOMPARE(closed.size(), size_t(1));
        QCOMPARE(moves(closed[0].path), 1);
        QCOMPARE(closed[0].path.elementCount(), 4);
        const auto open = strokeBatches({line({0, 0, 10, 0, 10, 10}, {1, 1, 1})}, nullptr);
        QCOMPARE(open[0].path.elementCount(), 3);
        // A change of ramp bin starts a new sub-path at the shared point.
        OrbColors colours;
        colours.saturation = 1;
        colours.size = 100;
        colours.angle = 0;
        const ColorRamp ramp(colours);
        const auto binned = strokeBatches({line({0, 50, 50, 50, 100, 50}, {1, 1, 1})}, &ramp);
        QCOMPARE(binned.size(), size_t(2));
        QVERIFY(binned[0].key.ci < binned[1].key.ci);
        QCOMPARE(binned[1].path.elementAt(0).x, 50.0);
    }

    void dotKeys() {
        const auto batches = dotBatches({{10, 10, 0, 2, -0.5, 1.2}, {20, 10, 0, 2, 0, 1}, {30, 10, 0, 2, 0.5, 0.5}}, nullptr, false);
        QCOMPARE(batches.size(), size_t(2));
        QCOMPARE(batches[0].key, (InkKey{32, 0, 0, 0}));
        QCOMPARE(batches[1].key, (InkKey{16, 24, 0, 0}));
    }

    void tubeRunsOfStrokes() {
        std::vector<double> pts, a, z;
        for (int i = 0; i < 14; ++i) {
            pts.insert(pts.end(), {double(i), 0});
            a.push_back(1);
            z.push_back(i / 13.0);
        }
        Stroke open = line(pts, a);
        open.z = z;
        const auto runs = tubeRuns({open});
        QCOMPARE(runs.size(), size_t(3));
        QCOMPARE((std::pair{runs[0].from, runs[0].to}), (std::pair{0, 6}));
        QCOMPARE((std::pair{runs[1].from, runs[1].to}), (std::pair{5, 12}));
        QCOMPARE((std::pair{runs[2].from, runs[2].to}), (std::pair{11, 13}));
        QVERIFY(near(runs[0].z, 3 / 13.0));
        QVERIFY(near(runs[2].z, 12.5 / 13.0));
        const auto loop = tubeRuns({line({0, 0, 1, 0, 1, 1, 0, 1}, {1, 1, 1, 1}, 1, true)});
        QCOMPARE(loop.size(), size_t(1));
        QCOMPARE((std::pair{loop[0].from, loop[0].to}), (std::pair{-1, 4}));
        QVERIFY(tubeRuns({line({1, 1}, {1})}).empty());
        // Equal depths keep stroke order.
        const auto two = tubeRuns({line({0, 0, 1, 0}, {1, 1}), line({0, 1, 1, 1}, {1, 1})});
        QCOMPARE(two[0].s, 0);
        QCOMPARE(two[1].s, 1);
    }

    void looksIgnoreDots() {
        OrbFrame lit = litFrame(100, false);
        QImage withoutDots = canvas();
        paintOrb(lit, {true, std::nullopt, std::nullopt}, withoutDots);
        lit.dots.push_back({50, 50, 0, 20, 0, 1});
        QImage withDots = canvas();
        paintOrb(lit, {true, std::nullopt, std::nullopt}, withDots);
        QCOMPARE(withDots, withoutDots);
        // The fringe is drawn on dark only: a light frame without it paints the same with any fringe.
        OrbFrame light = litFrame(100, false);
        QImage a = canvas(), b = canvas();
        paintOrb(light, {false, std::nullopt, std::nullopt}, a);
        light.light->fringe = 0.3;
        paintOrb(light, {false, std::nullopt, std::nullopt}, b);
        QCOMPARE(a, b);
        // A contact without a lens is painted as the plain body.
        OrbFrame touching = inkFrame();
        QImage plain = canvas(), pressed = canvas();
        paintOrb(touching, {false, std::nullopt, std::nullopt}, plain);
        touching.contact = OrbContact{1, 90, 20, 80, 10, 1, std::nullopt};
        paintOrb(touching, {false, std::nullopt, std::nullopt}, pressed);
        QCOMPARE(pressed, plain);
        touching.contact->lens = OrbLens{30, 4, 0.5, 3, 3, 50};
        QImage bent = canvas();
        paintOrb(touching, {false, std::nullopt, std::nullopt}, bent);
        QVERIFY(bent != plain);
    }

    // The sweep starts at the light's angle and runs clockwise on the screen: with the first stop red
    // and the middle stop blue, a start at -pi/2 puts red above the centre and blue below it, and a
    // quarter turn on (clockwise) lies to the right.
    void sweepDirection() {
        OrbFrame frame;
        frame.strokes.push_back(line({50, 10, 90, 50, 50, 90, 10, 50}, {1, 1, 1, 1}, 6, true));
        FrameLight light;
        light.cx = light.cy = 50;
        light.r = 1e-3;
        light.angle = -M_PI / 2;
        light.intensity = 1;
        light.stops = {{0, 255, 0, 0}, {0.25, 0, 255, 0}, {0.5, 0, 0, 255}, {0.75, 255, 255, 0}, {1, 255, 0, 0}};
        frame.light = light;
        QImage image = canvas();
        paintOrb(frame, {true, std::nullopt, std::nullopt}, image);
        const QColor top = image.pixelColor(50, 10), right = image.pixelColor(90, 50), bottom = image.pixelColor(50, 90),
                     left = image.pixelColor(10, 50);
        // The wide glint passes spread every colour a little; the stop's own channel leads.
        QVERIFY2(top.red() > top.green() + 60 && top.red() > top.blue() + 60, qPrintable(top.name()));
        QVERIFY2(right.green() > right.red() + 60 && right.green() > right.blue() + 60, qPrintable(right.name()));
        QVERIFY2(bottom.blue() > bottom.red() + 60 && bottom.blue() > bottom.green() + 60, qPrintable(bottom.name()));
        QVERIFY2(left.red() > left.blue() + 60 && left.green() > left.blue() + 60, qPrintable(left.name()));
    }

    void desaturates() {
        QImage image = canvas(4);
        image.fill(QColor(255, 0, 0));
        desaturate(image);
        const QColor c = image.pixelColor(1, 1);
        QCOMPARE(c.red(), c.green());
        QCOMPARE(c.green(), c.blue());
    }

    // A canvas wider than the orb's square, the square 30 points in, holds the same picture moved by
    // 30 points: every look, its layers, glints and fringe, and the lens's bend of the pixels.
    void offsetMovesTheWholePicture_data() {
        QTest::addColumn<QString>("look");
        for (const char* look : {"lit dark", "lit light", "ink", "tube", "lens"}) QTest::newRow(look) << QString::fromLatin1(look);
    }
    void offsetMovesTheWholePicture() {
        QFETCH(QString, look);
        OrbFrame frame;
        PaintStyle style{true, std::nullopt, std::nullopt};
        if (look == QLatin1String("lit dark")) frame = litFrame(140, true);
        if (look == QLatin1String("lit light")) {
            frame = litFrame(140, false);
            style.dark = false;
        }
        if (look == QLatin1String("ink")) {
            frame = inkFrame();
            style.dark = false;
        }
        if (look == QLatin1String("tube")) frame = tubeFrame(140);
        if (look == QLatin1String("lens")) {
            frame = litFrame(140, true);
            // The wall 6 points beyond the square: the lens bends pixels outside it.
            frame.applyLean({0.21, 0.36, 0.28, 1, 0.49, 1.04, 1.01, 1.24, 0.92}, 0.9, 140, 0, 6, 0.3);
            QVERIFY(frame.contact && frame.contact->lens);
            QVERIFY(frame.contact->x > 140);
        }
        QImage square = canvas(200);
        paintOrb(frame, style, square);
        QImage wide(260, 200, QImage::Format_ARGB32_Premultiplied);
        wide.setDevicePixelRatio(1);
        wide.fill(Qt::transparent);
        paintOrb(frame, style, wide, 30);
        const auto [mean, off] = difference(wide.copy(30, 0, 200, 200), square);
        QVERIFY2(mean < 0.3 && off < 0.002, qPrintable(QStringLiteral("mean %1, off %2").arg(mean).arg(off)));
    }

    void snapshots_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("lit dark") << QStringLiteral("lit-dark");
        QTest::newRow("lit light") << QStringLiteral("lit-light");
        QTest::newRow("ink") << QStringLiteral("ink");
        QTest::newRow("tube") << QStringLiteral("tube");
        QTest::newRow("lens") << QStringLiteral("lens");
    }
    void snapshots() {
        QFETCH(QString, name);
        QImage image = canvas(140);
        if (name == QLatin1String("lit-dark")) paintOrb(litFrame(140, true), {true, std::nullopt, Glow{{92, 224, 150}, 0.6}}, image);
        if (name == QLatin1String("lit-light")) paintOrb(litFrame(140, false), {false, std::nullopt, std::nullopt}, image);
        if (name == QLatin1String("ink")) {
            OrbColors colours;
            colours.saturation = 1;
            colours.accent = {255, 104, 104};
            colours.size = 100;
            colours.start = 0.2;
            colours.neutral = 0.5;
            paintOrb(inkFrame(), {false, colours, std::nullopt}, image);
        }
        if (name == QLatin1String("tube")) paintOrb(tubeFrame(140), {true, std::nullopt, Glow{{104, 162, 255}, 0.8}}, image);
        if (name == QLatin1String("lens")) {
            OrbFrame frame = litFrame(140, true);
            frame.applyLean({0.21, 0.36, 0.28, 1, 0.49, 1.04, 1.01, 1.24, 0.92}, 0.9, 140, 0, 0, 0.3);
            QVERIFY(frame.contact && frame.contact->lens);
            paintOrb(frame, {true, std::nullopt, std::nullopt}, image);
        }
        const QString path = snapshotPath(name);
        if (qEnvironmentVariableIntValue("QL_WRITE_SNAPSHOTS") == 1) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QVERIFY(image.save(path));
        }
        const QImage kept(path);
        QVERIFY2(!kept.isNull(), qPrintable(path));
        QCOMPARE(kept.size(), image.size());
        const auto [mean, off] = difference(image, kept);
        QVERIFY2(mean < 1.5 && off < 0.01, qPrintable(QStringLiteral("mean %1, off %2").arg(mean).arg(off)));
        // Something was drawn at all.
        QVERIFY(difference(image, canvas(140)).first > 1);
    }
};

QL_TEST(TestVoiceOrbColors)
QL_TEST(TestVoiceOrbPainter)
#include "tst_VoiceOrbPaint.moc"
