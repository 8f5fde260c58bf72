/*
 * Tests the voice orb from its presets up to the widgets that show it. The preset tests call the
 * preset table and the two frame builders directly and compare counts, scales and ranges. The
 * engine tests pass an Input and a hand-picked time to advance; follower, glow, bounce and press
 * live on in the engine between calls, so the order of calls within a test matters. The canvas
 * tests render with times of their own or let the kit's frame source tick, then read the image,
 * the pads, the overflow surface and the accessible state.
 */
#include "Quorlith/VoiceCore/Orb/OrbEngine.h"
#include "Quorlith/VoiceCore/Orb/VoiceCanvas.h"
#include "Quorlith/VoiceCore/Ring/RingFrames.h"
#include "Quorlith/VoiceCore/VoiceRing.h"
#include "tests/support/KitTest.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QTest>

#include <cmath>
#include <limits>

using namespace voice;

namespace {

// The tolerance is absolute, so it suits the small numbers compared here. A NaN on either side
// makes the comparison false and so fails the test.
bool near(double a, double b, double eps = 1e-9) { return std::abs(a - b) <= eps; }
constexpr double inf = std::numeric_limits<double>::infinity();

// An input of the ring look whose resolver counts its calls.
OrbEngine::Input ringInput(int* resolves = nullptr) {
    // Left and right are the room beside the orb; infinity means no wall in reach, so the lean is
    // not cut short unless a test sets them. The resolver keeps the raw pointer, so the counter
    // must outlive the returned input.
    OrbEngine::Input input;
    input.resolve = [resolves](double size) {
        if (resolves) ++*resolves;
        return VoiceRingTypes::preset(VoiceRingType::ring, VoiceStyle(), size);
    };
    input.size = 100;
    input.left = input.right = inf;
    return input;
}

// Looks at the first stroke alone, and gives 0 for a frame without strokes, so a missing ring
// shows up as a wrong count rather than a read past the end.
int pointsPerStroke(const OrbFrame& frame) { return frame.strokes.empty() ? 0 : frame.strokes[0].count(); }

}  // namespace

