/*
 * Checks how a bot face's motion is turned into keyframe tracks that can be played back and
 * cached. A pose becomes one frame of 51 channels through frameValues, frames are laid end to end
 * in a flat vector, and makeBake reduces the channels of each role to a track with times from 0 to
 * 1. bakeLoop, bakeOnce and bakeTransition build on that, and botHandOverTrack prepares a track
 * for being joined part-way. Fixed names and variants make the bakes repeatable, which lets the
 * tests compare whole tracks and lets BotBakeCache reuse them by key.
 */
#include "Quorlith/BotFace/BotBake.h"
#include "Quorlith/BotFace/BotBakeCache.h"
#include "tests/support/TestMain.h"

#include <QThread>
#include <QTest>
#include <cmath>

// Needed for the flags to serve as a test data column. The macro specialises a Qt template and so
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(BotBakeFlags)

namespace {

// The tolerance is absolute, not relative, so it also works where the expected value is zero.
// Callers pass a wider one where the result depends on whole samples.
bool near(double a, double b, double eps = 1e-9) { return std::abs(a - b) < eps; }

BotBakeFlags makeFlags(bool busy, bool playful, bool calm, bool hero) {
    // `thinking` and `restEyes` keep their defaults; tests that need them set them afterwards.
    BotBakeFlags flags;
    flags.busy = busy;
    flags.playful = playful;
    flags.calm = calm;
    flags.hero = hero;
    return flags;
}

// Frames of 51 channels at rest, each passed through `shape` to set the channels a test moves.
std::vector<double> frames(int count, const std::function<void(int, BotLayerFrame&)>& shape) {
    // The result is flat: channel c of frame i is found at i * botFrameChannels + c, the layout
    // that makeBake and keyframeIndices read.
    std::vector<double> out;
    for (int i = 0; i < count; ++i) {
        BotLayerFrame frame = frameValues(botRestPose(), BotFaceMetrics::of(BotShapeKind::circle));
        shape(i, frame);
        out.insert(out.end(), frame.v.begin(), frame.v.end());
    }
    return out;
}

// The largest distance between every frame of a channel and the line through the track's keys.
double reductionError(const std::vector<double>& all, int count, const BotRole& role, const BotTrack& track) {
    double worst = 0;
    for (int i = 0; i < count; ++i) {
        // Track times run from 0 to 1 whatever the real duration. A single frame has no interval
        // to divide by and sits at 0.
        const double t = count < 2 ? 0 : double(i) / (count - 1);
        const std::vector<double> sample = sampleTrack(track, t);
        const auto channels = role.channels();
        for (size_t c = 0; c < channels.size(); ++c) {
            // sampleTrack returns the values in the order of the role's own channels, so c indexes
            // the sample while channels[c] finds the place in the full frame.
            worst = std::max(worst, std::abs(sample[c] - all[size_t(i) * botFrameChannels + size_t(channels[c])]));
        }
    }
    return worst;
}

}  // namespace

