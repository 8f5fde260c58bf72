#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/Layer.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

LayerAnimation opacityTrack(std::vector<double> times, std::vector<double> values, double duration, double begin,
                            double repeat = 1, bool removed = true) {
    LayerAnimation anim;
    anim.keyPath = LayerKeyPath::Opacity;
    anim.keyTimes = std::move(times);
    for (double v : values) anim.values.push_back({v});
    anim.duration = duration;
    anim.beginTime = begin;
    anim.repeatCount = repeat;
    anim.removedOnCompletion = removed;
    return anim;
}

// A rotation track whose values are angles in radians: the matrix is built from the interpolated
// angle, so a full turn keeps its spin.
LayerAnimation spinTrack(double duration, double begin) {
    LayerAnimation anim;
    anim.keyPath = LayerKeyPath::Transform;
    anim.keyTimes = {0, 1};
    anim.values = {{0.0}, {2 * M_PI}};
    anim.transform = [](const std::vector<double>& v) {
        QTransform t;
        t.rotateRadians(v[0]);
        return t;
    };
    anim.duration = duration;
    anim.beginTime = begin;
    anim.repeatCount = LayerAnimation::forever();
    anim.removedOnCompletion = false;
    return anim;
}

double angleOf(const QTransform& t) { return std::atan2(t.m12(), t.m11()); }

}  // namespace

class LayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void presentationValuesMidAnimation_data() {
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("expected");
        QTest::newRow("before begin: model value") << 9.0 << 0.3;
        QTest::newRow("at begin: first key") << 10.0 << 0.0;
        QTest::newRow("inside first segment") << 10.25 << 0.5;
        QTest::newRow("at the middle key") << 10.5 << 1.0;
        QTest::newRow("inside uneven segment") << 10.75 << 0.6;
        QTest::newRow("finished and removed: model value") << 11.5 << 0.3;
    }
    void presentationValuesMidAnimation() {
        QFETCH(double, at);
        QFETCH(double, expected);
        Layer layer;
        layer.opacity = 0.3;
        layer.addAnimation(opacityTrack({0, 0.5, 1}, {0, 1, 0.2}, 1.0, 10.0), QStringLiteral("once.o"));
        QVERIFY(std::abs(layer.presentationOpacity(at) - expected) < 1e-9);
    }

    void keyTimesBeforeFirstKeyHoldFirstValue() {
        LayerAnimation anim = opacityTrack({0.2, 1}, {0.4, 0.8}, 1, 0);
        std::vector<double> out;
        anim.sampleFraction(0.1, out);
        QCOMPARE(out.front(), 0.4);
        anim.sampleFraction(0.6, out);
        QVERIFY(std::abs(out.front() - 0.6) < 1e-12);
    }

    void repeatingAnimationWrapsWithTimeOffset() {
        Layer layer;
        auto anim = opacityTrack({}, {0, 1}, 2.0, 0, LayerAnimation::forever(), false);
        anim.timeOffset = 0.5;  // a quarter of the way in at begin
        layer.addAnimation(anim, QStringLiteral("n"));
        QVERIFY(std::abs(layer.presentationOpacity(0) - 0.25) < 1e-9);
        QVERIFY(std::abs(layer.presentationOpacity(2) - 0.25) < 1e-9);   // next cycle, same place
        QVERIFY(std::abs(layer.presentationOpacity(3.5) - 0) < 1e-9);    // wrapped to the start
        QVERIFY(layer.animation(QStringLiteral("n")));
    }

    void beginTimeDefaultsToAddTime() {
        Layer layer;
        layer.addAnimation(opacityTrack({}, {0, 1}, 1, 0), QStringLiteral("a"));
        LayerAnimation open = opacityTrack({}, {0, 1}, 1, 0);
        open.beginTime.reset();
        layer.addAnimation(open, QStringLiteral("b"), 50.0);
        QCOMPARE(layer.animation(QStringLiteral("b"))->beginTime.value(), 50.0);
    }

    void interpolatesChannelsNotMatrices() {
        // Two keys 0 and 2π of rotation would be the same matrix; channel interpolation keeps the spin.
        Layer layer;
        layer.addAnimation(spinTrack(1.0, 0), QStringLiteral("loop.t"));
        QVERIFY(std::abs(angleOf(layer.presentationTransform(0.25)) - M_PI / 2) < 1e-9);
        QVERIFY(std::abs(std::abs(angleOf(layer.presentationTransform(0.5))) - M_PI) < 1e-9);
    }

    void laterAnimationOfSamePropertyWins() {
        Layer layer;
        layer.addAnimation(opacityTrack({}, {0.2, 0.2}, 10, 0, LayerAnimation::forever(), false), QStringLiteral("loop.o"));
        layer.addAnimation(opacityTrack({}, {0.9, 0.9}, 1, 0), QStringLiteral("once.o"));
        QCOMPARE(layer.presentationOpacity(0.5), 0.9);
        QCOMPARE(layer.presentationOpacity(1.5), 0.2);  // the one-off has ended; the loop shows
        // Adding under a used key replaces the animation.
        layer.addAnimation(opacityTrack({}, {0.4, 0.4}, 10, 0, LayerAnimation::forever(), false), QStringLiteral("loop.o"));
        QCOMPARE(layer.animationKeys(), QStringList({QStringLiteral("once.o"), QStringLiteral("loop.o")}));
        QCOMPARE(layer.presentationOpacity(0.5), 0.4);
    }

    void removedOnCompletionIsDroppedWhenRendered() {
        Layer layer;
        layer.bounds = QRectF(0, 0, 4, 4);
        layer.addAnimation(opacityTrack({}, {0, 1}, 1, 0), QStringLiteral("once.o"));
        layer.addAnimation(opacityTrack({}, {0, 1}, 1, 0, 1, false), QStringLiteral("kept.o"));
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        layer.render(painter, 0.5);
        QCOMPARE(layer.animationKeys().size(), 2);
        layer.render(painter, 2.0);
        QCOMPARE(layer.animationKeys(), QStringList({QStringLiteral("kept.o")}));
        QVERIFY(!layer.isAnimating(2.0));  // finished, kept, but no longer changing
    }

    // The root clock stops with speed 0 and its time as offset, and resumes exactly where it stood.
    void rootClockStopsAndResumesExactly() {
        auto root = std::make_unique<Layer>();
        Layer* child = root->addSublayer(std::make_unique<Layer>());
        child->addAnimation(opacityTrack({}, {0, 1}, 10, 0, LayerAnimation::forever(), false), QStringLiteral("loop.o"));

        const double beforeStop = child->presentationOpacity(3.0);
        QVERIFY(std::abs(beforeStop - 0.3) < 1e-9);
        // Stop at global 3.
        const double t = root->localTime(3.0);
        root->speed = 0;
        root->timeOffset = t;
        QCOMPARE(child->presentationOpacity(3.0), beforeStop);
        QCOMPARE(child->presentationOpacity(7.0), beforeStop);  // time passes, the pose stays
        QVERIFY(!root->isAnimating(7.0));
        // Resume at global 7.
        const double t0 = root->timeOffset;
        root->speed = 1;
        root->timeOffset = 0;
        root->beginTime = 0;
        root->beginTime = root->localTime(7.0) - t0;
        QVERIFY(std::abs(child->presentationOpacity(7.0) - beforeStop) < 1e-9);
        QVERIFY(std::abs(child->presentationOpacity(8.0) - 0.4) < 1e-9);
        QVERIFY(root->isAnimating(8.0));
    }

    void subPathsSetOneComponent() {
        Layer layer;
        LayerAnimation scale;
        scale.keyPath = LayerKeyPath::Scale;
        scale.values = {{1.0}, {2.0}};
        scale.duration = 1;
        scale.beginTime = 0;
        layer.addAnimation(scale, QStringLiteral("s"));
        LayerAnimation ty;
        ty.keyPath = LayerKeyPath::TranslationY;
        ty.values = {{0.0}, {-4.0}};
        ty.duration = 1;
        ty.beginTime = 0;
        layer.addAnimation(ty, QStringLiteral("y"));
        const QTransform t = layer.presentationTransform(0.5);
        QCOMPARE(t.m11(), 1.5);
        QCOMPARE(t.m22(), 1.5);
        QCOMPARE(t.dy(), -2.0);
        QCOMPARE(t.dx(), 0.0);
    }

    // Geometry: position is where the anchor lands; the transform turns about the anchor.
    void rendersAboutTheAnchor() {
        auto root = std::make_unique<Layer>();
        root->bounds = QRectF(0, 0, 20, 20);
        root->position = QPointF(10, 10);
        auto square = std::make_unique<Layer>();
        square->bounds = QRectF(0, 0, 10, 10);
        square->anchorPoint = QPointF(0.5, 1.0);
        square->position = QPointF(10, 20);
        square->path.addRect(0, 0, 10, 10);
        square->fillColor = Qt::red;
        QTransform flat;
        flat.scale(1, 0.5);  // squashed toward its bottom edge
        square->transform = flat;
        root->addSublayer(std::move(square));

        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        root->render(painter, 0);
        painter.end();
        QCOMPARE(image.pixelColor(10, 18), QColor(Qt::red));      // bottom half is drawn
        QCOMPARE(image.pixelColor(10, 12).alpha(), 0);            // top half squashed away
        QCOMPARE(image.pixelColor(3, 18).alpha(), 0);             // x stays 5 ... 15
    }

    void zeroOpacityHidesSubtree() {
        auto root = std::make_unique<Layer>();
        root->bounds = QRectF(0, 0, 8, 8);
        root->position = QPointF(4, 4);
        root->opacity = 0;
        Layer* child = root->addSublayer(std::make_unique<Layer>());
        child->bounds = QRectF(0, 0, 8, 8);
        child->position = QPointF(4, 4);
        child->path.addRect(0, 0, 8, 8);
        child->fillColor = Qt::blue;
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        root->render(painter, 0);
        painter.end();
        QCOMPARE(image.pixelColor(4, 4).alpha(), 0);
    }

    // The first moment a tree may look different: held keys are waited out to the segment that
    // moves, an ending animation hands back the model value, and a slow loop is looked at again
    // once it could have moved by the tolerance.
    void nextChangeWaitsOutHeldKeys_data() {
        QTest::addColumn<double>("begin");
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("expected");
        const double never = std::numeric_limits<double>::infinity();
        QTest::newRow("held until the fade") << 0.0 << 1.0 << 5.0;
        // Fading by 0.8 a second: 1/128 of opacity, the least that shows, takes about 10 ms.
        QTest::newRow("fading now") << 0.0 << 5.5 << 5.5 + 1.0 / 128 / 0.8;
        QTest::newRow("held to its end") << 0.0 << 7.0 << 10.0;
        QTest::newRow("ended") << 0.0 << 11.0 << never;
        QTest::newRow("not begun") << 2.0 << 1.0 << 2.0;
    }
    void nextChangeWaitsOutHeldKeys() {
        QFETCH(double, begin);
        QFETCH(double, at);
        QFETCH(double, expected);
        Layer root;
        root.bounds = QRectF(0, 0, 20, 20);
        root.path.addRect(root.bounds);
        root.fillColor = Qt::red;
        // Opaque for half of its ten seconds, then a fade to 0.2 that holds to the end.
        root.addAnimation(opacityTrack({0, 0.5, 0.6, 1}, {1, 1, 0.2, 0.2}, 10, begin), QStringLiteral("o"));
        const double next = root.nextChange(at, 0.25);
        if (std::isinf(expected)) {
            QVERIFY(std::isinf(next));
        } else {
            // Never past the change, and no more than a millisecond before it.
            QVERIFY2(next <= expected + 1e-9 && next > expected - 1e-3, qPrintable(QString::number(next, 'g', 12)));
        }
    }

    void nextChangeOfASlowLoop() {
        Layer root;
        root.bounds = QRectF(0, 0, 20, 20);
        auto* child = root.addSublayer(std::make_unique<Layer>());
        child->bounds = QRectF(0, 0, 10, 10);
        child->path.addRect(child->bounds);
        LayerAnimation drift;
        drift.keyPath = LayerKeyPath::TranslationX;
        drift.values = {{0}, {4}, {0}};  // 1 px a second, out and back
        drift.duration = 8;
        drift.beginTime = 0;
        drift.repeatCount = LayerAnimation::forever();
        drift.removedOnCompletion = false;
        child->addAnimation(drift, QStringLiteral("n"));
        const double next = root.nextChange(1, 0.25);
        QVERIFY(next > 1.1 && next <= 1.25);
        // Never later than the picture really moves by the tolerance.
        LayerPicture before;
        LayerPicture after;
        root.picture(1, before);
        root.picture(next, after);
        QVERIFY(Layer::samePicture(before, after, 0.25));
        root.picture(1.25, after);
        QVERIFY(!Layer::samePicture(before, after, 0.25));
    }

    // A loop's fastest change in a window of its time: slow near a turning point, the whole loop's
    // fastest once the window reaches the steep part, and read across the end of a cycle.
    void loopRateWithinAWindow_data() {
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("expected");
        // Keys 0, 1, 5, 6, 5, 1, 0 a second apart over six seconds: 1 a second near the ends, 4 between.
        QTest::newRow("near the bottom") << 0.2 << 0.5 << 1.0;
        QTest::newRow("reaching the steep part") << 0.5 << 1.0 << 4.0;
        QTest::newRow("at the top") << 2.5 << 1.0 << 1.0;
        QTest::newRow("across the cycle's end") << 5.5 << 1.0 << 1.0;
        QTest::newRow("into the next cycle's steep part") << 5.5 << 1.8 << 4.0;
        QTest::newRow("a whole cycle") << 3.0 << 6.0 << 4.0;
    }
    void loopRateWithinAWindow() {
        QFETCH(double, at);
        QFETCH(double, span);
        QFETCH(double, expected);
        LayerAnimation loop;
        loop.keyPath = LayerKeyPath::TranslationY;
        loop.values = {{0}, {1}, {5}, {6}, {5}, {1}, {0}};
        loop.duration = 6;
        loop.beginTime = 0;
        loop.repeatCount = LayerAnimation::forever();
        QCOMPARE(loop.maxRate(), 4.0);
        QCOMPARE(loop.maxRateWithin(at, span), expected);
    }

    void frameClockRunsOnlyWithSubscribers() {
        double now = 7;
        FrameClock clock([&now] { return now; });
        double seen = 0;
        QObject a;
        int ticksA = 0;
        {
            QObject b;
            int ticksB = 0;
            clock.subscribe(&a, [&](double at) {
                ++ticksA;
                seen = at;
            });
            clock.subscribe(&b, [&](double) { ++ticksB; }, 2);
            QVERIFY(clock.isRunning());
            QCOMPARE(clock.intervalMs(), 16);
            for (int i = 0; i < 4; ++i) clock.tickNow();
            QCOMPARE(ticksA, 4);
            QCOMPARE(ticksB, 2);  // half rate
            QCOMPARE(seen, 7.0);  // the clock's own time
        }
        QCOMPARE(clock.subscriberCount(), 1);  // b went away with its owner
        // Asleep, a subscriber takes no frame before its time, and the timer sleeps with it.
        clock.sleepUntil(&a, now + 1);
        QVERIFY(clock.isAsleep(&a));
        QVERIFY(clock.intervalMs() >= 900);
        clock.tickNow();
        QCOMPARE(ticksA, 4);
        now += 1;
        clock.tickNow();
        QCOMPARE(ticksA, 5);
        QVERIFY(!clock.isAsleep(&a));
        QCOMPARE(clock.intervalMs(), 16);
        clock.sleepUntil(&a, now + 5);
        clock.wake(&a);
        QCOMPARE(clock.intervalMs(), 16);
        clock.unsubscribe(&a);
        QVERIFY(!clock.isRunning());
        clock.tickNow();
        QCOMPARE(ticksA, 5);
    }

    // A sleeping face is never looked at before its time (it would find nothing new and sleep again),
    // and waits at most a few frames past it, so that faces whose times are close share a wake-up.
    void frameClockWakesSleepersTogether() {
        double now = 3;
        FrameClock clock([&now] { return now; });
        QObject a, b, c;
        int ticksA = 0, ticksB = 0, ticksC = 0;
        clock.subscribe(&a, [&](double) { ++ticksA; });
        clock.subscribe(&b, [&](double) { ++ticksB; });
        clock.subscribe(&c, [&](double) { ++ticksC; });
        clock.sleepUntil(&b, now + 0.03);
        clock.sleepUntil(&c, now + 0.06);
        clock.tickNow();  // a frame for the awake face: b's time has not come
        QCOMPARE(ticksA, 1);
        QCOMPARE(ticksB, 0);
        clock.unsubscribe(&a);
        // The next shot is the last frame b may wait for (50 ms past its time), and it serves c too.
        QVERIFY2(clock.intervalMs() > 30 && clock.intervalMs() <= 96, qPrintable(QString::number(clock.intervalMs())));
        now += clock.intervalMs() / 1000.0;
        clock.tickNow();
        QCOMPARE(ticksB, 1);
        QCOMPARE(ticksC, 1);
    }
};

QL_TEST(LayerTest)
#include "tst_Layer.moc"
