/*
 * Exercises the bot face widget from outside: which motion tier and form of face an input yields,
 * what taps, keys, triggers and the accessibility press do to it, and when it stops taking frames.
 * A slot ending in _data fills a table, and the slot of the same name runs once per row. The
 * shared kit is built before each run and dropped after it, so exact haptic counts and motion
 * overrides do not carry over. Tests of pausing, focus and rest open real windows and must wait
 * for exposure or activation before they check anything that depends on it.
 */
#include "Quorlith/BotFace/BotLayerFace.h"
#include "Quorlith/BotFace/BotLayerView.h"
#include "Quorlith/BotFace/BotRig.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/FrameClock.h"
#include "tests/support/KitTest.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>

namespace {

// The starting point for most cases: moving, 64 in size, with no tap, follow or pin set here,
// which yields the layer face. Tests change only the fields they are about.
BotViewInput input(double size = 64) {
    BotViewInput in;
    in.look = BotLook{BotShapeKind::cloud, QStringLiteral("#2F8FD9"), std::nullopt};
    in.key = QStringLiteral("abc");
    in.size = size;
    in.animated = true;
    return in;
}

// Blink is left out on purpose: it is what a calm face plays, so a tap that blinks in ordinary
// motion fails this check.
bool isSmallTrick(BotTrick trick) { return trick == BotTrick::hop || trick == BotTrick::wiggle; }

}  // namespace

// QTest::addColumn and QFETCH need the enum known to the meta-type system. The macro has to stand
// at global scope, ahead of the first use as a column type.
Q_DECLARE_METATYPE(BotMotionTier)

class BotViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { kit = makeTestKit(); }
    // The views a test builds on the kit are locals or children of local windows, so they are
    // already gone when the kit is released here.
    void cleanup() { kit.reset(); }

    // The rows pin down an order of rules. A face that neither is animated nor lively is still,
    // whatever the override says; next an override wins; then a size of at least 40 together with
    // tappable or playful gives hero; the rest is row. So 39.9 tappable is row, 40 tappable is
    // hero, and 80 with neither is row again.
    void tierRule_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<bool>("lively");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("playful");
        QTest::addColumn<int>("override");  // -1 none
        QTest::addColumn<BotMotionTier>("tier");
        QTest::newRow("39 tappable: row") << 39.0 << true << false << true << false << -1 << BotMotionTier::row;
        QTest::newRow("39.9 tappable: row") << 39.9 << true << false << true << false << -1 << BotMotionTier::row;
        QTest::newRow("40 tappable: hero") << 40.0 << true << false << true << false << -1 << BotMotionTier::hero;
        QTest::newRow("40 playful: hero") << 40.0 << true << false << false << true << -1 << BotMotionTier::hero;
        QTest::newRow("80 neither: row") << 80.0 << true << false << false << false << -1 << BotMotionTier::row;
        QTest::newRow("not animated, hero override: still")
            << 80.0 << false << false << true << true << int(BotMotionTier::hero) << BotMotionTier::still;
        QTest::newRow("lively only: moves") << 20.0 << false << true << false << false << -1 << BotMotionTier::row;
        QTest::newRow("override wins when moving")
            << 20.0 << true << false << false << false << int(BotMotionTier::hero) << BotMotionTier::hero;
    }
    void tierRule() {
        QFETCH(double, size);
        QFETCH(bool, animated);
        QFETCH(bool, lively);
        QFETCH(bool, tappable);
        QFETCH(bool, playful);
        QFETCH(int, override);
        QFETCH(BotMotionTier, tier);
        BotViewInput in = input(size);
        in.animated = animated;
        in.lively = lively;
        in.tappable = tappable;
        in.playful = playful;
        // Comparing with >= 0 lets a tier whose value is 0 be passed as an override too; -1 leaves
        // the optional unset.
        if (override >= 0) in.tierOverride = BotMotionTier(override);
        QVERIFY(BotView::tier(in) == tier);
        BotView view(*kit, in);
        // Compares two booleans, so it fails both when a still tier gets a moving face and when a
        // moving tier gets a still one.
        QCOMPARE(view.face() == BotView::Face::still, tier == BotMotionTier::still);
    }

    void bakeFlagsPlayful() {
        BotViewInput in = input();
        in.lively = true;
        in.animated = false;
        // Lively alone makes the bake playful, although animated is off and the playful field was
        // never set.
        QVERIFY(BotView(*kit, in).bakeFlags().playful);
        in = input();
        in.playful = true;
        in.tierOverride = BotMotionTier::still;
        BotView still(*kit, in);
        // The reverse case: the playful field is set, but the still tier takes the flag away.
        QVERIFY(!still.bakeFlags().playful);
        QVERIFY(still.face() == BotView::Face::still);
        in = input(40);
        in.tappable = true;
        in.busy = true;
        in.restEyes = BotEyes{BotEyeKind::swirl, BotEyeKind::swirl};
        const BotBakeFlags flags = BotView(*kit, in).bakeFlags();
        // Size 40 with tappable reaches the hero tier, yet being tappable does not count as
        // playful.
        QVERIFY(flags.hero && flags.busy && !flags.playful && !flags.calm);
        QCOMPARE(flags.restEyes, in.restEyes);
    }

    // Walks down the order of choice by removing one field at a time: pinned eyes, then a pinned
    // trick, then the layer face, and the live face once a follow target is set.
    void faceChoice() {
        BotViewInput in = input();
        in.pinnedEyes = BotEyes{BotEyeKind::heart, BotEyeKind::wide};
        in.pinnedTrick = std::make_pair(BotTrick::backflip, 0.5);
        BotView pinned(*kit, in);
        QVERIFY(pinned.face() == BotView::Face::pinnedEyes);  // pinned eyes win over a pinned trick
        QCOMPARE(pinned.stillPose().eyes, *in.pinnedEyes);
        // Both ends of the eye fade hold the same eyes, so a pinned face never shows a
        // half-finished change of expression.
        QCOMPARE(pinned.stillPose().fromEyes, *in.pinnedEyes);
        QCOMPARE(pinned.stillPose().yaw, 0.0);

        in.pinnedEyes.reset();
        BotView trick(*kit, in);
        QVERIFY(trick.face() == BotView::Face::pinnedTrick);
        BotPose expected;
        // The expected pose comes from the view's own motion. A pin of 0.5 has to match the trick
        // applied at 0.575, so the pinned number is not handed on unchanged as the time.
        trick.motion().applyTrick(BotTrick::backflip, expected, 0.575, true, botDateNow());
        QCOMPARE(trick.stillPose().pitch, expected.pitch);
        QCOMPARE(trick.stillPose().hop, expected.hop);
        QCOMPARE(trick.stillPose().eyes, (BotEyes{BotEyeKind::happy, BotEyeKind::happy}));

        in.pinnedTrick.reset();
        QVERIFY(BotView(*kit, in).face() == BotView::Face::layer);
        QVERIFY(BotView(*kit, in).layerFace());
        in.follow = QPointF(0.2, 0);
        BotView live(*kit, in);
        QVERIFY(live.face() == BotView::Face::live);
        QVERIFY(live.liveFace());
        // With this attribute on the parent, Qt skips it and its children when delivering mouse
        // events, so clicks pass through the live face to the widget beneath.
        QVERIFY(live.liveFace()->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // Of the first five taps only the fourth plays a big trick. Each tap gives a light impact and
    // the big one adds a soft impact, hence 5 light and 1 soft.
    void tapsPlaySmallTricksThenABigOne() {
        BotViewInput in = input();
        in.tappable = true;
        BotView view(*kit, in);
        for (int i = 1; i <= 5; ++i) {
            view.tapped();
            QVERIFY(view.poke());
            if (i == 4)
                QVERIFY(botTrickIsBig(view.poke()->trick));
            else
                QVERIFY(isSmallTrick(view.poke()->trick));
        }
        QCOMPARE(view.taps(), 5);
        QCOMPARE(view.bigTaps(), 1);
        QCOMPARE(kit->haptics().lightImpactCount(), 5);
        QCOMPARE(kit->haptics().softImpactCount(), 1);
        // Each tap is a new trigger for the layer face.
        const QUuid last = view.poke()->id;
        view.tapped();
        // Two taps in a row may pick the same trick, so the id is what tells a new tap from the
        // one before.
        QVERIFY(view.poke()->id != last);
        QCOMPARE(view.layerFace()->view()->input()->poke, view.poke());
    }

    void calmTapsOnlyBlink_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("lowPower");
        QTest::newRow("reduce motion") << true << false;
        QTest::newRow("low power") << false << true;
    }
    void calmTapsOnlyBlink() {
        QFETCH(bool, reduceMotion);
        QFETCH(bool, lowPower);
        // Each row switches on just one of the two overrides, so either of them alone must make
        // the face calm. They are set before the view is built.
        kit->desktop().setReduceMotionOverride(reduceMotion);
        kit->lowPower().setOverride(lowPower);
        BotViewInput in = input();
        in.tappable = true;
        // A follow target gives the live face, the form whose motion receives triggers; the checks
        // on motion() below depend on it.
        in.follow = QPointF(0, 0);
        BotView view(*kit, in);
        QVERIFY(view.bakeFlags().calm);
        // Eight taps go well past the fourth, which would bring a big trick in ordinary motion.
        for (int i = 0; i < 8; ++i) {
            view.tapped();
            QVERIFY(view.poke()->trick == BotTrick::blink);
        }
        QCOMPARE(view.bigTaps(), 0);
        QCOMPARE(kit->haptics().softImpactCount(), 0);
        // A trick trigger plays a blink too.
        view.motion().blinkStart.reset();
        // The blink start was cleared just before, so a value found afterwards comes from this
        // trigger and not from the taps. The backflip itself must not start.
        view.setTrick(BotTrickTrigger::make(BotTrick::backflip));
        QVERIFY(view.motion().blinkStart.has_value());
        QVERIFY(!view.motion().trick.has_value());
    }

    void clicksTapOnlyWhenTappable() {
        BotViewInput in = input(48);
        in.tappable = true;
        BotView view(*kit, in);
        // The view is never shown and gets no layout, so it needs a size of its own before a click
        // at 24, 24, the middle of a 48 face, can land on it.
        view.resize(view.sizeHint());
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(24, 24));
        QCOMPARE(view.taps(), 1);
        in.tappable = false;
        view.setInput(in);
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(24, 24));
        QCOMPARE(view.taps(), 1);
        // Taps on a still face still count and give feedback, without a visible move.
        BotViewInput still = input(48);
        still.animated = false;
        still.tappable = true;
        BotView stillView(*kit, still);
        stillView.tapped();
        QCOMPARE(stillView.taps(), 1);
        // The poke is recorded even though a still face has no motion to play it.
        QVERIFY(stillView.poke());
    }

    void triggersReachTheMotionOnlyWhenFollowing() {
        BotViewInput in = input();
        BotView layer(*kit, in);
        layer.setAttention(QPointF(0.4, 0.2));
        // Without a follow target the attention point stays out of the motion and is passed on in
        // the layer view's input instead.
        QVERIFY(!layer.motion().pointAt.has_value());
        QCOMPARE(layer.layerFace()->view()->input()->attention, std::optional<QPointF>(QPointF(0.4, 0.2)));

        in.follow = QPointF(0.1, 0.1);
        BotView live(*kit, in);
        live.setAttention(QPointF(3, -2));
        // Each coordinate is limited to -1 … 1 on its own: 3 becomes 1 and -2 becomes -1.
        QCOMPARE(live.motion().pointAt, std::optional<QPointF>(QPointF(1, -1)));
        live.setTrick(BotTrickTrigger::make(BotTrick::nod));
        QVERIFY(live.motion().trick == std::optional<BotTrick>(BotTrick::nod));
        live.setEvent(BotEventTrigger::make(BotEvent::error));
        QVERIFY(live.motion().moodEyes.has_value());
        // The same trigger again changes nothing.
        live.motion().trick.reset();
        // Hands back the very trigger the view already holds. The running trick was cleared first,
        // so a restart would show up as a new value.
        live.setTrick(live.input().trick);
        QVERIFY(!live.motion().trick.has_value());
    }

    void accessibility() {
        BotViewInput in = input();
        in.tappable = true;
        BotView view(*kit, in);
        QCOMPARE(view.objectName(), QStringLiteral("bot.face"));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(face);
        QVERIFY(face->role() == QAccessible::Button);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Face, Cloud"));
        QCOMPARE(face->text(QAccessible::Description), QStringLiteral("Plays a little move"));
        // The inner face widgets are not exposed, so a screen reader meets one button and nothing
        // inside it.
        QCOMPARE(face->childCount(), 0);
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(view.taps(), 1);

        in.tappable = false;
        view.setInput(in);
        QVERIFY(view.objectName().isEmpty());
        // The interface fetched while the face was tappable is asked again, so role and state have
        // to follow the current input rather than the one at creation.
        QVERIFY(face->state().invisible);
        QVERIFY(face->role() == QAccessible::NoRole);
        BotViewInput round = input();
        round.look.shape = BotShapeKind::circle;
        round.tappable = true;
        BotView circle(*kit, round);
        QCOMPARE(circle.accessibleName(), QStringLiteral("Face, Round"));
    }

    // A face that can be tapped is a stop for Tab and plays its move on Space and Return; a face that
    // cannot is skipped by Tab, and a face that stops being tappable gives the focus up.
    void keyboard() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QWidget;
        before->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(before);
        BotViewInput in = input();
        in.tappable = true;
        auto* view = new BotView(*kit, in);
        layout->addWidget(view);
        window.show();
        // Qt gives keyboard focus only within the active window, so the focus checks must wait for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(view->hasFocus());
        QVERIFY(QAccessible::queryAccessibleInterface(view)->state().focused);
        QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(view->taps(), 2);
        QTest::keyClick(view, Qt::Key_A);
        QCOMPARE(view->taps(), 2);

        in.tappable = false;
        view->setInput(in);
        QVERIFY(!view->hasFocus());
        QCOMPARE(view->focusPolicy(), Qt::NoFocus);
        // keyClick sends the event straight to the widget, focused or not, so an unchanged count
        // shows that the face itself ignores the key.
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(view->taps(), 2);
    }

    // A face scrolled until less than 20 % shows, or hidden, pauses and leaves the frame clock.
    void visibilityPausing() {
        QScrollArea area;
        area.resize(200, 200);
        auto* content = new QWidget;
        content->resize(180, 1000);
        auto* view = new BotView(*kit, input(), content);
        // The face covers rows 20 to 84 of the content, and 20 % of its 64 rows is 12.8. Scrolled
        // by 80 it shows 84 - 80 = 4 rows and pauses; scrolled by 60 it shows 24 and runs.
        view->move(60, 20);
        view->resize(64, 64);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(view->onScreen());
        QVERIFY(!view->paused());
        BotLayerView* layer = view->layerFace()->view();
        QTRY_VERIFY(!layer->layerPaused());
        QTRY_VERIFY(layer->isTicking());

        area.verticalScrollBar()->setValue(80);  // 4 of 64 rows still show
        QTRY_VERIFY(!view->visibleEnough());
        QVERIFY(view->paused());
        QTRY_VERIFY(layer->layerPaused());
        // Checked without waiting: once the layer reports itself paused, it must already have left
        // the clock.
        QVERIFY(!layer->isTicking());
        area.verticalScrollBar()->setValue(60);  // 24 of 64: more than 20 %
        QTRY_VERIFY(view->visibleEnough());
        QTRY_VERIFY(!layer->layerPaused());

        view->hide();
        QVERIFY(!view->onScreen());
        // Hiding has to pause the layer within the call, while showing again may take until events
        // have run.
        QVERIFY(layer->layerPaused());
        view->show();
        QTRY_VERIFY(!layer->layerPaused());
    }

    // The 20 % are of the face's square, not of the room around it for wearables and hops.
    void visibilityCountsTheFaceSquare() {
        QScrollArea area;
        area.resize(200, 200);
        auto* content = new QWidget;
        content->resize(180, 1000);
        auto* view = new BotView(*kit, input(), content);
        view->setOverflow(24);
        // 112 is the 64 square plus 24 on either side. Scrolled by 100, the whole widget would
        // still show 32 of 112 rows, about 29 %, and count as visible; the square shows only 8 of
        // 64, or 12.5 %, so the face must pause.
        view->setGeometry(30, 20, 112, 112);  // the square: rows 44 to 108 of the content
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(view->onScreen());
        area.verticalScrollBar()->setValue(100);  // 8 of the square's 64 rows (and the 24 below it)
        QTRY_VERIFY(!view->visibleEnough());
        QVERIFY(view->paused());
        area.verticalScrollBar()->setValue(80);  // 28 of 64
        QTRY_VERIFY(view->visibleEnough());
    }

    void liveFaceStepsOnlyWhileShown() {
        BotViewInput in = input();
        in.follow = QPointF(0.5, 0);
        QWidget window;
        auto* view = new BotView(*kit, in, &window);
        view->resize(64, 64);
        QVERIFY(!view->liveFace()->isTicking());  // not on screen yet
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(view->liveFace()->isTicking());
        // The steps start a second ahead, later than any frame the running clock has already
        // delivered, and 15 of them at 30 a second cover about half a second.
        const BotDate start = botDateNow() + 1;
        for (int i = 0; i < 15; ++i) view->liveFace()->step(start + i / 30.0);
        QVERIFY(view->motion().lastPose.gaze.x() > 0.03);  // the eyes have moved toward the target
        window.hide();
        QVERIFY(!view->liveFace()->isTicking());
    }

    // A face moves while its window is the active one or the pointer is over it; ten seconds after
    // its window was left it settles into its rest pose and holds it, with no timer of the faces
    // running; using the window again starts it once more. Both moving forms of the face behave so.
    void facesRestInAWindowNobodyUses_data() {
        QTest::addColumn<bool>("live");
        QTest::newRow("layer face") << false;
        QTest::newRow("live face") << true;
    }
    void facesRestInAWindowNobodyUses() {
        QFETCH(bool, live);
        double now = mediaTime();
        // The clock reads this variable by reference, so the test moves time by hand. It is
        // declared before the kit and therefore outlives it.
        auto clocked = makeTestKit([&now] { return now; });
        FrameClock& clock = clocked->frames();
        BotViewInput in = input();
        if (live) in.follow = QPointF(0.5, 0);
        QWidget window;
        auto* view = new BotView(*clocked, in, &window);
        // Away from the window's corner, where the pointer of the offscreen display rests.
        window.resize(240, 240);
        view->setGeometry(120, 120, 64, 64);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(view->face(), live ? BotView::Face::live : BotView::Face::layer);
        // Asks whichever form the row uses, so the same steps serve both.
        auto ticking = [&] { return live ? view->liveFace()->isTicking() : view->layerFace()->view()->isTicking(); };
        QTRY_VERIFY(ticking());

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Half a second short of the delay the face must still run; one second more puts it half a
        // second past. checkRest is called directly because real timers do not follow the
        // hand-moved time.
        now += FrameClock::restDelay - 0.5;
        clock.checkRest();
        QVERIFY2(ticking(), "the face rested before its time");
        QVERIFY(clock.isWaitingToRest());
        now += 1;
        clock.checkRest();
        QVERIFY(!ticking());
        QVERIFY(!clock.isRunning());
        QVERIFY(!clock.isWaitingToRest());
        if (live) {
            QCOMPARE(view->motion().lastPose, botRestPose());
        } else {
            BotLayerView* layer = view->layerFace()->view();
            QVERIFY(layer->rested());
            QVERIFY(!layer->rig()->root()->isAnimating(now));
            // After 30 more seconds the eyes must have exactly the same transform, which shows
            // that the rest pose is held and not slowly animated.
            const auto held = layer->rig()->eyes->presentationTransformValues(now);
            now += 30;
            QCOMPARE(layer->rig()->eyes->presentationTransformValues(now), held);
        }

        // The pointer over the face wakes it while it stays; leaving, the face rests again at once.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // sendEvent delivers before it returns, so the effect is checked without waiting. On
        // leaving, no second delay runs, since the window was left long ago.
        QCoreApplication::sendEvent(view, &enter);
        QVERIFY(ticking());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
        QVERIFY(!ticking());

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(ticking());
        if (!live) QVERIFY(!view->layerFace()->view()->rested());
    }

private:
    std::unique_ptr<UiKit> kit;
};

QL_TEST(BotViewTest)
#include "tst_BotView.moc"