// Styles, presets and the two frame builders.
class TestVoiceOrbPresets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The optional fields must start unset, not zero: an unset field lets the preset's own value
    // through, while a zero would override it.
    void styleDefaults() {
        const VoiceStyle style;
        QVERIFY(!style.accent && !style.lean && !style.leanMargin && !style.attack && !style.voiceSpeed && !style.dotSize);
        QVERIFY(style.opts.isEmpty());
        QCOMPARE(style.sensitivity, 0.85);
        QCOMPARE(style.saturation, 2.0);
        QCOMPARE(style.gradientAngle, 99.0);
        QCOMPARE(VoiceStates::label(VoiceState::processing), QStringLiteral("Thinking"));
        QCOMPARE(VoiceStates::label(VoiceState::idle), QStringLiteral("Waiting"));
    }

    // The segment count is 140 at size 200 and follows the square root of size / 200. Size 100
    // gives 140 x 0.7071 = 98.99, rounded to 99; size 280 gives 140 x 1.1832 = 165.7, rounded to
    // 166. Sizes are held to 40..280 first, and NaN falls to the lower end.
    void buildScales_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("dots");
        QTest::addColumn<double>("segs");
        QTest::newRow("size 200") << 200.0 << 1.0 << 140.0;
        QTest::newRow("size 100") << 100.0 << 1.0 << 99.0;
        QTest::newRow("size 280 is capped") << 280.0 << 1.0 << 166.0;
        QTest::newRow("size 1000 as 280") << 1000.0 << 1.0 << 166.0;
        QTest::newRow("size 20 as 40") << 20.0 << 1.0 << std::round(140 * std::sqrt(0.2));
        QTest::newRow("size nan as 40") << std::nan("") << 1.0 << std::round(140 * std::sqrt(0.2));
        QTest::newRow("dots 0 as 0.1") << 200.0 << 0.0 << std::round(140 * std::sqrt(0.1));
    }
    // The number of rings stays at 6 in each row, since size and dot density act on the segments
    // alone. The key for the dot size is absent while the style leaves the dot size unset, so
    // builders must cope without it.
    void buildScales() {
        QFETCH(double, size);
        QFETCH(double, dots);
        QFETCH(double, segs);
        VoiceStyle style;
        style.dots = dots;
        const ResolvedPreset ring = VoiceRingTypes::preset(VoiceRingType::ring, style, size);
        QCOMPARE(ring.opts.value(QStringLiteral("segs")), segs);
        QCOMPARE(ring.opts.value(QStringLiteral("rings")), 6.0);
        QVERIFY(!ring.opts.contains(QStringLiteral("rMul")));
    }

    // The smallest counts and the dot size at their limits. In the first call the wanted count 1
    // wins over the 3 in the next map, even at size 20 with density 0. In the second, a dot size
    // of 0.05 comes out as 0.1, and a key that stands only in the last map is not added to the
    // options.
    void buildFloorsAndDotSize() {
        const ResolvedPreset tiny = ResolvedPreset::build(ringFrame, {}, {{QStringLiteral("n"), 1}}, {{QStringLiteral("n"), 3}},
                                                          1, 1, 1, 1, 1, 0, 20, 0, 1);
        QCOMPARE(tiny.opts.value(QStringLiteral("n")), 1.0);
        const ResolvedPreset small = ResolvedPreset::build(ringFrame, {}, {}, {{QStringLiteral("missing"), 1}}, 1, 1, 1, 1, 1, 0,
                                                           200, 1, 0.05);
        QCOMPARE(small.opts.value(QStringLiteral("rMul")), 0.1);
        QVERIFY(!small.opts.contains(QStringLiteral("missing")));
    }

    // The mono preset is read at size 100, so its 127 segments are already scaled and are not the
    // number at size 200. The ring is read at size 200, where the size scale is 1.
    void presetTable() {
        const ResolvedPreset mono = VoiceRingTypes::preset(VoiceRingType::mono, VoiceStyle(), 100);
        QCOMPARE(mono.opts.value(QStringLiteral("segs")), 127.0);
        QCOMPARE(mono.speed, 1.2);
        QCOMPARE(mono.driveGain, 4.0);
        QCOMPARE(mono.lean, (LeanAmounts{0.55, 0.36, 0.28, 0, 0, 0, 0, 1.24, 0.92}));
        const ResolvedPreset ring = VoiceRingTypes::preset(VoiceRingType::ring, VoiceStyle(), 200);
        QCOMPARE(ring.lean, (LeanAmounts{0.21, 0.36, 0.28, 0, 0.49, 1.04, 1.01, 1.24, 0.92}));
        QCOMPARE(ring.voiceSpeed, 0.9);
        QCOMPARE(ring.leanMargin, 32.0);
        // Raw names match by exact case, so "Ring" finds nothing while "mono" finds its type.
        QVERIFY(!VoiceRingTypes::fromRaw(QStringLiteral("Ring")));
        QCOMPARE(*VoiceRingTypes::fromRaw(QStringLiteral("mono")), VoiceRingType::mono);
    }

    // Counts are rounded and then raised to a minimum: 0.4 rings round to 0 and become 1, 2.5
    // round up to 3, and 10 segments become 24. NaN and infinity fall back to the same minimum,
    // which keeps a bad option from asking for an endless frame.
    void ringBuilderCounts() {
        const VoiceInput& quiet = VoiceInput::silent();
        QCOMPARE(ringFrame(100, 0, quiet, {{QStringLiteral("rings"), 0.4}}).strokes.size(), size_t(1));
        QCOMPARE(ringFrame(100, 0, quiet, {{QStringLiteral("rings"), 2.5}}).strokes.size(), size_t(3));
        QCOMPARE(pointsPerStroke(ringFrame(100, 0, quiet, {{QStringLiteral("segs"), 10}})), 24);
        QCOMPARE(pointsPerStroke(ringFrame(100, 0, quiet, {{QStringLiteral("segs"), std::nan("")}})), 24);
        QCOMPARE(ringFrame(100, 0, quiet, {{QStringLiteral("rings"), inf}}).strokes.size(), size_t(1));
        const OrbFrame frame = ringFrame(200, 1, quiet, {});
        QCOMPARE(frame.strokes.size(), size_t(6));
        QVERIFY(frame.light);
        QCOMPARE(frame.light->stops.size(), size_t(9));
        QVERIFY(frame.strokes[0].closed);
        // The light's intensity and the radius with processing.
        VoiceInput thinking;
        // Size and time match those of the quiet frame above, so processing is the one thing that
        // can cause the differences checked here.
        thinking.processing = 1;
        const OrbFrame busy = ringFrame(200, 1, thinking, {});
        QVERIFY(near(busy.light->r, frame.light->r * 0.94));
        QVERIFY(near(busy.light->intensity, frame.light->intensity + 0.5));
        QVERIFY(near(busy.light->halo, frame.light->halo * 1.6));
    }

    void oneRingSitsAtTheRadius() {
        // With one ring, rk = R: the mean distance of its points from the centre is R (the deformation
        // has a mean of zero and is re-centred).
        const OrbFrame frame = ringFrame(200, 0, VoiceInput::silent(), {{QStringLiteral("rings"), 1}, {QStringLiteral("segs"), 400}});
        const Stroke& s = frame.strokes[0];
        double sum = 0;
        for (int i = 0; i < s.count(); ++i) {
            // Points are stored flat as x, y, x, y, so point i sits at 2i and 2i + 1. The centre
            // is 100 because the frame is 200 wide.
            const double dx = s.pts[size_t(2 * i)] - 100, dy = s.pts[size_t(2 * i + 1)] - 100;
            sum += std::hypot(dx, dy);
        }
        QVERIFY(frame.light);
        QVERIFY2(sum / s.count() <= frame.light->r * 1.001, qPrintable(QString::number(sum / s.count())));
        QVERIFY(sum / s.count() > frame.light->r * 0.5);
    }

    // The mono look has a minimum of 48 segments, twice that of the ring look, and still draws one
    // strand when asked for none.
    void monoBuilder() {
        const VoiceInput& quiet = VoiceInput::silent();
        QCOMPARE(pointsPerStroke(monoFrame(100, 0, quiet, {{QStringLiteral("segs"), 20}})), 48);
        QCOMPARE(monoFrame(100, 0, quiet, {{QStringLiteral("rings"), 0}}).strokes.size(), size_t(1));
        const OrbFrame frame = monoFrame(200, 3, quiet, {});
        // A mono frame carries a tube record in place of the light and has no dots, so a painter
        // must check which record is present. The tube also takes the frame's time, 3 here.
        QVERIFY(frame.tube && !frame.light && frame.dots.empty());
        QCOMPARE(frame.tube->saturation, 2.0);
        QCOMPARE(frame.tube->t, 3.0);
        for (const Stroke& s : frame.strokes) {
            // Depth is optional on a stroke, but where present it needs one entry for each
            // opacity, since both are read by the same point index.
            QVERIFY(s.z && s.z->size() == s.a.size());
            for (double a : s.a) QVERIFY(a >= 0 && a <= 1);
            for (double z : *s.z) QVERIFY(z >= -1 && z <= 1);
        }
        // "persp" below 0.02 counts as 0.02.
        QCOMPARE(monoFrame(200, 3, quiet, {{QStringLiteral("persp"), 0}}).strokes[0].pts,
                 monoFrame(200, 3, quiet, {{QStringLiteral("persp"), 0.02}}).strokes[0].pts);
        // Quiet strands sway over time; from soft 0.5 on, the time alone moves nothing.
        QVERIFY(monoFrame(200, 0, quiet, {}).strokes[0].pts != monoFrame(200, 2, quiet, {}).strokes[0].pts);
        VoiceInput loud;
        // 0.6 lies past the 0.5 at which the sway has faded out, so frames at times 0 and 2 must
        // match point for point.
        loud.soft = 0.6;
        QCOMPARE(monoFrame(200, 0, loud, {}).strokes[0].pts, monoFrame(200, 2, loud, {}).strokes[0].pts);
        // restBend 2 counts as 1.
        QCOMPARE(monoFrame(200, 1, quiet, {{QStringLiteral("restBend"), 2}}).strokes[0].pts,
                 monoFrame(200, 1, quiet, {{QStringLiteral("restBend"), 1}}).strokes[0].pts);
    }
};

