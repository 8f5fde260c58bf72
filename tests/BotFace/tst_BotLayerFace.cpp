#include "Quorlith/BotFace/BotLayerFace.h"
#include "Quorlith/BotFace/BotPartImages.h"
#include "Quorlith/BotFace/BotRig.h"
#include "Quorlith/BotFace/FrameClock.h"
#include "tests/support/KitTest.h"
#include "tests/support/PaintCount.h"
#include "tests/support/TestMain.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

BotLayerInput busyInput(const QString& seed = QStringLiteral("ops")) {
    BotLayerInput input;
    input.look = BotLook{BotShapeKind::circle, QStringLiteral("#4F7FD9"), std::nullopt};
    input.size = 64;
    input.seed = seed;
    input.flags.busy = true;  // the short busy loop keeps the tests quick
    return input;
}

// A shown window holding one layer view.
struct Shown {
    QWidget window;
    BotLayerView* view;
    explicit Shown(UiKit& kit) : view(new BotLayerView(kit, &window)) {
        window.resize(120, 120);
        view->setGeometry(28, 28, 64, 64);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Counts the paint events a widget receives.
bool waitForLoop(BotLayerView* view) {
    if (view->loopBake()) return true;
    QSignalSpy installed(view, &BotLayerView::loopInstalled);
    return installed.wait(QLTest::waitMs);
}

}  // namespace

class BotLayerFaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The faces run on the test's own clock, which moves only when a test moves it.
    void init() {
        now = mediaTime();
        kit = makeTestKit([this] { return now; });
    }
    void cleanup() { kit.reset(); }

    void placeholderThenBackgroundLoop() {
        kit->bakes().clear();
        Shown shown(*kit);
        BotLayerView* view = shown.view;
        view->apply(busyInput(QStringLiteral("placeholder")));
        QCOMPARE(view->rigBuilds(), 1);
        QVERIFY(view->isBaking());
        QVERIFY(!view->loopBake());
        // Meanwhile the rest pose shows, busy eyes (dots), still, with the ambient loops running.
        BotRig* rig = view->rig();
        QVERIFY(rig->kindL[size_t(BotEyeKind::dot)]);
        QCOMPARE(rig->kindL[size_t(BotEyeKind::dot)]->opacity, 1.0);
        QVERIFY(rig->hopRot->animationKeys().isEmpty());
        QVERIFY(!rig->breathe->animationKeys().isEmpty());
        QVERIFY(waitForLoop(view));
        QVERIFY(!view->isBaking());
        QVERIFY(rig->eyes->animation(QStringLiteral("loop.t")));
        QVERIFY(kit->bakes().cachedBake(view->bakeKey(busyInput(QStringLiteral("placeholder")))));
        QVERIFY(view->isTicking());
    }

    // A one-off asked for while the clock is stopped restarts the loop in its place; the loop that
    // lands later begins when it lands, not when the dropped one-off would have ended.
    void loopLandingAfterADroppedOneOffBeginsAtOnce() {
        kit->bakes().clear();
        kit->bakes().holdLoopBakes(true);
        Shown shown(*kit);
        BotLayerView* view = shown.view;
        BotLayerInput input = busyInput(QStringLiteral("dropped one-off"));
        view->apply(input);
        input.trick = BotTrickTrigger::make(BotTrick::lookAround);  // 2.2 s and more, no loop behind it yet
        view->apply(input);
        QCOMPARE(view->oneOffs(), 1);
        input.paused = true;
        view->apply(input);
        QVERIFY(view->layerPaused());
        input.trick = BotTrickTrigger::make(BotTrick::hop);
        view->apply(input);
        QCOMPARE(view->oneOffs(), 1);  // not played: the loop restarts instead
        QVERIFY(!view->rig()->hopRot->animation(QStringLiteral("once.t")));
        kit->bakes().holdLoopBakes(false);
        QVERIFY(waitForLoop(view));
        QCOMPARE(view->loopBegin(), view->rootTime());
        QVERIFY(view->rig()->eyes->animation(QStringLiteral("loop.t")));
    }

    void reuseOrRebuild() {
        Shown shown(*kit);
        BotLayerView* view = shown.view;
        const BotLayerInput input = busyInput();
        view->apply(input);
        QVERIFY(waitForLoop(view));
        view->apply(input);  // the same input again: nothing
        QCOMPARE(view->rigBuilds(), 1);
        QCOMPARE(view->oneOffs(), 0);

        BotLayerInput paused = input;
        paused.paused = true;
        view->apply(paused);  // only the clock stops
        QCOMPARE(view->rigBuilds(), 1);
        QCOMPARE(view->oneOffs(), 0);
        QVERIFY(view->layerPaused());
        QCOMPARE(view->rig()->root()->speed, 0.0);
        QVERIFY(!view->isTicking());
        view->apply(input);
        QVERIFY(!view->layerPaused());

        // A new colour keeps the bake key: a new rig, and the cached loop is installed at once.
        BotLayerInput recoloured = input;
        recoloured.look.hex = QStringLiteral("#D9434B");
        view->apply(recoloured);
        QCOMPARE(view->rigBuilds(), 2);
        QVERIFY(!view->isBaking());
        QVERIFY(view->loopBake());
        QVERIFY(view->rig()->eyes->animation(QStringLiteral("loop.t")));
    }

