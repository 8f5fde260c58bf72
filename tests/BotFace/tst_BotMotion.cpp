/*
 * Checks the random generator, the per-bot traits and the motion state that turns dates into
 * poses. The generator tests pin exact values and the number of steps a draw takes, since traits,
 * timers and idle tricks rest on repeatable draws. The motion tests drive one object through play,
 * react or point and then call pose with rising dates. Pose moves springs, starts and ends blinks
 * and redraws timers, so the order and spacing of the calls shape the results. Dates are plain
 * seconds passed in by the test, with no real clock involved, which lets comparisons be exact.
 */
#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotMotion.h"
#include "Quorlith/BotFace/BotPersonality.h"
#include "Quorlith/BotFace/SeededRandom.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <cmath>
#include <vector>

namespace {

// The amount the generator's state grows by on one step. The tests divide state changes by it to
// count how many steps a draw took.
constexpr quint64 golden = 0x9E3779B97F4A7C15ULL;

// The comparison is strict and a NaN fails it, so a broken calculation cannot pass as close
// enough.
bool near(double a, double b, double eps = 1e-9) { return std::abs(a - b) < eps; }

// A motion that starts nothing on its own: quiet from the start and without periodic terms, so a
// test sees only what it asks for.
BotMotion quietMotion(BotDate now = 100) {
    // Created at the same date from which it is quiet, so no blink, glance or idle trick drawn by
    // the constructor can come due in between.
    BotMotion motion(u"test-bot", now);
    motion.quietFrom = now;
    motion.periodic = false;
    return motion;
}

}  // namespace