// The per-frame engine.
class TestVoiceOrbEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first call has no earlier time and takes 1/60. A clock that runs back gives 0 rather
    // than a negative step, and a long gap is cut to 0.05: the last call comes about ten seconds
    // later, so it meets that cap.
    void timeSteps() {
        OrbEngine engine;
        OrbEngine::Input input = ringInput();
        QVERIFY(near(engine.advance(input, 1000).dt, 1.0 / 60));
        QVERIFY(near(engine.advance(input, 1000.01).dt, 0.01, 1e-9));
        QCOMPARE(engine.advance(input, 999).dt, 0.0);
        QCOMPARE(engine.advance(input, 1010).dt, 0.05);
    }

    // The resolver runs again when the inputs it depends on change, not on each frame. The count
    // therefore tells whether the cached preset was reused.
    void presetCache() {
        int resolves = 0;
        OrbEngine engine;
        OrbEngine::Input input = ringInput(&resolves);
        for (int i = 0; i < 5; ++i) engine.advance(input, 100 + i / 60.0);
        QCOMPARE(resolves, 1);
        // Going from an unset dot size to -1 keeps the count at 1, so both count as the same
        // preset.
        input.style.dotSize = -1;
        engine.advance(input, 101);
        QCOMPARE(resolves, 1);
        input.size = 120;
        engine.advance(input, 102);
        QCOMPARE(resolves, 2);
        // NaN is not equal to itself, so the cached key does not match and each of the two frames
        // resolves afresh: 2 + 2 = 4.
        input.style.dots = std::nan("");
        engine.advance(input, 103);
        engine.advance(input, 104);
        QCOMPARE(resolves, 4);
    }

    // The source is a callback that may be costly or tied to a microphone, so the state decides
    // whether it is read. Idle and processing leave the counter at 0; the first speaking frame
    // reads it once.
    void idleFeedsSilence() {
        OrbEngine engine;
        OrbEngine::Input input = ringInput();
        int reads = 0;
        input.source = VoiceSource::fromLevel([&reads] {
            ++reads;
            return 1.0;
        });
        input.state = VoiceState::idle;
        engine.advance(input, 1);
        input.state = VoiceState::processing;
        engine.advance(input, 1.1);
        QCOMPARE(reads, 0);
        QCOMPARE(engine.follower.rawLevel, 0.0);
        input.state = VoiceState::speaking;
        engine.advance(input, 1.2);
        QCOMPARE(reads, 1);
        QVERIFY(engine.follower.rawLevel > 0);
        // A meter without a new block counts as silence.
        input.source = VoiceSource::fromMeter([] { return std::optional<VoiceMeterBlock>(); });
        // The level was above 0 after the speaking frame, so a raw level of 0 shows that the empty
        // meter reading overwrote it instead of leaving the old value standing.
        engine.advance(input, 1.3);
        QCOMPARE(engine.follower.rawLevel, 0.0);
        input.source = VoiceSource::fromMeter([] { return std::optional<VoiceMeterBlock>(VoiceMeterBlock{std::vector<float>(512, 0.1f), 0.2, 46.875}); });
        engine.advance(input, 1.4);
        // The meter's level is multiplied by 5 and by the style's default sensitivity: 5 x 0.2 x
        // 0.85 = 0.85.
        QCOMPARE(engine.follower.rawLevel, 5 * 0.2 * 0.85);
    }

    void stillGlowAndBounce() {
        OrbEngine engine;
        OrbEngine::Input input = ringInput();
        input.still = true;
        input.mood = VoiceMood(0.8, 0.75, 0.5);
        // With still set, one frame is enough: the glow reaches the mood's confidence of 0.5 at
        // once and the bounce stays at rest, where a moving orb would ease towards both.
        const OrbEngine::Step step = engine.advance(input, 5);
        QCOMPARE(engine.glow.amount, 0.5);
        QVERIFY(step.paint.glow && near(step.paint.glow->amount, 0.5));
        QCOMPARE(engine.bounce.x, 0.0);
        // A mood of confidence 0.001 or less is no mood: the glow fades and keeps its colour.
        input.still = false;
        // Saved as a value before the next step, since the engine changes its own colour in place.
        const RGB colour = engine.glow.color;
        input.mood = VoiceMood(0.8, 0.75, 0.001);
        engine.advance(input, 5.05);
        QVERIFY(engine.glow.amount < 0.5);
        QCOMPARE(engine.glow.color, colour);
    }

    // A style saturation above 1 is split: 2 gives a saturation of 1 and the remaining 1 as
    // vividness, while 0.5 stays 0.5 with no vividness. With colourful set, the paint carries
    // colours instead of a glow.
    void colourfulSaturation() {
        OrbEngine engine;
        OrbEngine::Input input = ringInput();
        input.colourful = true;
        input.style.accent = VoiceAccent::green;
        OrbEngine::Step step = engine.advance(input, 1);
        QVERIFY(step.paint.colors && !step.paint.glow);
        QCOMPARE(step.paint.colors->saturation, 1.0);
        QCOMPARE(step.paint.colors->vivid, 1.0);
        input.style.saturation = 0.5;
        step = engine.advance(input, 1.1);
        QCOMPARE(step.paint.colors->saturation, 0.5);
        QCOMPARE(step.paint.colors->vivid, 0.0);
        // No accent and no mood: the saturation follows the (faded) glow.
        input.style.accent.reset();
        step = engine.advance(input, 1.2);
        QCOMPARE(step.paint.colors->saturation, 0.0);
    }

    // With no room on either side, a full level and a direction to the right, the orb has to meet
    // the wall. The pan needs time to build, so the loop allows 240 frames, 4 seconds at 60 a
    // second, and stops at the first contact. The engine must then hold a press above 0 for the
    // frames that follow.
    void leanPressCarriesOver() {
        OrbEngine engine;
        OrbEngine::Input input = ringInput();
        input.direction = 1;
        input.left = input.right = 0;
        input.state = VoiceState::speaking;
        input.source = VoiceSource::fromLevel([] { return 1.0; });
        bool contact = false;
        for (int i = 0; i < 240 && !contact; ++i) contact = engine.advance(input, 10 + i / 60.0).frame.contact.has_value();
        QVERIFY(contact);
        QVERIFY(engine.press > 0);
    }
};

