/*
 * Checks the motion kinds' spring constants, the two ways to ask for reduced motion, the spring
 * curve itself and the animation of a widget property. Tests that depend on the motion setting
 * first build a DesignEnvironment, whose first argument stands for the desktop's setting and whose
 * second holds launch arguments. Where one test needs several settings, each earlier environment
 * lives in its own block, so it is destroyed before the next is built.
 */
#include "Quorlith/Design/Motion.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QPointer>
#include <QPropertyAnimation>

class TestMotion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kindTable() {
        using K = QLMotion::Kind;
        QCOMPARE(QLMotion::allKinds.size(), std::size_t(10));
        QCOMPARE(QLMotion::allKinds.front(), K::tap);
        QCOMPARE(QLMotion::allKinds.back(), K::stackRise);
        // Pairs of response and damping fraction, matched to allKinds by index, so reordering the
        // kinds fails here too. The size check above keeps the loop's indexing in range, since a
        // failed QCOMPARE returns from the test.
        const std::array<std::pair<double, double>, 10> expected = {{{0.24, 0.82}, {0.42, 0.88}, {0.34, 0.86}, {0.38, 0.84},
                                                                     {0.40, 0.86}, {0.44, 0.92}, {0.30, 0.55}, {0.40, 0.86},
                                                                     {0.30, 1.0}, {0.36, 0.86}}};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(QLMotion::response(QLMotion::allKinds[i]), expected[i].first);
            QCOMPARE(QLMotion::dampingFraction(QLMotion::allKinds[i]), expected[i].second);
        }
    }

    void launchArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("exact") << QStringList{"app", "-QLReduceMotion"} << true;
        QTest::newRow("with a value") << QStringList{"app", "-QLReduceMotion=1"} << false;
        QTest::newRow("second dash") << QStringList{"app", "--QLReduceMotion"} << false;
        QTest::newRow("other case") << QStringList{"app", "-qlreducemotion"} << false;
        QTest::newRow("absent") << QStringList{"app", "-QLPlace", "inbox"} << false;
    }
    void launchArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, reduced);
        // The desktop setting is off and mid(1) drops the program name, so a reduced result can
        // come only from the argument itself.
        DesignEnvironment environment(false, arguments.mid(1));
        QCOMPARE(QLMotion::reduceMotion(), reduced);
        QVERIFY(!QLMotion::systemReduceMotion());
    }

    void springBecomesShortEaseWhenReduced() {
        {
            DesignEnvironment environment(false, {QStringLiteral("-QLReduceMotion")});
            // The duration stays 180 ms for every response, so the ease does not scale with the
            // spring it replaces.
            for (double response : {0.15, 0.22, 0.5}) {
                const QLMotion::Animation reduced = QLMotion::spring(response, 0.7);
                QVERIFY(!reduced.isSpring);
                QCOMPARE(reduced.durationMs, 180);
                QCOMPARE(reduced.easing.type(), QEasingCurve::InOutQuad);
            }
            // The kind animation follows only the desktop's setting: the argument leaves its spring.
            QVERIFY(QLMotion::animation(QLMotion::Kind::botReact).isSpring);
        }
        {
            DesignEnvironment environment(true);
            QVERIFY(QLMotion::reduceMotion());
            for (QLMotion::Kind kind : QLMotion::allKinds) {
                QCOMPARE(QLMotion::animation(kind).durationMs, 180);
                QVERIFY(!QLMotion::animation(kind).isSpring);
            }
        }
        DesignEnvironment environment;
        const QLMotion::Animation spring = QLMotion::spring(0.22, 0.7);
        QVERIFY(spring.isSpring);
        QCOMPARE(spring.response, 0.22);
        QCOMPARE(spring.dampingFraction, 0.7);
    }

    void springShapes() {
        // botReact overshoots visibly; cardMelt never passes its target; every spring ends at exactly 1.
        double botPeak = 0;
        double meltPeak = 0;
        // One-millisecond steps over two seconds catch the peak: damping 0.55 overshoots by about
        // exp(-2.07) = 0.126, so the peak is near 1.126.
        for (double t = 0; t < 2; t += 0.001) {
            botPeak = qMax(botPeak, QLMotion::springValue(0.30, 0.55, t));
            meltPeak = qMax(meltPeak, QLMotion::springValue(0.30, 1.0, t));
        }
        QVERIFY2(botPeak > 1.1, qPrintable(QString::number(botPeak)));
        QVERIFY(meltPeak <= 1.0);
        for (QLMotion::Kind kind : QLMotion::allKinds) {
            const QEasingCurve curve = QLMotion::springEasing(QLMotion::response(kind), QLMotion::dampingFraction(kind));
            // QCOMPARE's tolerance for doubles is relative, so against 0.0 only an exact zero
            // passes.
            QCOMPARE(curve.valueForProgress(0.0), 0.0);
            QCOMPARE(curve.valueForProgress(1.0), 1.0);
            QVERIFY(std::abs(curve.valueForProgress(0.98) - 1.0) < 0.002);
        }
        // The settle time is when the spring stays within 0.001 of its target.
        const double settle = QLMotion::settleSeconds(0.3, 1.0);
        // The two checks bracket the settle time: a value too early fails the first, one more than
        // 10 ms late fails the second.
        QVERIFY(std::abs(1 - QLMotion::springValue(0.3, 1.0, settle)) < 0.001);
        QVERIFY(std::abs(1 - QLMotion::springValue(0.3, 1.0, settle - 0.01)) >= 0.001);
        // An overdamped spring also starts at rest and arrives.
        QCOMPARE(QLMotion::springValue(0.3, 1.5, 0), 0.0);
        QVERIFY(QLMotion::springValue(0.3, 1.5, 3) > 0.999);
    }

    void motionAnimatesAPropertyToItsEnd() {
        DesignEnvironment environment(true);
        QWidget target;
        target.setMinimumWidth(0);
        // Guarded because replacing the animation may delete it; the check after the second call
        // accepts either a deleted or a stopped one.
        QPointer<QVariantAnimation> running = QLMotion::motion(&target, "minimumWidth", 100, QLMotion::Kind::cardMelt);
        QCOMPARE(running->duration(), 180);
        // A second change of the same property replaces the first: the first no longer runs, and
        // once the second has ended the value is the second's.
        QVariantAnimation* second = QLMotion::motion(&target, "minimumWidth", 40, QLMotion::Kind::cardMelt);
        QVERIFY(!running || running->state() != QAbstractAnimation::Running);
        // The spy can attach after the start because no events are processed in between, so the
        // end cannot be missed.
        QSignalSpy ended(second, &QAbstractAnimation::finished);
        QVERIFY(ended.wait(QLTest::waitMs));
        // The second target is below the first, so a leftover write from the first animation
        // towards 100 would show here.
        QCOMPARE(target.minimumWidth(), 40);
    }
};

QL_TEST(TestMotion)
#include "tst_Motion.moc"