    void triggersPlayOncePerNewValue() {
        Shown shown(*kit);
        BotLayerView* view = shown.view;
        BotLayerInput input = busyInput();
        view->apply(input);
        QVERIFY(waitForLoop(view));

        input.poke = BotTrickTrigger::make(BotTrick::hop);
        view->apply(input);
        view->apply(input);  // the same poke id: nothing more
        QCOMPARE(view->oneOffs(), 1);
        input.poke.reset();
        view->apply(input);  // back to none: nothing
        QCOMPARE(view->oneOffs(), 1);

        input.attention = QPointF(0.3, 0);
        view->apply(input);
        view->apply(input);
        QCOMPARE(view->oneOffs(), 2);
        input.attention = QPointF(0.3, 0.1);
        view->apply(input);
        QCOMPARE(view->oneOffs(), 3);
        input.attention.reset();
        view->apply(input);
        QCOMPARE(view->oneOffs(), 3);
        QVERIFY(view->rig()->eyes->animation(QStringLiteral("once.t")));
    }

    // New flags and a new trick in one update: the transition is installed, then replaced by the
    // trick's one-off.
    void trickOneOffWinsOverTransition() {
        Shown shown(*kit);
        BotLayerView* view = shown.view;
        BotLayerInput input = busyInput();
        view->apply(input);
        QVERIFY(waitForLoop(view));
        input.flags.busy = false;
        input.flags.thinking = true;
        input.trick = BotTrickTrigger::make(BotTrick::sideSpin);
        view->apply(input);
        QCOMPARE(view->oneOffs(), 2);
        const LayerAnimation* once = view->rig()->hopRot->animation(QStringLiteral("once.t"));
        QVERIFY(once);
        double turn = 0;
        for (const auto& values : once->values) turn = std::max(turn, std::abs(values[1]));
        QVERIFY2(turn > 6.0, qPrintable(QString::number(turn)));  // a whole side spin
        QVERIFY(view->onceBigAt().has_value());
    }

    void sinceBigSearchesTheCurrentRepetition() {
        BotBake loop;
        loop.duration = 192;
        loop.bigs = {10, 50};
        QCOMPARE(BotLayerView::sinceBig(&loop, 100, std::nullopt, 130).value(), 20.0);
        QVERIFY(!BotLayerView::sinceBig(&loop, 100, std::nullopt, 105).has_value());
        QCOMPARE(BotLayerView::sinceBig(&loop, 100, 125.0, 130).value(), 5.0);
        QCOMPARE(BotLayerView::sinceBig(&loop, 100, std::nullopt, 100 + 192 + 60).value(), 10.0);  // next repetition
    }

    // Hiding the window stops the clock; showing it again resumes from the very same pose.
    void hiddenWindowPausesAndResumesAtTheSamePose() {
        Shown shown(*kit);
        BotLayerView* view = shown.view;
        view->apply(busyInput());
        QVERIFY(waitForLoop(view));
        now += 0.4;
        BotRig* rig = view->rig();
        const auto before = rig->eyes->presentationTransformValues(now);
        shown.window.hide();
        QVERIFY(view->layerPaused());
        QVERIFY(!view->isTicking());
        now += 5;
        QCOMPARE(rig->eyes->presentationTransformValues(now), before);
        shown.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        QTRY_VERIFY(!view->layerPaused());
        const auto resumed = rig->eyes->presentationTransformValues(now);
        QCOMPARE(resumed.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) QVERIFY(std::abs(resumed[i] - before[i]) < 1e-9);
        now += 0.3;  // the reading scan moves on again
        QVERIFY(rig->eyes->presentationTransformValues(now) != before);
        QVERIFY(view->isTicking());
    }

