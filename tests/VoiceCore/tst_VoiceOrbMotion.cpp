/*
 * Tests the numbers behind the orb's motion without any widget or engine: point and noise helpers,
 * the lean and its bounce, moods and glow, and the follower that turns sound into levels, clocks,
 * spin and pan. Inputs are chosen so that the results can be worked out by hand, often with a
 * single dot in a canvas of 100. The follower and the spring keep state between calls; a sound is
 * fed first and then a step of a given length is taken, and long loops let the values settle.
 */
#include "Quorlith/VoiceCore/Orb/OrbFrame.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"
#include "Quorlith/VoiceCore/Orb/VoiceFollower.h"
#include "Quorlith/VoiceCore/Orb/VoiceMood.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace voice;

namespace {

bool near(double a, double b, double eps = 1e-9) { return std::abs(a - b) <= eps; }
// Passed as the room on a side, this means that there is no wall there.
constexpr double inf = std::numeric_limits<double>::infinity();

// A frame of one dot at (x, 50) of radius r, in a canvas of 100.
OrbFrame oneDot(double x, double r = 2) {
    OrbFrame frame;
    frame.dots.push_back({x, 50, 0, r, 0, 1});
    return frame;
}

// The common starting point of the follower tests. It is returned by value, so a test can change
// one field without affecting the others.
FollowerConfig config() {
    FollowerConfig c;
    c.threshold = 0.04;
    c.attack = 0.06;
    c.release = 0.32;
    c.idle = 0.1;
    c.calm = 0.4;
    c.rate = 1;
    c.driveGain = 2;
    return c;
}

}  // namespace

// Lets RGB serve as a test data column, which stores its values by meta type. It has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(RGB)