class TestSeededRandom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A default generator starts from state 0, so after three calls the state is exactly three
    // increments. Changing the constants or the mixing would alter the motion of each existing
    // seed.
    void splitMix64() {
        SeededRandom rng;
        QCOMPARE(rng.next(), 0xE220A8397B1DCDAFULL);
        QCOMPARE(rng.next(), 0x6E789E6AA1B965F4ULL);
        QCOMPARE(rng.next(), 0x06C45D188009454FULL);
        QCOMPARE(rng.state, quint64(3 * golden));  // wraps modulo 2^64
    }

    // A bound of 1 has just one possible answer, yet it must still use up a step. Otherwise the
    // draws that follow would shift depending on the size of an earlier bound.
    void randomBelowSteps() {
        SeededRandom rng;
        QCOMPARE(randomBelow(6, rng), quint64(5));
        QCOMPARE(rng.state, golden);  // exactly one step
        SeededRandom one;
        QCOMPARE(randomBelow(1, one), quint64(0));
        QCOMPARE(one.state, golden);  // still advances
    }

    void randomBelowRejectsTheBiasedZone() {
        // With n = 2^63 + 1 the rejection threshold is 2^63 - 1: a value whose low product falls
        // under it is drawn again, so the generator moves on by more than one step sometimes.
        const quint64 n = (quint64(1) << 63) + 1;
        // This bound is odd, so the low products are spread evenly over 64 bits and nearly half
        // the draws are rejected. Over 200 calls some extra steps are as good as certain.
        SeededRandom rng;
        int extraSteps = 0;
        for (int i = 0; i < 200; ++i) {
            const quint64 before = rng.state;
            const quint64 r = randomBelow(n, rng);
            QVERIFY(r < n);
            // Counts steps by adding increments to the old state until it meets the new one. The
            // limit of 64 ends the search if the state ever moved by something other than whole
            // increments.
            int steps = 1;
            while (rng.state != before + quint64(steps) * golden && steps < 64) ++steps;  // wraps like the state
            extraSteps += steps - 1;
        }
        QVERIFY(extraSteps > 0);
        // The same start gives the same results, rejected draws and all.
        SeededRandom a{7}, b{7};
        for (int i = 0; i < 200; ++i) QCOMPARE(randomBelow(n, a), randomBelow(n, b));
        QCOMPARE(a.state, b.state);
    }

    void draws() {
        // The seeds include both ends of the 64-bit range. From the largest one the first
        // increment wraps round, which unsigned arithmetic allows.
        for (quint64 seed : {0ULL, 1ULL, 0xFFFFFFFFFFFFFFFFULL, 12345ULL}) {
            SeededRandom rng{seed};
            // With equal bounds the result must be that very number, without rounding noise from
            // scaling a draw by a width of zero.
            QCOMPARE(rng.draw(3.5, 3.5), 3.5);
            const double d = rng.draw(-2, 5);
            // Both ends are allowed. The range is closed because a unit draw can be exactly 1, as
            // the scaling below shows.
            QVERIFY(d >= -2 && d <= 5);
            const double u = rng.unit();
            QVERIFY(u >= 0 && u <= 1);
        }
        // The first unit draw from state 0 is the top 53 bits of the first value, scaled.
        SeededRandom rng;
        // The cast binds first, then the product, then the shift, so the 64-bit value is widened
        // before it is multiplied; the product needs up to 118 bits. Multiplying by 2^53 + 1 gives
        // whole results from 0 to 2^53, and the largest one divides to exactly 1.0.
        const double expected = double((unsigned __int128)(0xE220A8397B1DCDAFULL) * ((quint64(1) << 53) + 1) >> 64) /
                                double(quint64(1) << 53);
        QCOMPARE(rng.unit(), expected);
    }

    void coinReadsBit17() {
        // 0xE220A8397B1DCDAF has bit 17 clear (…1D CDAF: the nibble over bits 16-19 is D = 1101).
        SeededRandom rng;
        // A clear bit counts as heads. In 1101 bit 16 is the rightmost 1 and bit 17 the 0 beside
        // it, so reading a neighbouring bit would give false here.
        QVERIFY(rng.coin());
        int heads = 0;
        // Takes the first coin of 1,000 neighbouring seeds rather than 1,000 coins of one
        // generator, so it also shows that close seeds do not give alike first draws. About 500
        // heads are expected, with a spread near 16.
        for (quint64 s = 0; s < 1000; ++s) heads += SeededRandom{s}.coin() ? 1 : 0;
        QVERIFY(heads > 400 && heads < 600);
    }

    void systemRandomStaysBelowBound() {
        for (int i = 0; i < 100; ++i) {
            QVERIFY(systemRandomBelow(3) < 3);
            // The result is below 2^64 - 1, so adding 1 cannot wrap to 0.
            QVERIFY(systemRandomBelow(~0ULL) + 1 != 0);  // the bakes' variant is never 0
        }
        // Every face of a die comes up about equally often (expected 1,000 each; spread about 30).
        int counts[6] = {};
        for (int i = 0; i < 6000; ++i) ++counts[systemRandomBelow(6)];
        // This source has no seed and differs between runs, so the band is wide: 150 either way is
        // about five times the spread, and a fair die will hardly ever leave it.
        for (const int count : counts) QVERIFY2(count > 850 && count < 1150, qPrintable(QString::number(count)));
    }
};