// The canvas and the ring as widgets.
class TestVoiceOrbCanvas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A pad is the lean's reach, cut to the free room, plus the lean margin. At size 100 the reach
    // is 43, so both pads are 43 + 32 = 75 while no room has been measured.
    void padsAndRoom() {
        VoiceStyle style;
        style.lean = LeanAmounts{0.21, 0.36, 0.28};
        style.leanMargin = 32;
        VoiceCanvas canvas(nullptr, [](double size) { return VoiceRingTypes::preset(VoiceRingType::ring, VoiceStyle(), size); },
                           VoiceState::idle, VoiceSource::silence(), style, std::nullopt, std::nullopt, 100, false);
        VoiceCanvas::Pads pads = canvas.pads();
        QCOMPARE(pads.margin, 43.0);
        QCOMPARE(pads.left, 75.0);
        QCOMPARE(pads.right, 75.0);
        // The window's edge 10 points left of the orb: no room on the left.
        canvas.measureRoom(QRectF(10, 0, 100, 100), 32, 400);
        pads = canvas.pads();
        QCOMPARE(pads.left, 32.0);
        QCOMPARE(canvas.room().second, std::floor(400 - 110 - 32.0));
        // A move of one point or less keeps the room.
        const auto room = canvas.room();
        // Measured afresh, the right side would be 257. Keeping 258 avoids resizing the image for
        // tiny moves.
        canvas.measureRoom(QRectF(11, 0, 100, 100), 32, 400);
        QCOMPARE(canvas.room(), room);
        // This move is large enough to count, and the room on the left becomes 60 - 32 = 28.
        canvas.measureRoom(QRectF(60, 0, 100, 100), 32, 400);
        QCOMPARE(canvas.room().first, 28.0);
        // No lean at all: no pads.
        style.lean = LeanAmounts{};
        // A lean of zeros drops the margin as well, so the pads are 0 and not 32.
        canvas.setStyle(style);
        QCOMPARE(canvas.pads().left, 0.0);
        QCOMPARE(canvas.pads().right, 0.0);
    }

    // A leaning orb reaches past its square: the image is padded on both sides, and the overflow
    // surface shows it over the neighbours while the canvas keeps the square as its layout size.
    void leaningOrbOverflowsTheSquare() {
        const std::unique_ptr<UiKit> made = makeTestKit([] { return 0.0; });
        QWidget host;
        host.resize(600, 240);
        // The host owns the ring and deletes it. The kit is declared before the host and so is
        // destroyed after it, which keeps the pointer given to the ring valid for the ring's whole
        // life.
        auto* ring = new VoiceRing(VoiceRingType::ring, VoiceSource::fromLevel([] { return 0.9; }), VoiceStyle(), 100, made.get(), &host);
        ring->move(250, 60);
        ring->setState(VoiceState::speaking);
        ring->setDirection(1);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        VoiceCanvas& canvas = ring->canvas();
        QCOMPARE(canvas.size(), QSize(100, 100));
        double time = 1000;
        // Times are made up in steps of 1/60, so the pan does not depend on how fast the test
        // runs. The loop ends once the pan reaches 0.8, or after 400 frames, in which case the
        // next check fails.
        for (int i = 0; i < 400 && canvas.lastStep().voice.pan < 0.8; ++i) canvas.render(time += 1.0 / 60);
        QVERIFY(canvas.lastStep().voice.pan >= 0.8);
        // Room enough on both sides: each pad is the lean's reach (43) plus the lean margin (32).
        QCOMPARE(canvas.imagePads().left, 75.0);
        QCOMPARE(canvas.imagePads().right, 75.0);
        // Kept as a reference on purpose: after the later render with no lean, the same name must
        // show the new, narrower picture.
        const QImage& image = canvas.image();
        const double dpr = image.devicePixelRatio();
        // The picture spans left pad, square and right pad, 75 + 100 + 75 = 250 points, times the
        // device pixel ratio and rounded up.
        QCOMPARE(image.width(), int(std::ceil(250 * dpr)));
        // Counts visible pixels right of the square. In the picture the square runs from 75 to
        // 175, so x starts at 175; an opacity of 16 or less is ignored as a faint fringe.
        int beyond = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = int(175 * dpr); x < image.width(); ++x) beyond += qAlpha(image.pixel(x, y)) > 16 ? 1 : 0;
        QVERIFY2(beyond > 20, qPrintable(QString::number(beyond)));

        QWidget* surface = canvas.overflow();
        QVERIFY(surface);
        // The surface uses the host's coordinates: it starts one left pad before the ring's x of
        // 250 and is as wide as the whole picture.
        QCOMPARE(surface->geometry(), QRect(250 - 75, 60, 250, 100));
        // The surface lies over neighbouring widgets, so it must let clicks through to them, and
        // assistive tools must not meet the orb a second time beside the canvas.
        QVERIFY(surface->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(surface->isVisible());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(surface);
        QVERIFY(face && face->state().invisible);
        // The window shows the orb right of the square; hiding the surface takes it away.
        const QRect strip(350, 60, 75, 100);
        const QImage shown = host.grab(strip).toImage();
        surface->hide();
        QVERIFY(host.grab(strip).toImage() != shown);
        surface->show();
        // The surface follows the canvas when its branch moves.
        ring->move(200, 40);
        QCOMPARE(surface->geometry(), QRect(200 - 75, 40, 250, 100));

        // No lean at all: no pads, the picture is the square.
        VoiceStyle still;
        // Zeros are set explicitly here. An unset lean would bring back the preset's own lean, and
        // with it the pads.
        still.lean = LeanAmounts{};
        canvas.setStyle(still);
        canvas.render(time += 1.0 / 60);
        QCOMPARE(canvas.imagePads().left, 0.0);
        QCOMPARE(canvas.imagePads().right, 0.0);
        QCOMPARE(image.width(), int(std::ceil(100 * dpr)));
        QCOMPARE(surface->geometry(), QRect(200, 40, 100, 100));
        // Hiding the ring must also hide the surface, or the last picture would stay on the host.
        ring->hide();
        QVERIFY(!surface->isVisible());
    }

    void ticksOnlyWhileShownAndNotPaused() {
        const std::unique_ptr<UiKit> made = makeTestKit([] { return 0.0; });
        UiKit& kit = *made;
        kit.desktop().setDarkOverride(true);
        VoiceStyle style;
        style.theme = VoiceTheme::light;
        // Declared after the kit, so the ring goes first and can still reach the kit's frame
        // source while it is destroyed.
        VoiceRing ring(VoiceRingType::ring, VoiceSource::silence(), style, 120, &kit);
        VoiceCanvas& canvas = ring.canvas();
        // A light theme paints light on a dark desktop; auto follows the desktop.
        QVERIFY(!canvas.dark());
        style.theme = VoiceTheme::automatic;
        canvas.setStyle(style);
        QVERIFY(canvas.dark());
        // Being built is not enough to tick. The canvas subscribes when shown, and pausing or
        // hiding ends that again, so an unseen orb costs no frames.
        QVERIFY(!canvas.ticking());
        ring.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ring));
        QVERIFY(canvas.ticking());
        kit.frames().tickNow();
        QVERIFY(!canvas.image().isNull());
        style.paused = true;
        canvas.setStyle(style);
        QVERIFY(!canvas.ticking());
        QVERIFY(canvas.still());
        style.paused = false;
        canvas.setStyle(style);
        QVERIFY(canvas.ticking());
        ring.hide();
        QVERIFY(!canvas.ticking());
        // Counts the subscribers at the source itself, which would also reveal a subscription left
        // behind while the canvas reports that it is not ticking.
        QCOMPARE(kit.frames().subscriberCount(), 0);
    }

    // The accessible name is the state's label, so idle reads as "Waiting", and it changes with
    // the state without a render.
    void ringNamesItsState() {
        VoiceRing ring(VoiceRingType::mono, VoiceSource::silence(), VoiceStyle(), 120);
        QCOMPARE(ring.canvas().accessibleName(), QStringLiteral("Waiting"));
        ring.setState(VoiceState::speaking);
        QCOMPARE(ring.canvas().accessibleName(), QStringLiteral("Speaking"));
        ring.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ring));
        // The interface is fetched once and asked again after the ring is hidden from assistive
        // tools, so its state has to be worked out on each request.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&ring.canvas());
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Graphic);
        QVERIFY(!face->state().invisible);
        ring.setAccessibleHidden(true);
        QVERIFY(face->state().invisible);
        // There is no mood until one is set. An emotion then stands for a fixed mood with full
        // confidence.
        QVERIFY(!ring.mood());
        ring.setEmotion(VoiceOrbEmotion::calm);
        QCOMPARE(*ring.mood(), VoiceMood(0.6, 0.15, 1));
    }

    // The ring is not shown; frames are rendered by hand, 0.05 seconds apart, the longest step the
    // engine accepts, so no time is lost to its cap. 12 loud frames cover about 0.6 seconds and
    // the 48 quiet ones 2.4 seconds, enough for the level to fall.
    void ringFollowsItsLevel() {
        double level = 0.9;
        VoiceRing ring(VoiceRingType::ring, VoiceSource::fromLevel([&level] { return level; }), VoiceStyle(), 60);
        ring.setState(VoiceState::speaking);
        for (int i = 0; i < 12; ++i) ring.canvas().render(100 + i * 0.05);
        QVERIFY(ring.shownLevel() > 0.5);
        // Copied by value, so the renders that follow cannot change the picture it is compared
        // with.
        const QImage loud = ring.canvas().image();
        level = 0;
        ring.setState(VoiceState::idle);
        for (int i = 12; i < 60; ++i) ring.canvas().render(100 + i * 0.05);
        QVERIFY(ring.shownLevel() < 0.2);
        QVERIFY(ring.canvas().image() != loud);
    }
};

// The classes with Q_OBJECT are declared in this source file, so their moc output is included at
// the end, after the classes it refers to.
QL_TEST(TestVoiceOrbPresets)
QL_TEST(TestVoiceOrbEngine)
QL_TEST(TestVoiceOrbCanvas)
#include "tst_VoiceOrbEngine.moc"