// The shared numeric helpers and the frame records.
class TestVoiceOrbGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Heights are taken at the middle of equal slices: point 0 of 1 lies at y = 1 - 1 = 0, and
    // point 0 of 2 at y = 1 - 0.5 = 0.5, which leaves a radius of sqrt(1 - 0.25) = sqrt(0.75). No
    // point falls exactly on a pole.
    void fibonacciPoints() {
        const Vec3 one = fibonacciPoint(0, 1);
        QVERIFY(near(one[0], 1) && near(one[1], 0) && near(one[2], 0));
        const Vec3 two = fibonacciPoint(0, 2);
        QVERIFY(near(two[0], std::sqrt(0.75)) && near(two[1], 0.5) && near(two[2], 0));
    }

    // The reach sets how much space is kept beside the orb. With no lean it is exactly 0; a push
    // of 1 gives 38 at size 100, slightly more than the 36 points that such a push travels.
    void reachAndBounce() {
        QCOMPARE(LeanAmounts{}.reach(100), 0.0);
        QCOMPARE((LeanAmounts{1, 0, 0, 0, 0, 0, 0, 0, 0}.reach(100)), 38.0);
        QCOMPARE((LeanAmounts{0.21, 0.36, 0.28}.reach(100)), 43.0);
        // A long frame is cut into short steps so that the spring stays stable. The counts fit
        // steps of at most 1/240 second: 0.05 x 240 = 12, while 0.001 x 240 = 0.24 still takes
        // one.
        QCOMPARE(EdgeBounce::subSteps(0.001), 1);
        QCOMPARE(EdgeBounce::subSteps(0.05), 12);
        // Before the orb first reaches the wall a pull-back shows as 0; once landed, the swing on both
        // sides of the target shows.
        EdgeBounce spring;
        QCOMPARE(spring.step(1, 0.001), 0.0);
        double most = 0, least = 0;
        // One second at 60 frames gives the spring time to land and swing to both sides of its
        // target.
        for (int i = 0; i < 60; ++i) {
            const double o = spring.step(1, 1.0 / 60);
            most = std::max(most, o);
            least = std::min(least, o);
        }
        QVERIFY(spring.landed);
        QVERIFY(most > 0);
        QVERIFY(least < 0);
        // A target of 0 means that the wall is gone. Clearing the flag makes the next contact
        // count as a first one again, with its pull-back hidden.
        spring.step(0, 1.0 / 60);
        QVERIFY(!spring.landed);
    }

    void rippleScaleAndMean() {
        // The frequency is one over the scale, so 2 gives 0.5. A scale of 0.01 would give 100 but
        // is held at 20, which keeps the ripple from turning into noise.
        QCOMPARE(RippleField(1, 1, 0, 0.01).frequency(), 20.0);
        QCOMPARE(RippleField(1, 1, 0, 2).frequency(), 0.5);
        // Zero mean over the unit sphere, checked on many Fibonacci points.
        const RippleField field(0.3, 0.2, 1.7, 1.75);
        // A zero mean lets the ripple change the shape without making the orb larger or smaller on
        // average. The sample is finite, so the sum is not exactly 0 and the check allows 0.002.
        double sum = 0;
        const int n = 4000;
        for (int i = 0; i < n; ++i) {
            const Vec3 p = fibonacciPoint(i, n);
            sum += field(p[0], p[1], p[2]);
        }
        QVERIFY2(std::abs(sum / n) < 2e-3, qPrintable(QString::number(sum / n)));
    }

    void frameAssemblyKeepsOrder() {
        // The x values 1 to 4 serve as labels. Dot 1 is dropped because its opacity 0.019 is below
        // 0.02, while dot 2 at exactly 0.02 stays. Dot 4 comes first for its depth of -1, and dots
        // 2 and 3 share a depth and keep their given order. The radius 0.1 is raised to the
        // minimum 0.3.
        const OrbFrame frame = OrbFrame::make({{1, 0, 0.5, 0.1, 0, 0.019}, {2, 0, 0.5, 0.1, 0, 0.02}, {3, 0, 0.5, 1, 0, 1},
                                               {4, 0, -1, 1, 0, 1}},
                                              {}, 0.3);
        QCOMPARE(frame.dots.size(), size_t(3));
        QCOMPARE(frame.dots[0].x, 4.0);
        QCOMPARE(frame.dots[1].x, 2.0);
        QCOMPARE(frame.dots[1].r, 0.3);
        QCOMPARE(frame.dots[2].x, 3.0);
    }

    void hashesAreTheOnesSpecified() {
        // The hashes must give fixed values, or the same orb would look different. For (1, 2, 3)
        // the products are 1 x 127.1, 2 x 311.7 and 3 x 74.7. At whole coordinates the noise needs
        // no blending and equals the hash of that point.
        QVERIFY(near(hash2(0, 0), 0));
        QVERIFY(near(hash3(1, 2, 3), fract(std::sin(127.1 + 623.4 + 224.1) * 43758.5453)));
        QVERIFY(near(valueNoise(1, 2, 3), hash3(1, 2, 3)));
        QCOMPARE(countOption(2.5, 1), 3);
        QCOMPARE(countOption(0.4, 1), 1);
        QCOMPARE(countOption(std::nan(""), 24), 24);
        QCOMPARE(countOption(inf, 48), 48);
        // A huge negative number does not fit an int, so it has to be limited before the
        // conversion; the result is the minimum, 1.
        QCOMPARE(countOption(-1e300, 1), 1);
    }

    // The lean pass, case by case.
    void leanPass() {
        const LeanAmounts push{1, 0, 0, 0, 0, 0, 0, 0, 0};
        // A tiny pan leaves the frame alone.
        OrbFrame still = oneDot(50);
        // Without the cut-off the dot would move by 0.0019 x 36, about 0.07 points, and the exact
        // comparison would fail.
        still.applyLean(push, 0.0019, 100, inf, inf, 0);
        QCOMPARE(still.dots[0].x, 50.0);
        // A left pan moves left by the full push with no wall: f = 1, travel 0.5 x 36.
        OrbFrame left = oneDot(50);
        left.applyLean(push, -0.5, 100, inf, inf, 0);
        QVERIFY(near(left.dots[0].x, 32));
        QVERIFY(!left.contact);
        // A dot already at the wall: fit 0, press 1, nothing moves by the push.
        const LeanAmounts squash{1, 0, 0, 1, 0, 0, 0, 0, 0};
        // The dot's centre is at 98 and its radius is 2, so it already touches the edge at 100,
        // and with a room of 0 there is nothing left to travel.
        OrbFrame wall = oneDot(98);
        wall.dots.push_back({97, 40, 0, 2, 0, 1});
        wall.applyLean(squash, 0.5, 100, 0, 0, 0);
        QVERIFY(wall.contact);
        QCOMPARE(wall.contact->press, 1.0);
        QCOMPARE(wall.contact->side, 1.0);
        QCOMPARE(wall.contact->x, 98.0);
        QVERIFY(!wall.contact->lens);
        // fit 0.825 gives press 0.5: room for 0.825 of an 18-point travel.
        OrbFrame partly = oneDot(50);
        partly.dots.push_back({50, 45, 0, 2, 0, 1});
        // Room is measured from the canvas's edge and is negative here: 14.85 + 52 - 100 = -33.15
        // puts the wall at 66.85. The dot's right side is at 52, so it can travel 14.85 of its 18
        // points.
        partly.applyLean(push, 0.5, 100, inf, 0.825 * 18 + 2 + 50 - 100, 0);
        QVERIFY(partly.contact);
        QVERIFY(near(partly.contact->press, 0.5, 1e-9));
        // A bounce overshoot raises the squeeze, never past 1.4; a lens appears with it.
        const LeanAmounts lens{1, 0, 0, 1, 3, 1, 1, 1, 1};
        OrbFrame pressed = oneDot(98);
        pressed.dots.push_back({98, 40, 0, 2, 0, 1});
        // The bounce of 5 is far past the limit, so the squeeze stops at 1.4 and the depth is 0.55
        // x 36 x 1.4 = 27.72. The 36 is the travel at full pan, although the pan is 0.5.
        pressed.applyLean(lens, 0.5, 100, 0, 0, 5);
        QVERIFY(pressed.contact && pressed.contact->lens);
        QCOMPARE(pressed.contact->depth, 0.55 * 36 * 1.4);
        QCOMPARE(pressed.contact->lens->zone, 0.9 * 36);
        // lens 0 gives no lens record and no gap.
        OrbFrame plain = oneDot(98);
        plain.dots.push_back({98, 40, 0, 2, 0, 1});
        plain.applyLean({1, 0, 0, 1, 0, 1, 1, 1, 1}, 0.5, 100, 0, 0, 0);
        QVERIFY(plain.contact && !plain.contact->lens);
        // An empty stroke adds nothing to the fit.
        OrbFrame empty = oneDot(50);
        empty.strokes.push_back({});
        // A stroke without points has no left or right end. Reading one anyway could distort the
        // fit, but the dot still travels its full 18 points, from 50 to 68.
        empty.applyLean(push, 0.5, 100, inf, inf, 0);
        QVERIFY(near(empty.dots[0].x, 68));
    }

    // The light and its glints take the same shift as a dot would, 0.5 x 36 = 18. Were either left
    // behind, the highlight would slide off the leaning orb.
    void leanMovesTheLight() {
        OrbFrame frame = oneDot(50);
        frame.light = FrameLight{};
        frame.light->cx = 50;
        frame.light->cy = 50;
        frame.light->glints.push_back({50, 50, 1, 1});
        frame.applyLean({1, 0, 0, 0, 0, 0, 0, 0, 0}, 0.5, 100, inf, inf, 0);
        QVERIFY(near(frame.light->cx, 68));
        QVERIFY(near(frame.light->glints[0].x, 68));
    }
};