class TestBotPersonality : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The two hashes are complements: the low five bytes go from 0 to 255 while the top three go
    // the other way. A trait that read one of the top bytes would land at the wrong end of its
    // range.
    void extremes() {
        const BotPersonality low = BotPersonality::fromHash(0xFFFFFF0000000000ULL);
        QCOMPARE(low.blinkEvery, (DoubleRange{2.6, 4.8}));
        QCOMPARE(low.glanceEvery, (DoubleRange{3.0, 6.5}));
        QCOMPARE(low.glanceReach, 0.06);
        QCOMPARE(low.doubleBlinkChance, 0.10);
        const BotPersonality high = BotPersonality::fromHash(0x000000FFFFFFFFFFULL);
        QCOMPARE(high.blinkEvery, (DoubleRange{5.0, 8.0}));
        QCOMPARE(high.glanceEvery, (DoubleRange{6.0, 10.5}));
        QCOMPARE(high.glanceReach, 0.12);
        QCOMPARE(high.doubleBlinkChance, 0.35);
    }

    void bytesFeedTheirOwnTraits() {
        // Byte 1 moves only the glance's lower bound, byte 2 only its upper bound.
        const BotPersonality one = BotPersonality::fromHash(0xFF00ULL);
        QCOMPARE(one.glanceEvery, (DoubleRange{6.0, 6.5}));
        const BotPersonality two = BotPersonality::fromHash(0xFF0000ULL);
        QCOMPARE(two.glanceEvery, (DoubleRange{3.0, 10.5}));
    }

    void fromSeedText() {
        QCOMPARE(BotPersonality::forKey(u"ops"), BotPersonality::forKey(u"ops"));
        // The key gets the suffix .rhythm before it is hashed, which keeps traits apart from the
        // motion's own hash of the same key. The next check follows from this: passing ops.rhythm
        // adds the suffix a second time and gives other traits.
        QCOMPARE(BotPersonality::forKey(u"ops"), BotPersonality::fromHash(stableHash(u"ops.rhythm")));
        QVERIFY(!(BotPersonality::forKey(u"ops") == BotPersonality::forKey(u"ops.rhythm")));
        for (int i = 0; i < 500; ++i) {
            const BotPersonality traits = BotPersonality::forKey(QStringLiteral("k%1").arg(i));
            // The extremes alone do not ensure this gap for blinking, where the lower bound can
            // reach 5.0 and the upper one can be as small as 4.8. The tiny allowance covers
            // rounding when the gap is exactly 0.5.
            QVERIFY(traits.blinkEvery.upper - traits.blinkEvery.lower >= 0.5 - 1e-12);
            QVERIFY(traits.glanceEvery.upper - traits.glanceEvery.lower >= 0.5 - 1e-12);
        }
    }
};

class TestBotMotion : public QObject {
    Q_OBJECT
private:
    // Plays a fixed script at 60 frames a second: a success 5 s in and a pointed spot at 15 s,
    // both before that frame's pose. Of the flags given to pose, the first is busy, the third
    // playful, the fourth calm and the last hero.
    static std::vector<BotPose> run(BotMotion& motion, BotDate from, int frames, bool playful) {
        std::vector<BotPose> poses;
        for (int i = 0; i < frames; ++i) {
            const BotDate date = from + i / 60.0;
            if (i == 300) motion.react(BotEvent::success, false, date);
            if (i == 900) motion.point(QPointF(0.4, -0.2), date);
            poses.push_back(motion.pose(date, false, false, playful, false, true));
        }
        return poses;
    }

private Q_SLOTS:
    void creation() {
        const BotDate now = 1000;
        const BotMotion a(u"ops", now);
        const quint64 h = stableHash(u"ops.motion");
        // The low 16 bits of the hash spread over one full turn, with 0xFFFF landing on exactly
        // 2π. No random draw is used, so the phase does not depend on the variant.
        QCOMPARE(a.phase, double(h & 0xFFFF) / 65535.0 * 2 * M_PI);
        QCOMPARE(a.me, BotPersonality::forKey(u"ops"));
        QCOMPARE(a.lastEvent, now);
        // The four timers are drawn in order from the seeded generator.
        SeededRandom rng{h + golden};
        // Each draw moves the generator on, so the order of these four lines is part of the
        // contract. Swapping two timers in the constructor would change the motion of existing
        // seeds even with the same ranges.
        QCOMPARE(a.nextBlink, now + rng.draw(0.4, a.me.blinkEvery.upper));
        QCOMPARE(a.nextGlance, now + rng.draw(0.8, a.me.glanceEvery.upper));
        QCOMPARE(a.nextTrick, now + rng.draw(3.5, 7.0));
        QCOMPARE(a.nextBig, now + rng.draw(20, 40));
        // A variant changes the timers only.
        const BotMotion b(u"ops", now, 7);
        QCOMPARE(b.phase, a.phase);
        QCOMPARE(b.me, a.me);
        // One differing timer is enough, which leaves room for a chance match in the other.
        QVERIFY(b.nextBlink != a.nextBlink || b.nextGlance != a.nextGlance);
    }

    void sameSeedSameMotion() {
        BotMotion a(u"cloud-bot", 5000);
        BotMotion b(u"cloud-bot", 5000);
        const auto first = run(a, 5000, 4000, true);
        const auto second = run(b, 5000, 4000, true);
        // Poses are compared exactly, without tolerance. That holds because both runs make the
        // same calls at the same dates, about 67 s of them, and share no random state.
        QVERIFY(first == second);
        BotMotion c(u"cloud-bot", 5000, 1);
        QVERIFY(run(c, 5000, 4000, true) != first);
    }