    // Hiding the application holds the clock; showing it again resumes only when the caller does not
    // hold it too.
    void hiddenApplicationPausesUnlessTheCallerHolds() {
        Shown shown(*kit);
        BotLayerView* view = shown.view;
        view->apply(busyInput());
        QVERIFY(waitForLoop(view));
        QVERIFY(!view->layerPaused());
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
        QVERIFY(view->appPaused());
        QVERIFY(view->layerPaused());
        QVERIFY(!view->isTicking());
        BotLayerInput held = busyInput();
        held.paused = true;
        view->apply(held);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!view->appPaused());
        QVERIFY(view->layerPaused());  // the caller still holds it
        view->apply(busyInput());
        QVERIFY(!view->layerPaused());
        QVERIFY(view->isTicking());
    }

    // A row face at rest breathes and drifts by fractions of a pixel between its blinks: most of its
    // frames would draw the picture already shown, so it sleeps through them, waking when something
    // could have moved by a quarter pixel. A trick moves it by whole pixels, and then every frame it
    // gets repaints.
    void restingFaceSleepsUntilItsPictureChanges() {
        Shown shown(*kit);
        BotLayerView* view = shown.view;
        BotLayerInput input = busyInput(QStringLiteral("rest"));
        input.flags.busy = false;
        input.size = 22;
        view->apply(input);
        QVERIFY(waitForLoop(view));
        PaintCount count(view);
        // Runs the clock as its timer would: each shot comes one timer interval after the last.
        auto run = [&](double seconds) {
            const double end = now + seconds;
            int wakeups = 0;
            while (now + kit->frames().intervalMs() / 1000.0 <= end) {
                now += kit->frames().intervalMs() / 1000.0;
                kit->frames().tickNow();
                QCoreApplication::processEvents();
                ++wakeups;
            }
            now = end;
            return wakeups;
        };
        QCoreApplication::processEvents();
        QVERIFY(view->isTicking());
        count.paints = 0;
        const int wakeups = run(12);
        QVERIFY2(count.paints > 0, "the face stood still");
        const QString figures = QStringLiteral("%1 paints, %2 wake-ups").arg(count.paints).arg(wakeups);
        // Awake, a small face at rest takes a quarter of 60 frames a second; it sleeps through most.
        QVERIFY2(wakeups < 12 * 15 / 2, qPrintable(figures));
        QVERIFY2(count.paints < 12 * 15 / 3, qPrintable(figures));

        input.poke = BotTrickTrigger::make(BotTrick::hop);
        view->apply(input);
        QVERIFY(!kit->frames().isAsleep(view));
        QCoreApplication::processEvents();
        count.paints = 0;
        const int hopFrames = run(0.5);  // the hop lifts the bot by 2 px and more for most of its length
        QVERIFY2(count.paints >= hopFrames - 2, qPrintable(QStringLiteral("%1 of %2").arg(count.paints).arg(hopFrames)));
    }

    void frozenPoseIsStill() {
        Shown shown(*kit);
        BotLayerView* view = shown.view;
        BotLayerInput input = busyInput();
        BotPose pose;
        pose.hop = -0.2;
        input.frozen = pose;
        view->apply(input);
        BotRig* rig = view->rig();
        QVERIFY(rig->hopRot->animationKeys().isEmpty());
        QVERIFY(rig->breathe->animationKeys().isEmpty());
        QCOMPARE(rig->hopRot->transform.dy(), -0.2 * 64);
        QVERIFY(!view->isTicking());
        pose.hop = -0.1;
        input.frozen = pose;
        view->apply(input);  // re-poses the same rig
        QCOMPARE(view->rigBuilds(), 1);
        QCOMPARE(rig->hopRot->transform.dy(), -0.1 * 64);
        input.frozen.reset();
        view->apply(input);  // animates again, on a new rig
        QCOMPARE(view->rigBuilds(), 2);
    }

    // Faces of one kit draw their parts once, into the kit's part images; another kit starts empty.
    void facesShareTheKitsPartImages() {
        BotLayerInput input = busyInput();
        input.look.face = BotFace::fromCode(QStringLiteral("f1.round.smile.antenna"));
        Shown first(*kit);
        first.view->apply(input);
        const int drawn = kit->partImages().count();
        QVERIFY(kit->partImages().contains(BotPartImages::key(QStringLiteral("mouth.smile"), QSizeF(0.32 * 64, 0.18 * 64),
                                                              first.view->rig()->scale())));
        Shown second(*kit);
        second.view->apply(input);
        QCOMPARE(kit->partImages().count(), drawn);
        QCOMPARE(second.view->rig()->mouth->contents.cacheKey(), first.view->rig()->mouth->contents.cacheKey());

        const auto other = makeTestKit([this] { return now; });
        QCOMPARE(other->partImages().count(), 0);
    }

    void layerFacePassesClicksThrough() {
        BotLayerFace face(*kit);
        BotLayerInput input = busyInput();
        input.size = 40;
        face.setInput(input);
        QCOMPARE(face.sizeHint(), QSize(40, 40));
        QVERIFY(face.testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(face.view()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Never shown: no window, so its clock is stopped.
        QVERIFY(face.view()->layerPaused());
    }

private:
    double now = 0;
    std::unique_ptr<UiKit> kit;
};

QL_TEST(BotLayerFaceTest)
#include "tst_BotLayerFace.moc"