// Moods, their colours and the glow.
class TestVoiceOrbMood : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The four corner colours. At high arousal, valence 0.35 to either side is already enough for
    // the pure colour; the blending happens between those two points.
    void moodColours_data() {
        QTest::addColumn<double>("valence");
        QTest::addColumn<double>("arousal");
        QTest::addColumn<RGB>("expected");
        QTest::newRow("red when excited and unpleasant") << -0.35 << 1.0 << RGB{255, 104, 104};
        QTest::newRow("rose when quiet and unpleasant") << -0.8 << 0.0 << RGB{230, 92, 112};
        QTest::newRow("green when excited and pleasant") << 0.35 << 1.0 << RGB{92, 224, 150};
        QTest::newRow("blue when quiet and pleasant") << 1.0 << 0.0 << RGB{104, 162, 255};
    }
    void moodColours() {
        QFETCH(double, valence);
        QFETCH(double, arousal);
        QFETCH(RGB, expected);
        const RGB c = VoiceMood::color(valence, arousal);
        QVERIFY2(near(c.r, expected.r, 0.01) && near(c.g, expected.g, 0.01) && near(c.b, expected.b, 0.01),
                 qPrintable(QStringLiteral("%1 %2 %3").arg(c.r).arg(c.g).arg(c.b)));
    }

    // Valence 0 lies halfway between the red and the green corner. Averaging the RGB values
    // directly would give another colour, (173.5, 164, 127), so this pins down where the mixing
    // takes place.
    void midpointIsTheOkLabMidpoint() {
        const Lab red = oklab({255, 104, 104}), green = oklab({92, 224, 150});
        const RGB expected = rgb({(red[0] + green[0]) / 2, (red[1] + green[1]) / 2, (red[2] + green[2]) / 2});
        const RGB c = VoiceMood::color(0, 1);
        QVERIFY(near(c.r, expected.r, 1e-9) && near(c.g, expected.g, 1e-9) && near(c.b, expected.b, 1e-9));
    }

    void oklabRoundTrips() {
        // Black and white cover both ends of the range. The small tolerance takes up the rounding
        // of the conversion matrices.
        for (const RGB& c : {RGB{0, 0, 0}, RGB{255, 255, 255}, RGB{12, 200, 99}, RGB{255, 104, 104}}) {
            const RGB back = rgb(oklab(c));
            QVERIFY(near(back.r, c.r, 0.01) && near(back.g, c.g, 0.01) && near(back.b, c.b, 0.01));
        }
        QVERIFY(near(oklab({255, 255, 255})[0], 1, 1e-4));
    }

    void moodsClampAndCombine() {
        // Valence is held to -1..1, arousal and confidence to 0..1. With no mood on either side
        // the result is neutral, with a resting arousal of 0.3 and no confidence.
        QCOMPARE(VoiceMood(-2, 1.5, -1), VoiceMood(-1, 1, 0));
        QCOMPARE(VoiceMood::combine(std::nullopt, std::nullopt, 0.5), VoiceMood(0, 0.3, 0));
        const VoiceMood a(0.6, 0.9, 0.5);
        // The last argument shares the say between the two moods, in opposite ways: at 0 the first
        // has no part in the arousal, at 1 none in the valence. At 0.5 a missing second mood does
        // not water the first one down, so 0.9 and 0.6 come through whole.
        QCOMPARE(VoiceMood::combine(a, std::nullopt, 0.5).arousal, 0.9);
        QCOMPARE(VoiceMood::combine(a, std::nullopt, 0).arousal, 0.3);
        QCOMPARE(VoiceMood::combine(a, std::nullopt, 0.5).valence, 0.6);
        QCOMPARE(VoiceMood::combine(a, std::nullopt, 1).valence, 0.0);
        // Two moods support each other: 1 - 0.5 x 0.5 = 0.75, more than either alone and not above
        // 1.
        QCOMPARE(VoiceMood::combine(VoiceMood(0, 0, 0.5), VoiceMood(0, 0, 0.5), 0.5).confidence, 0.75);
        QCOMPARE(VoiceMoods::mood(VoiceOrbEmotion::calm), VoiceMood(0.6, 0.15, 1));
        QVERIFY(!VoiceMoods::emotion(QStringLiteral("Calm")));
        QCOMPARE(*VoiceMoods::accent(QStringLiteral("red")), VoiceAccent::red);
        // Every case listed once, in order, each found again by its name.
        const QStringList emotions{"positive", "negative", "calm"}, accents{"green", "red", "blue"};
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(VoiceMoods::rawValue(VoiceMoods::allEmotions.at(i)), emotions.at(qsizetype(i)));
            QCOMPARE(VoiceMoods::emotion(emotions.at(qsizetype(i))), std::optional(VoiceMoods::allEmotions.at(i)));
            QCOMPARE(VoiceMoods::rawValue(VoiceMoods::allAccents.at(i)), accents.at(qsizetype(i)));
            QCOMPARE(VoiceMoods::accent(accents.at(qsizetype(i))), std::optional(VoiceMoods::allAccents.at(i)));
        }
    }

    void glowFollows() {
        GlowFollower glow;
        // So weak a glow can hardly be seen, so its colour may jump; easing would show a mix with
        // the previous colour as the glow rises.
        glow.update(RGB{200, 100, 50}, 0.02, false, 1.0 / 60);
        // Below 0.03 the colour jumps to its target.
        QCOMPARE(glow.color, (RGB{200, 100, 50}));
        // With still set the amount goes straight to its target, even in a step of 0 seconds.
        glow.update(RGB{200, 100, 50}, 1, true, 0);
        QCOMPARE(glow.amount, 1.0);
        // From 0.03 on the colour eases.
        glow.update(RGB{0, 0, 0}, 1, false, 0.1);
        QVERIFY(glow.color.r < 200 && glow.color.r > 100);
        // No colour and still: the amount drops at once, the colour stays.
        const RGB before = glow.color;
        // The colour is kept so that a glow that fades out does not change its hue on the way.
        glow.update(std::nullopt, 1, true, 0.1);
        QCOMPARE(glow.amount, 0.0);
        QCOMPARE(glow.color, before);
    }
};