    void firstStepMovesNoSpring() {
        BotMotion motion(u"ops", 100);
        motion.periodic = false;
        // Sets a glance that is already under way, so the springs have somewhere to go. Since no
        // time has passed at the first pose, they must still stand at zero.
        motion.glanceUntil = 200;
        motion.glance = QPointF(1, 1);
        const BotPose pose = motion.pose(100, false, false, false, false, false);
        QCOMPARE(pose.gaze, QPointF());
        QCOMPARE(pose.yaw, 0.0);
        QCOMPARE(pose.pitch, 0.0);
        QCOMPARE(pose.tilt, 0.0);
    }

    void blinkLids_data() {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<double>("lid");
        QTest::newRow("start") << 0.0 << 1.0;
        // Half way down the lid is at (1 + 0.1) / 2 = 0.55, and it passes the same value again at
        // 0.155 s on the way up. Even a closed lid keeps 0.1 of its height.
        QTest::newRow("closing") << 0.035 << 0.55;
        QTest::newRow("closed") << 0.085 << 0.1;
        QTest::newRow("opening") << 0.155 << 0.55;
        QTest::newRow("done") << 0.21 << 1.0;
    }
    void blinkLids() {
        QFETCH(double, elapsed);
        QFETCH(double, lid);
        BotMotion motion = quietMotion();
        motion.play(BotTrick::blink, false, 200);
        // A blink is kept in blinkStart and not as a trick, which is what lets it run beside one.
        QVERIFY(!motion.trick);
        const BotPose pose = motion.pose(200 + elapsed, false, false, false, false, false);
        QVERIFY2(near(pose.lid, lid, 1e-9), qPrintable(QString::number(pose.lid)));
        // Pose itself clears blinkStart once 0.21 s have passed, so without another frame the
        // blink would stay recorded.
        QCOMPARE(motion.blinkStart.has_value(), elapsed < 0.21);
        // Lowering the lid also flattens the body slightly: fully closed, it is 1 - 0.015 × 0.9 =
        // 0.9865 of its height.
        if (elapsed > 0 && elapsed < 0.21) QCOMPARE(pose.squashY, 1 - 0.015 * (1 - pose.lid));
    }

    void calmShowsNeitherExpressionNorHead() {
        BotMotion motion = quietMotion();
        // The reaction is started without calm, so that trick and mood exist. Calm is then passed
        // to pose, which has to hide them while leaving the state alone.
        motion.react(BotEvent::newMessage, false, 100);
        QVERIFY(motion.trick && motion.moodEyes);
        // Stops after 29/60 s, before even the 0.6 s hop would be over, so the final check is not
        // upset by a trick that simply ran out.
        for (int i = 1; i < 30; ++i) {
            const BotPose pose = motion.pose(100 + i / 60.0, false, false, true, true, true);
            QVERIFY(pose.eyes == BotEyes{});
            QCOMPARE(pose.hop, 0.0);
            QCOMPARE(pose.yaw, 0.0);
            QCOMPARE(pose.pitch, 0.0);
            QCOMPARE(pose.tilt, 0.0);
        }
        QVERIFY(motion.trick);  // neither shown nor ended
    }

    void calmEyesFollowAPointedSpot() {
        BotMotion motion = quietMotion();
        motion.point(QPointF(1, 0), 100);
        (void)motion.pose(100, false, false, false, true, false);
        // The discarded pose at 100 sets the time base. Without it this call would have no time
        // step to move the eyes by.
        const BotPose pose = motion.pose(100 + 1 / 30.0, false, false, false, true, false);
        // eye moves min(8 × 1/30, 1) of the way: 0.2667, so gaze x = 0.11 × that.
        QVERIFY(near(pose.gaze.x(), 0.11 * 8 / 30.0));
    }