class TestBake : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restFrame() {
        const BotLayerFrame circle = frameValues(botRestPose(), BotFaceMetrics::of(BotShapeKind::circle));
        const std::array<double, 15> fixed = {0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0.17, 1};
        for (int ch = 0; ch < 15; ++ch) QVERIFY2(near(circle.v[size_t(ch)], fixed[size_t(ch)]), qPrintable(QString::number(ch)));
        // The last 36 channels are four blocks of nine, one place for each eye kind. Blocks 15 and
        // 24 hold the glyph opacities of the left and right eye, so at rest only kind 0, the pill,
        // is visible. Blocks 33 and 42 are 1 for hidden glyphs too.
        for (int k = 0; k < botEyeKindCount; ++k) {
            QCOMPARE(circle.v[size_t(15 + k)], k == 0 ? 1.0 : 0.0);
            QCOMPARE(circle.v[size_t(24 + k)], k == 0 ? 1.0 : 0.0);
            QCOMPARE(circle.v[size_t(33 + k)], 1.0);
            QCOMPARE(circle.v[size_t(42 + k)], 1.0);
        }
        // The shape alone moves these channels. For a circle, 7, 8 and 13 are 0, 1 and 0.17; for a
        // star they are 0.05, 0.82 and 0.22.
        const BotLayerFrame star = frameValues(botRestPose(), BotFaceMetrics::of(BotShapeKind::star));
        QVERIFY(near(star.v[7], 0.05));
        QVERIFY(near(star.v[8], 0.82));
        QVERIFY(near(star.v[13], 0.22));
    }

    void turnedAway() {
        BotPose pose;
        // Turned fully sideways, channel 9, which the glasses use as opacity, reaches 0. Channel 4
        // stops at 0.08 and does not vanish, and channel 6 adds 0.16 to the gaze of 0.05.
        pose.yaw = 90;
        pose.gaze = QPointF(0.05, 0);
        const BotLayerFrame frame = frameValues(pose, BotFaceMetrics::of(BotShapeKind::circle));
        QVERIFY(near(frame.v[4], 0.08));
        QCOMPARE(frame.v[9], 0.0);
        QVERIFY(near(frame.v[10], -0.0315));
        QVERIFY(near(frame.v[14], 0.25));
        QVERIFY(near(frame.v[6], 0.05 + 0.16));
        // Tilt and side spin add up in radians; squash widens as it flattens.
        BotPose bent;
        // 30 + 60 gives 90 degrees, or half of pi. A squash of 0.9 takes 0.1 from the height and
        // adds it to the width, and both are multiplied by the scale: 1.01 * 0.9 and 1.01 * 1.1.
        bent.tilt = 30;
        bent.spin = 60;
        bent.squashY = 0.9;
        bent.scale = 1.01;
        const BotLayerFrame b = frameValues(bent, BotFaceMetrics::of(BotShapeKind::circle));
        QVERIFY(near(b.v[1], M_PI / 2));
        QVERIFY(near(b.v[2], 1.01 * 1.1));
        QVERIFY(near(b.v[3], 1.01 * 0.9));
    }

    void eyeMorph() {
        BotPose pose;
        pose.fromEyes = BotEyes{BotEyeKind::pill, BotEyeKind::pill};
        pose.eyes = BotEyes{BotEyeKind::heart, BotEyeKind::pill};
        // A quarter of the way, the old glyph has opacity 1 - 0.25 = 0.75 and the new one 0.25.
        // The second glyph channel is half plus half the opacity: 0.5 + 0.375 = 0.875 for the pill
        // and 0.5 + 0.125 = 0.625 for the heart.
        pose.morph = 0.25;
        const BotLayerFrame frame = frameValues(pose, BotFaceMetrics::of(BotShapeKind::circle));
        const int heart = int(BotEyeKind::heart);
        QVERIFY(near(frame.v[15], 0.75) && near(frame.v[33], 0.875));
        QVERIFY(near(frame.v[size_t(15 + heart)], 0.25) && near(frame.v[size_t(33 + heart)], 0.625));
        // The right eye has the same kind before and after, so it does not fade and stays at full
        // opacity during the morph.
        QCOMPARE(frame.v[24], 1.0);  // the right eye keeps its pill
        QCOMPARE(frame.v[size_t(24 + heart)], 0.0);
        pose.morph = 1;
        const BotLayerFrame done = frameValues(pose, BotFaceMetrics::of(BotShapeKind::circle));
        QCOMPARE(done.v[15], 0.0);
        QCOMPARE(done.v[size_t(15 + heart)], 1.0);
        QCOMPARE(done.v[size_t(33 + heart)], 1.0);
    }

    void startEyes() {
        // The flags are added one after another without a reset, so each check also proves rank:
        // calm wins over thinking, thinking over the rest eyes, and the rest eyes over the
        // default.
        BotBakeFlags flags;
        QVERIFY(botStartEyes(flags) == BotEyes{});
        flags.restEyes = BotEyes{BotEyeKind::swirl, BotEyeKind::heart};
        QVERIFY(botStartEyes(flags) == *flags.restEyes);
        flags.thinking = true;
        QVERIFY(botStartEyes(flags) == (BotEyes{BotEyeKind::dot, BotEyeKind::dot}));
        flags.calm = true;
        QVERIFY(botStartEyes(flags) == BotEyes{});
    }

    void loopLengths_data() {
        QTest::addColumn<BotBakeFlags>("flags");
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("steps");
        // Busy loops hold whole periods: 24 * 1.24 s = 29.76 s, and for a hero 36 * 0.84 s = 30.24
        // s. Steps are the length times 60, rounded to the nearest: 1785.6 gives 1786 and 1814.4
        // gives 1814.
        QTest::newRow("busy") << makeFlags(true, false, false, false) << 29.76 << 1786;
        QTest::newRow("busy hero") << makeFlags(true, false, false, true) << 30.24 << 1814;
        // Calm overrides busy for the length, which becomes 192 s, but the rate is still 60 steps
        // a second. Only the row with no flag set uses 30, so 192 s makes 5760 steps.
        QTest::newRow("busy and calm") << makeFlags(true, false, true, false) << 192.0 << 11520;
        QTest::newRow("playful") << makeFlags(false, true, false, false) << 192.0 << 11520;
        QTest::newRow("idle") << makeFlags(false, false, false, false) << 192.0 << 5760;
    }
    void loopLengths() {
        QFETCH(BotBakeFlags, flags);
        QFETCH(double, length);
        QFETCH(int, steps);
        QVERIFY(near(botLoopLength(flags), length, 1e-9));
        QCOMPARE(botLoopSteps(flags), steps);
    }

    void busyLoopBake() {
        const BotBakeFlags flags = makeFlags(true, false, false, false);
        // Of the last two arguments, the first asks for the mouth and the second for the glasses.
        // The track checks below follow from that choice.
        const BotBake bake = bakeLoop(QStringLiteral("ops"), flags, BotShapeKind::circle, true, false);
        QVERIFY(near(bake.duration, 29.76, 1e-9));
        QVERIFY(bake.bigs.empty());
        // Dots while busy; the bake starts and ends on them.
        QVERIFY(bake.kinds == BotEyeKindSet{quint16(1u << int(BotEyeKind::dot))});
        // Channel 16 is the left eye's dot opacity: block 15 plus the place of the dot, 1.
        QCOMPARE(bake.first->v[16], 1.0);
        // Whole busy periods from a warmed-up motion: the loop closes on itself.
        QVERIFY(std::abs(bake.first->v[6] - bake.last->v[6]) < 0.01);
        QVERIFY(std::abs(bake.first->v[7] - bake.last->v[7]) < 0.01);
        // Fixed roles, the mouth, and the dot glyphs of both eyes.
        QCOMPARE(int(bake.tracks.size()), 6 + 1 + 2);
        // A role that was not asked for has no track at all. track() then gives something that
        // tests as false, so callers must check before using it.
        QVERIFY(bake.track(BotRole::Part::mouth));
        QVERIFY(!bake.track(BotRole::Part::glasses));
        QVERIFY(bake.track(BotRole::glyph(false, BotEyeKind::dot)));
        // The reading scan moves the eye row; the body does not turn.
        QVERIFY(bake.track(BotRole::Part::eyes)->count() > 10);
    }

    void loopBakeIsAFunctionOfItsInputs() {
        const BotBakeFlags flags = makeFlags(false, true, false, true);
        const BotBake a = bakeLoop(QStringLiteral("cloud-bot"), flags, BotShapeKind::cloud, false, true);
        const BotBake b = bakeLoop(QStringLiteral("cloud-bot"), flags, BotShapeKind::cloud, false, true);
        // Exact equality, with no tolerance: a loop may depend on nothing but its arguments. A
        // cache lookup by key would otherwise return something other than a new bake. The other
        // name further down shows that the bot's name shapes the motion as well.
        QVERIFY(a.tracks == b.tracks);
        QVERIFY(a.bigs == b.bigs);
        QVERIFY(near(a.duration, 192, 1e-9));
        const BotBake other = bakeLoop(QStringLiteral("other-bot"), flags, BotShapeKind::cloud, false, true);
        QVERIFY(!(other.tracks == a.tracks));
        // A playful bot makes a big move every 20–40 s and is quiet for the loop's last 3.5 s.
        QVERIFY(!a.bigs.empty());
        // The upper bound is 45 and not 40, which leaves room for that delay.
        QVERIFY(a.bigs.front() >= 20 && a.bigs.front() <= 45);  // a small trick under way delays it
        QVERIFY(std::is_sorted(a.bigs.begin(), a.bigs.end()));
        QVERIFY(a.bigs.back() < 192 - 3.5);
        QVERIFY(a.kinds.contains(BotEyeKind::happy));  // big moves show happy eyes
        QVERIFY(a.track(BotRole::Part::glasses));
        // The loop ends at rest.
        QCOMPARE(a.last->v[11], 1.0);
        // 1 and 0 are the values restFrame expects for channels 11 and 1. Ending there lets the
        // loop start over without a visible jump.
        QVERIFY(std::abs(a.last->v[1]) < 1e-3);
    }

    void reductionStaysWithinTolerance() {
        // Reduction is greedy over all of a role's channels; the line through the kept keys stays
        // within twice the door width of every sampled frame (each key is a sampled value, not the
        // door's own best line), and it keeps far fewer keys than frames.
        BotMotion motion(u"reduce", 0);
        motion.periodic = false;
        std::vector<double> all;
        const int count = 3000;
        // 3000 frames at 60 a second cover 50 seconds of motion, long enough to hold moving and
        // still stretches.
        for (int i = 0; i < count; ++i) {
            const BotPose pose = motion.pose(i / 60.0, false, false, true, false, false);
            const BotLayerFrame frame = frameValues(pose, BotFaceMetrics::of(BotShapeKind::circle));
            all.insert(all.end(), frame.v.begin(), frame.v.end());
        }
        // The two booleans ask for the mouth and the glasses, and the last argument is the frame
        // rate the duration is worked out from.
        const BotBake bake = makeBake(all, count, true, true, 60);
        for (const BotRoleTrack& entry : bake.tracks) {
            if (entry.track.count() == 1) continue;  // collapsed: its spread is below the constant threshold
            const double error = reductionError(all, count, entry.role, entry.track);
            // The tiny extra term only absorbs rounding in the floating-point interpolation.
            QVERIFY2(error <= 2 * botKeyframeTolerance + 1e-12, qPrintable(toString(entry.role) + QString::number(error)));
            // Fewer than 750 keys for 3000 frames; without this bound, keeping every frame would
            // pass the error check too.
            QVERIFY(entry.track.count() < count / 4);
        }
    }

    void keyframeIndices_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QList<int>>("keys");
        // The first and last frames are kept in each row, and a single frame is listed once.
        // Frames between them are kept only where a straight line would miss the samples by more
        // than the tolerance.
        QTest::newRow("one frame") << 1 << 0 << QList<int>{0};
        QTest::newRow("two frames") << 2 << 0 << QList<int>{0, 1};
        QTest::newRow("straight line") << 100 << 0 << QList<int>{0, 99};
        // The value climbs to 0.5 at frame 5 and falls back to 0 at frame 10. No single line fits
        // both halves, so the turning point must become a key.
        QTest::newRow("corner") << 11 << 1 << QList<int>{0, 5, 10};
        QTest::newRow("within tolerance") << 50 << 2 << QList<int>{0, 49};
    }
    void keyframeIndices() {
        QFETCH(int, count);
        QFETCH(int, shape);
        QFETCH(QList<int>, keys);
        const std::vector<double> all = frames(count, [&](int i, BotLayerFrame& f) {
            if (shape == 0) f.v[0] = 0.01 * i;
            if (shape == 1) f.v[0] = i <= 5 ? 0.1 * i : 0.5 - 0.1 * (i - 5);  // up, then down
            if (shape == 2) f.v[0] = (i % 2) * 0.0005;  // a ripple within the tolerance of the first level
        });
        // Two channels are reduced together and share their keys. Channel 1 stays still here, so
        // the keys come from channel 0 alone.
        const std::array<int, 2> channels = {0, 1};
        // The leading :: is required: inside the class, the plain name would find this test
        // function and not the free function under test.
        const std::vector<int> got = ::keyframeIndices(all, count, channels, botKeyframeTolerance);
        QCOMPARE(QList<int>(got.begin(), got.end()), keys);
    }

    void tracksFromFrames() {
        // A straight line keeps its ends; a still role keeps one key at time 0.
        const std::vector<double> line = frames(61, [](int i, BotLayerFrame& f) { f.v[0] = -0.002 * i; });
        // 61 frames make 60 intervals, which at 60 a second last exactly 1 s. The last frame has i
        // = 60, so the end value is -0.002 * 60 = -0.12.
        const BotBake bake = makeBake(line, 61, false, false, 60);
        QVERIFY(near(bake.duration, 1));
        const BotTrack* hop = bake.track(BotRole::Part::hopRot);
        QCOMPARE(hop->times, (std::vector<double>{0.0, 1.0}));
        QCOMPARE(hop->width, 2);
        QVERIFY(near(hop->at(1)[0], -0.12));
        const BotTrack* turn = bake.track(BotRole::Part::turn);
        // The role has two channels, and both rest at 1, so its single key holds two values. A
        // track stores count times width values in one flat list.
        QCOMPARE(turn->times, std::vector<double>{0.0});
        QCOMPARE(turn->values, (std::vector<double>{1.0, 1.0}));
        // Only the pill shows: no other glyph tracks.
        QVERIFY(bake.kinds == BotEyeKindSet{1});
        // Six fixed roles plus the pill of each eye. Neither mouth nor glasses was asked for, and
        // glyphs that stay invisible get no track.
        QCOMPARE(int(bake.tracks.size()), 8);
        QVERIFY(bake.track(BotRole::glyph(true, BotEyeKind::pill)));
        QVERIFY(!bake.track(BotRole::glyph(true, BotEyeKind::dot)));

        // A spread below 0.0012 collapses, even with every frame kept.
        const std::vector<double> wobble = frames(2, [](int i, BotLayerFrame& f) { f.v[0] = 0.001 * i; });
        // The two frames differ by 0.001, below the limit, so one key remains. The jump of 0.5
        // that follows keeps both.
        QCOMPARE(makeBake(wobble, 2, false, false, 30).track(BotRole::Part::hopRot)->count(), 1);
        const std::vector<double> jump = frames(2, [](int i, BotLayerFrame& f) { f.v[0] = 0.5 * i; });
        const BotBake two = makeBake(jump, 2, false, false, 30);
        QCOMPARE(two.track(BotRole::Part::hopRot)->count(), 2);
        // Two frames have one interval between them, so the duration is 1/30 s and not 2/30 s.
        QVERIFY(near(two.duration, 1.0 / 30));
        // Reads only the first of the two frames. With no interval the duration would come out as
        // 0, so it is held at one frame, and code that divides by it stays defined.
        const BotBake single = makeBake(jump, 1, false, false, 30);
        QCOMPARE(single.track(BotRole::Part::hopRot)->times, std::vector<double>{0.0});
        QVERIFY(near(single.duration, 1.0 / 30));  // never zero
    }

    void oneOffs() {
        // Busy, not calm: whole busy periods (74 samples each) once settled.
        const BotBakeFlags busy = makeFlags(true, false, false, false);
        // An action gets the motion and its start time and changes the motion before sampling
        // begins. The fixed variant, 42, keeps these bakes repeatable.
        const BotBakeAction hop = [](BotMotion& motion, BotDate start) { motion.play(BotTrick::hop, true, start); };
        const OnceBake reading = bakeOnce(QStringLiteral("ops"), busy, BotShapeKind::circle, false, false, std::nullopt, hop, 42);
        // The length must be a whole number of 1.24 s periods, so that the busy loop can take over
        // at the start of a period. A hero's period is 0.84 s, checked the same way below.
        const double periods = reading.bake.duration / 1.24;
        QVERIFY2(near(periods, std::round(periods), 1e-9) && periods >= 1, qPrintable(QString::number(periods)));
        QVERIFY(!reading.startedBig);
        const BotBakeFlags hero = makeFlags(true, false, false, true);
        const OnceBake heroReading = bakeOnce(QStringLiteral("ops"), hero, BotShapeKind::circle, false, false, std::nullopt, hop, 42);
        const double heroPeriods = heroReading.bake.duration / 0.84;
        QVERIFY(near(heroPeriods, std::round(heroPeriods), 1e-9));

        // A motion that never settles ends with the sample at 8 s: 241 frames at 30 a second.
        const BotBakeAction never = [](BotMotion& motion, BotDate start) {
            // The mood lasts 100 s, far beyond the limit, so the motion cannot settle and the bake
            // has to be cut off.
            motion.moodEyes = BotEyes{BotEyeKind::wide, BotEyeKind::wide};
            motion.moodUntil = start + 100;
        };
        const OnceBake endless = bakeOnce(QStringLiteral("ops"), BotBakeFlags{}, BotShapeKind::circle, false, false,
            std::nullopt, never, 42);
        // 241 frames have 240 intervals, and 240 / 30 is exactly 8 s.
        QCOMPARE(endless.bake.duration, 8.0);
        QVERIFY(endless.bake.kinds.contains(BotEyeKind::wide));

        // A blink settles fast: stops after eight still samples past 0.25 s.
        const BotBakeAction blink = [](BotMotion& motion, BotDate start) { motion.play(BotTrick::blink, false, start); };
        const OnceBake blinked = bakeOnce(QStringLiteral("ops"), BotBakeFlags{}, BotShapeKind::circle, false, false,
            std::nullopt, blink, 42);
        // 0.25 + 8/30 is about 0.517 s. The margin of 0.04 is a little more than one sample of
        // 0.033 s, so stopping one sample earlier or later still passes.
        QVERIFY(near(blinked.bake.duration, 0.25 + 8 / 30.0, 0.04));
        QVERIFY(blinked.bake.bigs.empty());
    }

    void oneOffBigMovesAndSinceBig() {
        const BotBakeFlags flags = makeFlags(false, true, false, true);
        // The same reaction is baked twice below and only the time since the last big move
        // differs, so that argument alone decides between the small and the big answer.
        const BotBakeAction success = [](BotMotion& motion, BotDate start) {
            motion.react(BotEvent::success, false, start);
        };
        // 5 s after a big move: a hop, no big start; with no big on record: a big move.
        const OnceBake soon = bakeOnce(QStringLiteral("ops"), flags, BotShapeKind::circle, false, false, 5.0, success, 9);
        QVERIFY(!soon.startedBig);
        QVERIFY(soon.bake.kinds.contains(BotEyeKind::heart));
        const OnceBake later = bakeOnce(QStringLiteral("ops"), flags, BotShapeKind::circle, false, false, std::nullopt, success, 9);
        QVERIFY(later.startedBig);
        // A big move needs time to play out, so the bake may not end in the first second.
        QVERIFY(later.bake.duration >= 1.0);

        const BotBakeAction flip = [](BotMotion& motion, BotDate start) { motion.play(BotTrick::backflip, true, start); };
        // A trick that is played directly counts as a big start by its own kind, without a
        // reaction choosing it. The variant is left to its default here, and the check does not
        // depend on it.
        QVERIFY(bakeOnce(QStringLiteral("ops"), flags, BotShapeKind::circle, false, false, std::nullopt, flip).startedBig);
    }

    void transitionStartsFromThePreviousEyes() {
        const BotBakeFlags from = makeFlags(true, false, false, false);
        const BotBakeFlags to = makeFlags(false, true, false, false);
        // The new flags come before the old ones in the argument list. Swapping them would fade
        // from pills to dots and fail the checks below.
        const OnceBake once = bakeTransition(QStringLiteral("ops"), to, from, BotShapeKind::circle, false, false, std::nullopt, 5);
        // Dots fade into pills.
        const int dot = int(BotEyeKind::dot);
        // The first frame shows the eyes of the old state at full opacity and the last frame those
        // of the new one, so neither end of the transition jumps.
        QCOMPARE(once.bake.first->v[size_t(15 + dot)], 1.0);
        QCOMPARE(once.bake.last->v[15], 1.0);
        QCOMPARE(once.bake.last->v[size_t(15 + dot)], 0.0);
        QVERIFY(once.bake.kinds.contains(BotEyeKind::dot) && once.bake.kinds.contains(BotEyeKind::pill));
        QVERIFY(once.bake.duration <= 8);
        // Reproducible for a given variant; a fresh variant each time otherwise.
        const OnceBake again = bakeTransition(QStringLiteral("ops"), to, from, BotShapeKind::circle, false, false, std::nullopt, 5);
        QVERIFY(again.bake.tracks == once.bake.tracks);
    }

    void handOver_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("fraction");
        // The hand-over point is 0.12 s as a share of the duration, but at most one half. 0.12 /
        // 1.2 gives 0.1 and 0.12 / 0.3 gives 0.4, while 0.12 / 0.06 would be 2 and is held at 0.5.
        QTest::newRow("very short") << 0.06 << 0.5;
        QTest::newRow("long") << 1.2 << 0.1;
        QTest::newRow("short") << 0.3 << 0.4;
        QTest::newRow("at the limit") << 0.12 << 0.5;
        QTest::newRow("eight seconds") << 8.0 << 0.015;
    }
    void handOver() {
        QFETCH(double, duration);
        QFETCH(double, fraction);
        QVERIFY(near(botHandOverTime(duration), fraction));
    }

    void handOverTrack() {
        BotTrack track;
        track.width = 1;
        track.times = {0, 0.5, 1};
        track.values = {0, 10, 0};
        // The new key at 0.1 gets the value the track already has there: a fifth of the way from 0
        // to 10, so 2. The track's course does not change; it only gains a key to join at.
        const BotTrack joined = botHandOverTrack(track, 0.1);
        QCOMPARE(joined.times, (std::vector<double>{0, 0.1, 0.5, 1}));
        QCOMPARE(joined.values, (std::vector<double>{0, 2, 10, 0}));
        // A key at exactly h is met by the sample and not repeated.
        const BotTrack atKey = botHandOverTrack(track, 0.5);
        QCOMPARE(atKey.times, (std::vector<double>{0, 0.5, 1}));
        // One value list counts as the same list at 0 and 1.
        BotTrack still;
        // A still track has one key for its two channels. The result needs keys at 0, at the
        // hand-over and at 1, so the same pair of values is written three times.
        still.width = 2;
        still.times = {0};
        still.values = {0.3, 1};
        const BotTrack held = botHandOverTrack(still, 0.4);
        QCOMPARE(held.times, (std::vector<double>{0, 0.4, 1}));
        QCOMPARE(held.values, (std::vector<double>{0.3, 1, 0.3, 1, 0.3, 1}));
    }

    void sampling() {
        BotTrack track;
        track.width = 2;
        // Two keys share the time 0.6 and form a jump. At exactly 0.6 the earlier one counts and
        // gives {3, 30}; just after it, values start from {5, 50}, so 0.8, halfway to 1, gives {6,
        // 60}.
        track.times = {0.2, 0.6, 0.6, 1};
        track.values = {1, 10, 3, 30, 5, 50, 7, 70};
        QCOMPARE(sampleTrack(track, 0), (std::vector<double>{1, 10}));      // before the first key
        // Times outside the keys hold the nearest end value and are not extrapolated.
        QCOMPARE(sampleTrack(track, 2), (std::vector<double>{7, 70}));      // after the last
        QCOMPARE(sampleTrack(track, 0.4), (std::vector<double>{2, 20}));    // linear
        QCOMPARE(sampleTrack(track, 0.6), (std::vector<double>{3, 30}));    // first key not below t
        QCOMPARE(sampleTrack(track, 0.8), (std::vector<double>{6, 60}));
        // A track without keys gives an empty list, so a caller must not index the result without
        // checking.
        QVERIFY(sampleTrack(BotTrack{}, 0.5).empty());
    }

    void roles() {
        // The order of the channels is part of the contract: sampled values and opacityIndex both
        // refer to positions in this list, not to channel numbers.
        QCOMPARE(QList<int>(BotRole(BotRole::Part::mouth).channels().begin(), BotRole(BotRole::Part::mouth).channels().end()),
            (QList<int>{12, 13, 14, 9}));
        const BotRole right = BotRole::glyph(false, BotEyeKind::heart);
        // `false` picks the right eye, whose blocks lie nine places after the left eye's. The
        // heart is kind 5, so its channels are 15 + 5 + 9 = 29 and 33 + 5 + 9 = 47.
        QCOMPARE(QList<int>(right.channels().begin(), right.channels().end()), (QList<int>{15 + 5 + 9, 33 + 5 + 9}));
        QCOMPARE(right.opacityIndex(), 0);
        QCOMPARE(BotRole(BotRole::Part::glasses).opacityIndex(), 3);
        // -1 means that the role has no opacity channel; it must not be used as an index.
        QCOMPARE(BotRole(BotRole::Part::turn).opacityIndex(), -1);
        QVERIFY(right == BotRole::glyph(false, BotEyeKind::heart));
        QVERIFY(!(right == BotRole::glyph(true, BotEyeKind::heart)));
        // Equal roles must hash alike, or a lookup in a hashed container would miss them.
        QCOMPARE(qHash(BotRole::glyph(false, BotEyeKind::heart)), qHash(right));
        BotLayerFrame frame;
        frame.v[6] = 0.1;
        frame.v[14] = 0.5;
        frame.v[9] = 1;
        // The values come out in role order: channel 9 has a lower number than 14 but stands last,
        // where opacityIndex says the opacity is.
        QCOMPARE(BotRole(BotRole::Part::glasses).values(frame.v), (std::vector<double>{0.1, 0, 0.5, 1}));
    }

    void bakeKeys() {
        BotBakeFlags flags = makeFlags(false, true, false, true);
        const QString key = bakeKey(QStringLiteral("ops"), flags, BotShapeKind::cat, true, false);
        // The key spells out the name, the shape and the two booleans; only the flags go in as a
        // hash. Two sets of flags with the same hash would therefore share a cached bake.
        QCOMPARE(key, QStringLiteral("ops|%1|cat|true|false").arg(botBakeFlagsHash(flags)));
        QCOMPARE(bakeKey(QStringLiteral("ops"), flags, BotShapeKind::cat, true, false), key);
        BotBakeFlags other = flags;
        other.restEyes = BotEyes{BotEyeKind::pill, BotEyeKind::pill};  // rest eyes written out differ from none
        QVERIFY(bakeKey(QStringLiteral("ops"), other, BotShapeKind::cat, true, false) != key);
        // Every one of the six fields tells flags apart.
        QSet<quint64> hashes;
        // Five booleans give 32 combinations. Each goes with no rest eyes or with one of 9 * 9 =
        // 81 pairs, so 32 * 82 = 2624 different hashes are expected and a single collision fails
        // the test.
        for (int bits = 0; bits < 32; ++bits) {
            BotBakeFlags f = makeFlags(bits & 1, bits & 2, bits & 4, bits & 8);
            f.thinking = bits & 16;
            hashes.insert(botBakeFlagsHash(f));
            for (BotEyeKind l : allBotEyeKinds()) {
                for (BotEyeKind r : allBotEyeKinds()) {
                    f.restEyes = BotEyes{l, r};
                    hashes.insert(botBakeFlagsHash(f));
                }
            }
        }
        QCOMPARE(hashes.size(), 32 * 82);
    }

    void fifoCache() {
        BotBakeCache cache;
        // The duration serves as a label that shows which stored bake a lookup returns.
        const auto bake = [](double duration) {
            BotBake b;
            b.duration = duration;
            return b;
        };
        // Fills the cache to its limit of 96, so the next new key must push one out.
        for (int i = 0; i < 96; ++i) cache.storeBake(bake(i), QStringLiteral("k%1").arg(i));
        QCOMPARE(cache.count(), 96);
        QVERIFY(cache.cachedBake(QStringLiteral("k0")));  // a lookup refreshes nothing
        cache.storeBake(bake(500), QStringLiteral("k0"));  // replaced in place, nothing evicted
        QCOMPARE(cache.count(), 96);
        QCOMPARE(cache.cachedBake(QStringLiteral("k0"))->duration, 500.0);
        // Replacing a bake keeps the key's old place in line. k0 is still at the front, and so it
        // is the one to go when k96 arrives, although it was written last.
        QCOMPARE(cache.keys().front(), QStringLiteral("k0"));
        cache.storeBake(bake(96), QStringLiteral("k96"));  // the 97th key evicts the first ever stored
        QCOMPARE(cache.count(), 96);
        QVERIFY(!cache.cachedBake(QStringLiteral("k0")));
        QCOMPARE(cache.keys().front(), QStringLiteral("k1"));
        QCOMPARE(cache.cachedBake(QStringLiteral("k96"))->duration, 96.0);
    }

    void asyncLoopBakeMatches() {
        const BotBakeFlags flags = makeFlags(false, false, false, false);
        QFuture<BotBake> future = bakeLoopAsync(QStringLiteral("ops"), flags, BotShapeKind::gem, false, false);
        // Waiting comes first because result() blocks until the future is done; this way a stuck
        // bake fails the test and does not hang it.
        QVERIFY(waitUntilFinished(future));
        const BotBake sync = bakeLoop(QStringLiteral("ops"), flags, BotShapeKind::gem, false, false);
        // Baking on another thread must give exactly the same tracks, which holds only if the bake
        // reads no state that other threads change.
        QVERIFY(future.result().tracks == sync.tracks);
        QCOMPARE(future.result().duration, sync.duration);
    }

    // Held bakes wait; releasing starts them in the order they were asked for, with the same result.
    void heldLoopBakesStartOnRelease() {
        // The two bakes differ in their flags, so a mix-up of the waiting requests would show in
        // the compared tracks.
        const BotBakeFlags calm = makeFlags(false, false, true, false);
        const BotBakeFlags busy = makeFlags(true, false, false, false);
        BotBakeCache cache;
        // The hold must be set before the bakes are asked for, because without it a request starts
        // at once.
        cache.holdLoopBakes(true);
        QFuture<BotBake> first = cache.bakeLoop(QStringLiteral("held"), calm, BotShapeKind::gem, false, false);
        QFuture<BotBake> second = cache.bakeLoop(QStringLiteral("held"), busy, BotShapeKind::gem, true, false);
        QCOMPARE(cache.waitingBakes(), 2);  // nothing went to the thread pool
        // The caller gets its future straight away even while the bake waits, and that same future
        // finishes after the release.
        QVERIFY(!first.isFinished() && !second.isFinished());
        cache.holdLoopBakes(false);
        QVERIFY(!cache.loopBakesHeld());
        QCOMPARE(cache.waitingBakes(), 0);
        QVERIFY(waitUntilFinished(first));
        QVERIFY(waitUntilFinished(second));
        QVERIFY(first.result().tracks == bakeLoop(QStringLiteral("held"), calm, BotShapeKind::gem, false, false).tracks);
        QVERIFY(second.result().tracks == bakeLoop(QStringLiteral("held"), busy, BotShapeKind::gem, true, false).tracks);
        // Released, a bake starts at once again.
        QFuture<BotBake> later = cache.bakeLoop(QStringLiteral("later"), calm, BotShapeKind::gem, false, false);
        // Nothing waits any more: the release ended the hold for later requests as well, not just
        // for the two in the queue.
        QCOMPARE(cache.waitingBakes(), 0);
        QVERIFY(waitUntilFinished(later));
    }

private:
    static bool waitUntilFinished(QFuture<BotBake>& future) {
        // Handles events while it polls and returns false when the time is up, so the caller's
        // QVERIFY reports a bake that does not end.
        return QTest::qWaitFor([&future] { return future.isFinished(); }, QLTest::waitMs);
    }
};

QL_TEST(TestBake)
#include "tst_Bake.moc"