// The follower: gate, floors, clocks, spin and pan.
class TestVoiceOrbFollower : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The threshold itself gives 0 and a full level gives 1. Just above the threshold the curve is
    // steeper than a straight line, which would give 0.01 / 0.96, about 0.0104, so soft speech is
    // still seen.
    void gate() {
        QCOMPARE(VoiceFollower::gate(0.04, 0.04), 0.0);
        QVERIFY(near(VoiceFollower::gate(1, 0.04), 1));
        QVERIFY(VoiceFollower::gate(0.05, 0.04) > 0.02);
    }

    void zeroStepFreezes() {
        VoiceFollower f;
        f.feed(0.8, 1);
        f.step(config(), false, 0.1);
        // A full copy of the follower, taken after a real step so that the values compared have
        // already moved. The loud feed is still pending, yet a step of 0 must not act on it.
        const VoiceFollower before = f;
        f.step(config(), false, 0);
        QCOMPARE(f.level, before.level);
        QCOMPARE(f.clock, before.clock);
        QCOMPARE(f.t, before.t);
        QCOMPARE(f.pan, before.pan);
        QCOMPARE(f.bands, before.bands);
    }

    // Still stops the clocks and the spin but not the change of state: processing goes on rising.
    // With the clocks at rest the idle lift cannot swing, so a fixed value takes its place.
    void stillStandsTheClocks() {
        VoiceFollower f;
        FollowerConfig c = config();
        c.processing = true;
        const VoiceInput in = f.step(c, true, 0.05);
        QCOMPARE(f.clock, 0.0);
        QCOMPARE(f.t, 0.0);
        QCOMPARE(f.drive, 0.0);
        QCOMPARE(f.spin, 0.0);
        QVERIFY(f.proc > 0);
        // The idle lift sits at its midpoint: 0.5 x idle x (1 - proc).
        QVERIFY(near(in.level, 0.5 * 0.1 * (1 - f.proc)));
    }

    void zeroTimeConstantsJump() {
        VoiceFollower f;
        FollowerConfig c = config();
        // A time constant of 0 means no easing and must not lead to a division by zero: the level
        // arrives in a single step.
        c.attack = 0;
        c.idle = 0;
        f.feed(1, 1);
        f.step(c, false, 1.0 / 60);
        QVERIFY(near(f.level, 1, 1e-6));
    }

    void panIsClampedAndGated() {
        VoiceFollower f;
        FollowerConfig c = config();
        c.direction = 3;
        // Starts above the quiet limit of 0.06, so the pan is free to move from the first step.
        // 600 steps are 10 seconds, enough to come within 0.02 of the target.
        f.heard = 0.5;
        for (int i = 0; i < 600; ++i) {
            f.feed(1, 1);
            f.step(c, false, 1.0 / 60);
        }
        QVERIFY(near(f.pan, 1, 0.02));
        // A direction outside -1..1 is cut to the nearest end, so the pan settles at 1 or -1 and
        // not at 3.
        c.direction = -3;
        for (int i = 0; i < 600; ++i) {
            f.feed(1, 1);
            f.step(c, false, 1.0 / 60);
        }
        QVERIFY(near(f.pan, -1, 0.02));
        // Quiet (heard 0.06 or below) pulls the pan home whatever the direction.
        c.direction = 1;
        // 20 seconds, since the heard level has to fall below its limit before the pan starts
        // home.
        for (int i = 0; i < 1200; ++i) {
            f.silence();
            f.step(c, false, 1.0 / 60);
        }
        QVERIFY(f.heard <= 0.06);
        QVERIFY(std::abs(f.pan) < 0.05);
    }

    void firstMeterFeedSetsTheFloors() {
        VoiceFollower f;
        std::vector<float> spectrum(512, 0.0f);
        for (size_t i = 1; i <= 7; ++i) spectrum[i] = 0.5f;
        // The first reading becomes the background itself, so bands and spectrum start at 0
        // instead of flashing with noise that was there before. The overall level has no such
        // floor: 5 x 0.1 x 1 = 0.5.
        f.feed(spectrum, 0.1, 46.875, 1, 1.0 / 60);
        QCOMPARE(f.rawLevel, 0.5);
        QCOMPARE(f.rawBands, (Lanes{0, 0, 0}));
        QCOMPARE(f.rawSpectrum, std::vector<double>(16, 0.0));
        // The low band averages bins 1 to 7 at 48 kHz: its floor is 0.5.
        QCOMPARE(f.floor[0], 0.5);
        // 80 / 46.875 = 1.7 is rounded down to bin 1, and 300 / 46.875 = 6.4 up to bin 7. Taking
        // in one more bin on either side would lower the average to 3.5 / 8 = 0.4375.
        QCOMPARE(VoiceFollower::binAverage(spectrum, 80, 300, 46.875), 0.5);
        // Nothing to measure: an empty spectrum or a bin width that is not positive.
        QCOMPARE(VoiceFollower::binAverage({}, 80, 300, 46.875), 0.0);
        QCOMPARE(VoiceFollower::binAverage(spectrum, 80, 300, 0), 0.0);
    }

    // Without processing, a turn that has begun is finished rather than broken off. Over one
    // minute of frames the spin must not go back, pass the full turn or move faster than 0.3 a
    // second.
    void spinGlidesToTheTurn() {
        VoiceFollower f;
        f.spin = 0.1;
        double previous = f.spin;
        for (int i = 0; i < 60 * 60; ++i) {
            f.silence();
            f.step(config(), false, 1.0 / 60);
            QVERIFY(f.spin >= previous);
            QVERIFY(f.spin <= fullTurn + 1e-12);
            QVERIFY(f.spin - previous <= 0.3 / 60 + 1e-12);
            previous = f.spin;
        }
        QVERIFY(fullTurn - f.spin < 0.01);
        // Within a millionth of a turn above a whole turn counts as done.
        VoiceFollower done;
        // Rounding can leave the spin a hair above a whole turn. Without this tolerance the
        // follower would take the next whole turn as its goal and go round once more.
        done.spin = fullTurn * (1 + 1e-7);
        done.step(config(), false, 1.0 / 60);
        QVERIFY(std::abs(done.spin - fullTurn) < 1e-5);
    }
};

QL_TEST(TestVoiceOrbGeometry)
QL_TEST(TestVoiceOrbMood)
QL_TEST(TestVoiceOrbFollower)
#include "tst_VoiceOrbMotion.moc"