    void busyReadingScan() {
        // Without periodic terms or bake reading the eyes hold still.
        BotMotion still = quietMotion();
        for (int i = 0; i < 120; ++i) {
            const BotPose pose = still.pose(100 + i / 60.0, true, false, false, false, false);
            QCOMPARE(pose.gaze, QPointF());
            // Being busy changes the eyes to dots even when nothing moves.
            QVERIFY(pose.eyes == (BotEyes{BotEyeKind::dot, BotEyeKind::dot}));
        }
        // With bake reading the eyes sweep with the busy period (shorter for the hero).
        for (const bool hero : {false, true}) {
            const double period = hero ? 0.84 : 1.24;
            BotMotion reading = quietMotion();
            reading.bakeReading = true;
            std::vector<double> xs;
            // At 600 frames a second both periods are whole numbers of frames, 504 and 744, so
            // samples one period apart fall on the same point of the sweep. Rounding guards
            // against a product just below the whole number.
            const int perPeriod = int(std::lround(period * 600));
            for (int i = 0; i < 600 * 6; ++i) xs.push_back(reading.pose(100 + i / 600.0, true, false, false, false, hero).gaze.x());
            // Looks at the last period of the 6 s run, when the eyes have had time to settle from
            // rest. The window holds one sample more than a period, so its first and last are a
            // full period apart: 2855 and 3599 when the period is 744 frames.
            const size_t late = xs.size() - size_t(perPeriod) - 1;
            double reach = 0;
            for (size_t i = late; i < xs.size(); ++i) {
                reach = std::max(reach, std::abs(xs[i]));
                if (i + size_t(perPeriod) < xs.size()) QVERIFY(std::abs(xs[i] - xs[i + size_t(perPeriod)]) < 2e-3);
            }
            QVERIFY(std::abs(xs[late] - xs[late - size_t(perPeriod)]) < 2e-3);
            // Eyes that never moved would pass the comparisons above, so a minimum sweep is asked
            // for as well.
            QVERIFY2(reach > 0.04, qPrintable(QString::number(reach)));
        }
    }

    void forcedTricks() {
        BotMotion motion = quietMotion();
        motion.play(BotTrick::nod, false, 100);
        motion.play(BotTrick::hop, false, 100.45);  // 0.3 s of the nod left
        QVERIFY(motion.trick == BotTrick::nod);
        // Force lets the hop cut the nod short, where the same request without it was ignored.
        motion.play(BotTrick::hop, true, 100.45);
        QVERIFY(motion.trick == BotTrick::hop);
        QCOMPARE(motion.trickStart, 100.45);
        // Idle tricks have to wait until 0.8 s after the 0.6 s hop ends, here until 101.85.
        QCOMPARE(motion.quietUntil, 100.45 + 0.6 + 0.8);

        motion.play(BotTrick::backflip, true, 101.5);
        QCOMPARE(motion.lastBig, 101.5);
        // A big trick brings its own happy eyes, and starting it also puts off the next idle big
        // move by 20 to 40 s.
        QVERIFY(motion.moodEyes == (BotEyes{BotEyeKind::happy, BotEyeKind::happy}));
        QCOMPARE(motion.moodUntil, 101.5 + 1.55);
        QVERIFY(motion.nextBig >= 121.5 && motion.nextBig <= 141.5);
        // Force is not enough here: the flip keeps running to its end, since breaking it off would
        // drop the bot out of a half-finished turn.
        motion.play(BotTrick::hop, true, 102.6);  // 1.1 s into the flip
        QVERIFY(motion.trick == BotTrick::backflip);
        motion.play(BotTrick::blink, true, 102.6);  // blinking leaves the trick running
        QVERIFY(motion.trick == BotTrick::backflip);
        QCOMPARE(*motion.blinkStart, 102.6);
        motion.play(BotTrick::hop, false, 102.7);  // the flip has ended
        QVERIFY(motion.trick == BotTrick::hop);
    }

    void reactions_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<double>("sinceBig");
        QTest::addColumn<QList<int>>("tricks");
        QTest::addColumn<int>("eyes");
        QTest::addColumn<double>("moodFor");
        // Tricks and eyes travel as ints because Qt's test data needs types its meta system knows,
        // and int and QList of int already are.
        const auto trickList = [](std::initializer_list<BotTrick> list) {
            QList<int> out;
            for (BotTrick t : list) out.append(int(t));
            return out;
        };
        QTest::newRow("success soon after a big move") << int(BotEvent::success) << 5.0 << trickList({BotTrick::hop})
                                                       << int(BotEyeKind::heart) << 1.8;
        // Either trick may come up, depending on the variant's random draws, so the test accepts
        // both.
        QTest::newRow("success later") << int(BotEvent::success) << 9.0
                                       << trickList({BotTrick::spin360, BotTrick::backflip}) << int(BotEyeKind::heart) << 2.0;
        // An error keeps to the wiggle even 30 s after the last big move, when success and
        // approval would pick a larger trick.
        QTest::newRow("error") << int(BotEvent::error) << 30.0 << trickList({BotTrick::wiggle}) << int(BotEyeKind::wide) << 1.6;
        QTest::newRow("approval soon") << int(BotEvent::approval) << 5.0 << trickList({BotTrick::nod}) << int(BotEyeKind::wide) << 0.9;
        // The side spin sets happy eyes of its own, lasting 0.4 s beyond its 0.95 s. They win over
        // the wide eyes that approval shows with a nod.
        QTest::newRow("approval later, happy eyes stay") << int(BotEvent::approval) << 9.0 << trickList({BotTrick::sideSpin})
                                                         << int(BotEyeKind::happy) << 0.95 + 0.4;
        QTest::newRow("new message soon") << int(BotEvent::newMessage) << 5.0 << trickList({BotTrick::hop})
                                          << int(BotEyeKind::sparkle) << 1.3;
    }
    void reactions() {
        QFETCH(int, event);
        QFETCH(double, sinceBig);
        QFETCH(QList<int>, tricks);
        QFETCH(int, eyes);
        QFETCH(double, moodFor);
        for (quint64 variant = 0; variant < 16; ++variant) {
            BotMotion motion(u"react", 0, variant);
            // Placed by hand so that the reaction at date 100 sees exactly the wanted gap. Between
            // 5 and 9 s the choice changes from small to big tricks.
            motion.lastBig = 100 - sinceBig;
            motion.react(BotEvent(event), false, 100);
            QCOMPARE(motion.lastEvent, 100.0);
            QVERIFY(motion.trick && tricks.contains(int(*motion.trick)));
            QVERIFY(motion.moodEyes == (BotEyes{BotEyeKind(eyes), BotEyeKind(eyes)}));
            QCOMPARE(motion.moodUntil, 100 + moodFor);
        }
    }

    void newMessageSometimesFlips() {
        int flips = 0;
        for (quint64 variant = 0; variant < 200; ++variant) {
            BotMotion motion(u"react", 0, variant);
            motion.react(BotEvent::newMessage, false, 100);
            if (motion.trick == BotTrick::backflip) {
                ++flips;
                QCOMPARE(motion.moodUntil, 101.6);
            }
        }
        // Around 70 of 200 are expected with a spread near 7. The variants are fixed, so the count
        // is the same on each run.
        QVERIFY(flips > 40 && flips < 110);  // about 35 %
    }

    void calmReactionOnlyBlinks() {
        BotMotion motion = quietMotion();
        motion.react(BotEvent::error, true, 150);
        // Calm or not, the event is recorded, so a calm bot also counts as recently active and
        // does not turn sleepy.
        QCOMPARE(motion.lastEvent, 150.0);
        QCOMPARE(*motion.blinkStart, 150.0);
        QVERIFY(!motion.moodEyes && !motion.trick);
    }

    void pointing() {
        BotMotion motion = quietMotion();
        motion.point(QPointF(3, -2), 100);
        // Each coordinate is limited to -1 to 1 on its own, so the direction changes: (3, -2)
        // becomes (1, -1).
        QCOMPARE(*motion.pointAt, QPointF(1, -1));
        QCOMPARE(motion.pointUntil, 101.3);
        QCOMPARE(motion.quietUntil, 101.5);
        // The motion stays active for a while after both dates above have passed, leaving time for
        // the eyes to come back before frames may stop.
        QVERIFY(motion.isActive(101.85));
        QVERIFY(!motion.isActive(101.95));
    }

    void applyTrickHandsBackFullTurns() {
        BotMotion motion = quietMotion();
        BotPose pose;
        pose.yaw = 5;
        motion.applyTrick(BotTrick::spin360, pose, 1.0, true, 100);
        // The trick adds to the yaw already in the pose. At the end it contributes 0 rather than
        // 360, so the head does not unwind a whole turn when the trick is dropped.
        QCOMPARE(pose.yaw, 5.0);
        BotPose flip;
        motion.applyTrick(BotTrick::backflip, flip, 1.15, false, 100);
        QCOMPARE(flip.pitch, 0.0);
        BotPose mid;
        motion.applyTrick(BotTrick::backflip, mid, 0.45, false, 100);
        QVERIFY(mid.pitch < -100);  // backwards
        // Hop is negative upwards, as y grows downwards.
        QVERIFY(mid.hop < -0.2);
        BotPose celebrate;
        motion.applyTrick(BotTrick::celebrate, celebrate, 0.4, false, 100);
        QCOMPARE(celebrate.yaw, 0.0);  // hero only
    }

    void landingBounce() {
        BotMotion motion = quietMotion();
        BotPose pose;
        // Landing comes at 0.78 s and this is 0.05 s later. The key track is multiplied by a
        // damped swing: 1 - 0.16 × 0.705 × 0.454 gives about 0.949.
        const double e = 0.78 + 0.05;
        motion.applyTrick(BotTrick::frontflip, pose, e, false, 100);
        const double track = BotMotion::sampleKeys(botTrickTracks(BotTrick::frontflip)[2].keys, e);
        QVERIFY(near(pose.squashY, track * (1 - 0.16 * std::exp(-7 * 0.05) * std::cos(22 * 0.05))));
    }

    void peekBlinksAtItsEnd() {
        BotMotion motion = quietMotion();
        BotPose pose;
        motion.applyTrick(BotTrick::peek, pose, 1.4, false, 100);
        QVERIFY(!motion.blinkStart);
        // Applying a trick can change the motion as well as the pose. The blink starts at the date
        // passed in, not at one worked out from the elapsed time.
        motion.applyTrick(BotTrick::peek, pose, 1.5, false, 100.1);
        QCOMPARE(*motion.blinkStart, 100.1);
    }

    void sampleKeysOnTheNodTrack() {
        const auto keys = botTrickTracks(BotTrick::nod)[0].keys;
        QCOMPARE(BotMotion::sampleKeys(keys, 0), 0.0);
        QCOMPARE(BotMotion::sampleKeys(keys, 0.25), 8.0);
        // Half way between two keys of this track, and after the last key its value is held. With
        // no keys at all the answer is 0.
        QCOMPARE(BotMotion::sampleKeys(keys, 0.5), 4.0);
        QCOMPARE(BotMotion::sampleKeys(keys, 0.75), 0.0);
        QCOMPARE(BotMotion::sampleKeys(keys, 3), 0.0);
        QCOMPARE(BotMotion::sampleKeys({}, 1), 0.0);
        // Before its first key a track holds its first value.
        QCOMPARE(BotMotion::sampleKeys(botTrickTracks(BotTrick::celebrate)[2].keys, 0.3), 0.0);
    }

    void quietEndingKeepsADoubleBlink() {
        BotMotion motion(u"ops", 0);
        motion.periodic = false;
        motion.nextBlink = 4;
        // The scheduled blink at 4 falls after quietFrom and is dropped, but the second half of a
        // double blink was already promised and still plays at 5.
        motion.doubleBlinkAt = 5;
        motion.quietFrom = 3;
        (void)motion.pose(4.5, false, false, false, false, false);
        QVERIFY(!motion.blinkStart);
        (void)motion.pose(5, false, false, false, false, false);
        QCOMPARE(*motion.blinkStart, 5.0);
    }

    void scheduledBlinkRedraws() {
        BotMotion motion(u"ops", 0);
        const BotDate due = motion.nextBlink;
        (void)motion.pose(due, false, false, false, false, false);
        QCOMPARE(*motion.blinkStart, due);
        // The next blink is drawn from the bot's own range, counted from this one. Without the
        // redraw the old date would stay due on each later frame.
        QVERIFY(motion.nextBlink >= due + motion.me.blinkEvery.lower && motion.nextBlink <= due + motion.me.blinkEvery.upper);
    }

    void expressionFade() {
        BotMotion motion = quietMotion();
        (void)motion.pose(100, false, false, false, false, false);
        motion.restEyes = BotEyes{BotEyeKind::heart, BotEyeKind::heart};
        // The first pose that sees the new expression starts the fade, so morph is 0 here although
        // the eyes were set earlier. It reaches 0.5 after another 0.08 s.
        BotPose pose = motion.pose(100.08, false, false, false, false, false);
        QVERIFY(pose.eyes == *motion.restEyes);
        QVERIFY(pose.fromEyes == BotEyes{});
        QCOMPARE(pose.morph, 0.0);
        pose = motion.pose(100.16, false, false, false, false, false);
        QVERIFY(near(pose.morph, 0.5));
        // A change during the fade fades from the older expression.
        motion.restEyes = BotEyes{BotEyeKind::swirl, BotEyeKind::swirl};
        pose = motion.pose(100.2, false, false, false, false, false);
        QVERIFY(pose.fromEyes == BotEyes{});
        pose = motion.pose(100.5, false, false, false, false, false);
        QCOMPARE(pose.morph, 1.0);
        // The swirl angle comes straight from the date, so it turns steadily whatever the frame
        // rate: 5 × 100.5 = 502.5.
        QCOMPARE(pose.swirl, 5 * 100.5);
        motion.setEyes({BotEyeKind::dot, BotEyeKind::dot}, 90.0);
        QCOMPARE(motion.lastEvent, 90.0);
        QVERIFY(!motion.isActive(200));
    }

    void sleepyAfterLongIdleness() {
        // Creation counts as the last event. The search asks for a sine above 0.7 rather than 0.6
        // to stay clear of the limit. It must end: the wave repeats about every 56.5 s and stays
        // above 0.7 for some 14 s of that, far longer than one step.
        BotMotion motion(u"ops", 0);
        motion.periodic = false;
        // Find a date more than 90 s after creation where sin(t/9 + phase) > 0.6.
        BotDate date = 91;
        while (std::sin(date / 9 + motion.phase) <= 0.7) date += 0.5;
        // Moves both timers out of reach, so that a blink or glance overdue since the start does
        // not mix with the sleepy look.
        motion.nextBlink = motion.nextGlance = botDistantFuture;
        const BotPose pose = motion.pose(date, false, false, false, false, false);
        QVERIFY(pose.eyes == (BotEyes{BotEyeKind::sleepy, BotEyeKind::sleepy}));
        motion.react(BotEvent::error, true, date);  // an event wakes it
        QVERIFY(motion.pose(date + 0.1, false, false, false, false, false).eyes == BotEyes{});
    }

    void idleLifeOfAPlayfulBot() {
        BotMotion motion(u"lively", 0);
        std::optional<BotTrick> previous;
        // Far enough back for the first trick to pass the spacing check whenever it starts.
        BotDate lastEnd = -100;
        int bigMoves = 0;
        for (int i = 0; i < 60 * 90; ++i) {
            const BotDate date = i / 60.0;
            (void)motion.pose(date, false, false, true, false, true);
            // A trick is new if none ran on the previous frame or if it started on this one. The
            // exact comparison works because trickStart takes the very date given to pose.
            if (motion.trick && (!previous || motion.trickStart == date)) {
                // Idle tricks start at least 0.8 s after the previous one ended.
                QVERIFY2(date >= lastEnd + 0.8 - 1e-9, qPrintable(QString::number(date)));
                if (botTrickIsBig(*motion.trick)) {
                    ++bigMoves;
                    QCOMPARE(motion.lastBig, date);
                }
                lastEnd = date + botTrickDuration(*motion.trick);
            }
            previous = motion.trick;
        }
        // Moves 20 s apart fit four times into 90 s, at 20, 40, 60 and 80.
        QVERIFY(bigMoves >= 1 && bigMoves <= 4);  // every 20–40 s
    }
};

QL_TEST(TestSeededRandom)
QL_TEST(TestBotPersonality)
QL_TEST(TestBotMotion)
#include "tst_BotMotion.moc"
