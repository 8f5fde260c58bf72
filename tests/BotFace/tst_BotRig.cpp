/*
 * Checks the layer tree that draws a bot: which parts it has at a given size, how channel values
 * become transforms, and how baked tracks become layer animations. Tests build a rig from a look
 * and the image cache, feed it a frame or a bake, and then read either the layers' own values or
 * what they would present at a chosen date. Channel values are fractions of the bot's size, so
 * expected distances are multiplied by the size, mostly 64. Loops and one-offs use separate
 * animation keys, which lets both sit on a layer while one hands over to the other.
 */
#include "Quorlith/BotFace/BotPartImages.h"
#include "Quorlith/BotFace/BotRig.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>
#include <optional>

namespace {

bool near(double a, double b, double eps = 1e-9) { return std::abs(a - b) < eps; }

// One fixed colour serves each look, so cache keys that contain it can be written out in full.
// Without a code the look has no face at all, which is different from a face with no mouth or
// accessory.
BotLook lookWith(BotShapeKind shape, const char* code = nullptr) {
    return BotLook{shape, QStringLiteral("#4F7FD9"), code ? BotFace::fromCode(QString::fromLatin1(code)) : std::nullopt};
}

BotLayerFrame restFrame(BotShapeKind shape = BotShapeKind::circle) {
    return frameValues(botRestPose(), BotFaceMetrics::of(shape));
}

// Times are fractions of the animation's duration. Values lie in one flat list, key after key, so
// its length must be the number of times multiplied by width: three keys of width 2 need six
// numbers.
BotTrack track(std::vector<double> times, int width, std::vector<double> values) {
    BotTrack t;
    t.times = std::move(times);
    t.width = width;
    t.values = std::move(values);
    return t;
}

}  // namespace

class BotRigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A cache of its own for every test, as the kit owns one for the process.
    void init() { parts.emplace(); }

    void partsDependOnSizeAndFace() {
        // Small bots drop details one at a time: at 30 the mouth is gone but the glasses stay, and
        // at 27 the glasses are gone too.
        BotRig small(*parts, lookWith(BotShapeKind::circle, "f1.round.smile.glasses"), 30, 2);
        QVERIFY(!small.mouth);
        QVERIFY(small.glasses);
        BotRig smaller(*parts, lookWith(BotShapeKind::circle, "f1.round.smile.glasses"), 27, 2);
        QVERIFY(!smaller.glasses);
        BotRig antenna(*parts, lookWith(BotShapeKind::circle, "f1.round.smile.antenna"), 27, 2);
        QVERIFY(!antenna.wearImage);
        BotRig antennaBig(*parts, lookWith(BotShapeKind::circle, "f1.round.smile.antenna"), 28, 2);
        QVERIFY(antennaBig.wearImage);
        BotRig bare(*parts, lookWith(BotShapeKind::circle), 64, 2);
        QVERIFY(!bare.mouth && !bare.glasses && !bare.wearImage);
        bare.apply(restFrame(), false);
        // The glyph is there after apply has shown it, and a look without a face falls back to
        // pill eyes.
        QVERIFY(bare.kindL[size_t(BotEyeKind::pill)]);
        QVERIFY(parts->contains(QStringLiteral("eye.pill.pill.217.217.2.0")));
    }

    void bodyFrameAndEyeRowGeometry() {
        BotRig headphones(*parts, lookWith(BotShapeKind::circle, "f1.pill.none.headphones"), 64, 2);
        const QRectF frame = headphones.body->frame();
        // Headphones need room around the body, so its image grows to 1.18 × 1.08 of the size and
        // stays centred: (64 - 75.52) / 2 = -5.76. At 27 they are not drawn and the frame is the
        // plain square.
        QVERIFY(near(frame.x(), -5.76) && near(frame.y(), -2.56) && near(frame.width(), 75.52) && near(frame.height(), 69.12));
        BotRig small(*parts, lookWith(BotShapeKind::circle, "f1.pill.none.headphones"), 27, 2);
        QCOMPARE(small.body->frame(), QRectF(0, 0, 27, 27));

        BotRig circle(*parts, lookWith(BotShapeKind::circle), 64, 2);
        QVERIFY(near(circle.eyes->bounds.width(), 34.56) && near(circle.eyes->bounds.height(), 15.36));
        // Positions are relative to the eye row. The eyes sit evenly in it, 6.4 from the left edge
        // and 34.56 - 28.16 = 6.4 from the right, at half its height.
        QVERIFY(near(circle.eyeL->position.x(), 6.4) && near(circle.eyeL->position.y(), 7.68));
        QVERIFY(near(circle.eyeR->position.x(), 28.16) && near(circle.eyeR->position.y(), 7.68));

        BotRig star(*parts, lookWith(BotShapeKind::star, "f1.pill.none.glasses"), 64, 2);
        // The star has a narrower eye row than the circle, 0.5 instead of 0.54 of the size.
        QVERIFY(near(star.eyes->bounds.width(), 32));
        QVERIFY(parts->contains(QStringLiteral("glasses52.48.512.288.2.0")));
    }

    void partImageKeys() {
        BotRig rig(*parts, lookWith(BotShapeKind::circle, "f1.round.smile.antenna"), 64, 2);
        // The set holds one bit for each eye kind. Asking for a kind here makes its images ahead
        // of time, before any frame shows it.
        rig.ensureKinds(BotEyeKindSet{quint16(1u << int(BotEyeKind::heart))});
        // Sizes appear in keys as tenths, cut off rather than rounded: a mouth 0.32 × 64 = 20.48
        // wide gives 204. Bots whose parts differ by less than that share an image.
        QVERIFY(parts->contains(QStringLiteral("mouth.smile.204.115.2.0")));
        QVERIFY(parts->contains(QStringLiteral("eye.heart.round.217.217.2.0")));
        QVERIFY(parts->contains(QStringLiteral("wear.antenna.#4F7FD9.1152.1152.2.0")));
        // Images are rendered at twice the backing scale: the mouth is 0.32 s × 4 pixels wide.
        QCOMPARE(rig.mouth->contents.width(), int(std::ceil(0.32 * 64 * 4)));
        QCOMPARE(BotPartImages::key(QStringLiteral("x"), QSizeF(1, 1), 2.5), QStringLiteral("x.10.10.2.5"));
    }

    void cacheEmptiesAboveFourHundred() {
        // Only the number of entries matters here, so nothing is painted and the images are kept
        // tiny.
        auto render = [](QPainter&, const QSizeF&) {};
        for (int i = 0; i < 400; ++i) (void)parts->image(QString::number(i), QSizeF(0.5, 0.5), 1, render);
        QCOMPARE(parts->count(), 400);
        (void)parts->image(QStringLiteral("new"), QSizeF(1, 1), 2, render);
        // The limit is tested before adding and must be exceeded, so the cache can briefly hold
        // 401.
        QCOMPARE(parts->count(), 401);  // 400 held: simply added
        (void)parts->image(QStringLiteral("newer"), QSizeF(1, 1), 2, render);
        QCOMPARE(parts->count(), 1);  // 401 held: emptied first
        // An image that cannot be made is not cached.
        QVERIFY(parts->image(QStringLiteral("empty"), QSizeF(0, 0), 2, render).isNull());
        QVERIFY(!parts->contains(QStringLiteral("empty")));
    }

    void applyCreatesOnlyShownGlyphs() {
        BotRig rig(*parts, lookWith(BotShapeKind::circle), 64, 2);
        BotLayerFrame frame = restFrame();
        // Each side has a run of opacity channels, one for each eye kind in order. Clearing them
        // all first makes sure that a glyph created later comes from the heart alone.
        for (int k = 0; k < botEyeKindCount; ++k) frame.v[size_t(botChannelLeftOpacity + k)] = frame.v[size_t(botChannelRightOpacity + k)] = 0;
        rig.apply(frame, false);
        QVERIFY(rig.shownKinds().isEmpty());
        frame.v[size_t(botChannelLeftOpacity + int(BotEyeKind::heart))] = 1;
        rig.apply(frame, false);
        // Showing a kind on one side creates it on both. The right one is there but stays
        // invisible at 0, ready for a later frame.
        QVERIFY(rig.kindL[size_t(BotEyeKind::heart)] && rig.kindR[size_t(BotEyeKind::heart)]);
        QCOMPARE(rig.kindL[size_t(BotEyeKind::heart)]->opacity, 1.0);
        QCOMPARE(rig.kindR[size_t(BotEyeKind::heart)]->opacity, 0.0);
        QCOMPARE(rig.roles().size(), size_t(8));
    }

    // Posing builds each role's transform from its channels: a hop lifts, a spin turns.
    void roleTransforms() {
        const double s = 50;
        QTransform t = BotRig::roleTransform(BotRole::Part::hopRot, std::vector<double>{-0.1, M_PI / 2}, s);
        // The point (1, 0) turns to (0, 1) and then rises by 0.1 × 50 = 5 to (0, -4). Lifting
        // first would swing the lift sideways as well. Rounding to whole points hides the tiny
        // error of a quarter turn.
        QCOMPARE(t.map(QPointF(1, 0)).toPoint(), QPoint(0, -4));  // turned a quarter, then lifted by 5
        t = BotRig::roleTransform(BotRole::Part::eyes, std::vector<double>{0.1, 0, 0.5, 1}, s);
        // The third channel scales both directions and the fourth is opacity, which has no part in
        // the transform: (2, 2) shrinks to (1, 1) and moves 5 to the right.
        QCOMPARE(t.map(QPointF(2, 2)), QPointF(6, 1));  // scaled about the anchor, then moved
        t = BotRig::roleTransform(BotRole::Part::eyeL, std::vector<double>{0.02, 0.5}, s);
        // The left eye moves against its channel's sign, 0.02 × 50 = 1 to the left, and its second
        // channel scales the height only.
        QCOMPARE(t.map(QPointF(0, 4)), QPointF(-1, 2));
        t = BotRig::roleTransform(BotRole::glyph(false, BotEyeKind::dot), std::vector<double>{0.3, 2}, s);
        // For a glyph the first channel is opacity, so just the second, the scale, shows up here.
        QCOMPARE(t.map(QPointF(1, 1)), QPointF(2, 2));
    }

    void addTrackAddsOpacityOnlyWhenItChanges() {
        BotRig rig(*parts, lookWith(BotShapeKind::circle), 64, 2);
        const BotRole eyes(BotRole::Part::eyes);
        // Movement and opacity go into two animations, with .t and .o after the name. Opacity is 1
        // at both keys here, so its animation is left out and the layer keeps its own value.
        rig.addTrack(track({0, 1}, 4, {0, 0, 1, 1, 0.1, 0, 1, 1}), eyes, rig.eyes, QStringLiteral("loop"), 2, 100, true);
        QCOMPARE(rig.eyes->animationKeys(), QStringList{QStringLiteral("loop.t")});
        rig.addTrack(track({0, 1}, 4, {0, 0, 1, 1, 0.1, 0, 1, 0.5}), eyes, rig.eyes, QStringLiteral("loop"), 2, 100, true);
        QCOMPARE(rig.eyes->animationKeys(), (QStringList{QStringLiteral("loop.t"), QStringLiteral("loop.o")}));
        // Mid-track the presentation follows the channels.
        QVERIFY(near(rig.eyes->presentationOpacity(101), 0.75, 1e-6));
        QVERIFY(near(rig.eyes->presentationTransform(101).dx(), 0.05 * 64));
        // A single key without a starting state adds nothing (after removing the old ones).
        rig.addTrack(track({0}, 4, {0, 0, 1, 1}), eyes, rig.eyes, QStringLiteral("loop"), 2, 100, true);
        QVERIFY(rig.eyes->animationKeys().isEmpty());
    }

    void handOverJoinsFromTheStartingState_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("handOver");
        // The hand-over is given as a part of the duration: 0.12 s where that fits, but at most
        // half, so that a very short one-off still shows some of its own movement. For 0.3 s this
        // gives 0.12 / 0.3 = 0.4.
        QTest::newRow("short one-off: half") << 0.06 << 0.5;
        QTest::newRow("long one-off: 0.12 s") << 1.2 << 0.1;
        QTest::newRow("0.3 s") << 0.3 << 0.4;
    }
    void handOverJoinsFromTheStartingState() {
        QFETCH(double, duration);
        QFETCH(double, handOver);
        BotRig rig(*parts, lookWith(BotShapeKind::circle), 64, 2);
        const BotRole squash(BotRole::Part::squash);
        // Holds the channel values and the opacity that the layer shows at the moment the one-off
        // begins.
        BotRig::StartState from{{0.8, 1.2}, 1};
        rig.addTrack(track({0, 1}, 2, {1, 1, 1, 1}), squash, rig.squash, QStringLiteral("once"), duration, 100, false, from);
        const LayerAnimation* anim = rig.squash->animation(QStringLiteral("once.t"));
        QVERIFY(anim);
        // A track with two keys gets a third: the starting state at 0, the track itself from the
        // hand-over on, and its end.
        QCOMPARE(anim->keyTimes.size(), size_t(3));
        QVERIFY(near(anim->keyTimes[1], handOver));
        QCOMPARE(anim->values.front(), (std::vector<double>{0.8, 1.2}));
        // A finished one-off has to go away by itself, so that the loop or the resting values
        // beneath it show again.
        QVERIFY(!anim->removedOnCompletion ? false : true);
        // Right at the start the layer shows the starting state, not a jump.
        QVERIFY(near(rig.squash->presentationTransform(100).m11(), 0.8));
    }

    void handOverTurnsTheShortWayRound() {
        BotRig rig(*parts, lookWith(BotShapeKind::circle), 64, 2);
        const BotRole hop(BotRole::Part::hopRot);
        BotRig::StartState from{{0, 1.9 * M_PI}, 1};  // nearly a full turn
        rig.addTrack(track({0, 1}, 2, {0, 0, 0, 0}), hop, rig.hopRot, QStringLiteral("once"), 1.2, 100, false, from);
        const LayerAnimation* anim = rig.hopRot->animation(QStringLiteral("once.t"));
        // 1.9π and -0.1π are the same position, but from the second it is only a small turn to 0.
        // Kept as it was, the bot would spin back almost a full circle during the hand-over.
        QVERIFY(near(anim->values.front()[1], -0.1 * M_PI));
    }

    void ambientLoops() {
        BotRig rig(*parts, lookWith(BotShapeKind::circle), 64, 2);
        BotBakeFlags calm;
        // Calm means no ambient movement whatever, so none of the four layers may get a loop.
        calm.calm = true;
        rig.startAmbient(calm, 0, 100);
        for (Layer* layer : {rig.bob, rig.breathe, rig.driftX, rig.driftY}) QVERIFY(layer->animationKeys().isEmpty());
        BotBakeFlags busyPlayful;
        busyPlayful.busy = busyPlayful.playful = true;
        rig.startAmbient(busyPlayful, 1, 100);
        // While busy the bob stays off even for a playful bot, but breathing goes on.
        QVERIFY(rig.bob->animationKeys().isEmpty());
        QCOMPARE(rig.breathe->animationKeys(), QStringList{QStringLiteral("n")});
        BotBakeFlags playful;
        playful.playful = true;
        rig.startAmbient(playful, 1, 100);
        const LayerAnimation* bob = rig.bob->animation(QStringLiteral("n"));
        QVERIFY(bob);
        // 49 keys make 48 equal steps of 0.05 s over the 2.4 s.
        QCOMPARE(bob->values.size(), size_t(49));
        QCOMPARE(bob->duration, 2.4);
        QVERIFY(std::isinf(bob->repeatCount));
        // The bob lifts by up to 0.024 s and never pushes down.
        for (const auto& v : bob->values) QVERIFY(v[0] <= 1e-12 && v[0] >= -0.024 * 64 - 1e-12);
        // An apply that does not keep the ambient loops removes them.
        rig.apply(restFrame(), false);
        QVERIFY(rig.breathe->animationKeys().isEmpty());
    }

    void loopThenOneOffHandsOverWithoutAGap() {
        BotRig rig(*parts, lookWith(BotShapeKind::circle), 64, 2);
        BotBake loop;
        loop.duration = 2;
        loop.kinds.insert(BotEyeKind::pill);
        loop.tracks.push_back({BotRole::Part::hopRot, track({0, 0.5, 1}, 2, {0, 0, -0.1, 0, 0, 0})});
        // A track with a single key does not animate. Its value is written to the layer itself,
        // which is why the glyph's own opacity is 1 below.
        loop.tracks.push_back({BotRole::glyph(true, BotEyeKind::pill), track({0}, 2, {1, 1})});
        applyLoop(loop, 100, rig);
        // 0.5 s is a quarter of the loop and half way to its highest point, so the hop stands at
        // -0.05 of the size.
        QVERIFY(near(rig.hopRot->presentationTransform(100.5).dy(), -0.05 * 64));
        QCOMPARE(rig.kindL[size_t(BotEyeKind::pill)]->opacity, 1.0);

        // A heart shows now; a one-off without a heart track fades it to 0 within the hand-over.
        rig.ensureKinds(BotEyeKindSet{quint16(1u << int(BotEyeKind::heart))});
        rig.kindL[size_t(BotEyeKind::heart)]->opacity = 0.8;
        BotBake once;
        once.duration = 1.2;
        once.kinds.insert(BotEyeKind::pill);
        once.tracks.push_back({BotRole::Part::hopRot, track({0, 1}, 2, {0, 0, 0, 0})});
        // The loop is passed along with the one-off because both are set up in this one call.
        // Waiting for the one-off to finish before adding the loop could leave a frame with
        // neither.
        applyOnce(once, &loop, 100.5, 100.5, rig);
        Layer* heart = rig.kindL[size_t(BotEyeKind::heart)];
        QVERIFY(near(heart->presentationOpacity(100.5), 0.8, 1e-6));
        QVERIFY(near(heart->presentationOpacity(100.5 + 0.12), 0, 1e-6));
        // The one-off begins where the hop stood (mid-loop) and the loop takes over when it ends.
        QVERIFY(near(rig.hopRot->presentationTransform(100.5).dy(), -0.05 * 64));
        // Past the 0.12 s hand-over the one-off's own values count, and they are 0 throughout.
        QVERIFY(near(rig.hopRot->presentationTransform(101.0).dy(), 0));
        const double loopStart = 100.5 + 1.2;
        // The loop starts afresh when the one-off ends at 101.7 and does not pick up its old
        // position, so 0.5 s later it stands where it did at 100.5.
        QVERIFY(near(rig.hopRot->presentationTransform(loopStart + 0.5).dy(), -0.05 * 64));
        QVERIFY(rig.hopRot->animation(QStringLiteral("once.t")));
        QCOMPARE(rig.hopRot->animation(QStringLiteral("loop.t"))->beginTime.value(), loopStart);
    }

    void oneOffWithoutLoopRestsOnItsLastFrame() {
        BotRig rig(*parts, lookWith(BotShapeKind::circle), 64, 2);
        rig.apply(restFrame(), true);
        BotLayerFrame last = restFrame();
        last.v[0] = -0.05;
        BotBake once;
        once.duration = 0.5;
        once.kinds.insert(BotEyeKind::pill);
        once.tracks.push_back({BotRole::Part::hopRot, track({0, 1}, 2, {0, 0, -0.05, 0})});
        // The last frame has to agree with the end of the tracks. With no loop to follow, it
        // becomes the layers' own values, and a difference would show as a jump when the animation
        // is removed at 100.5.
        once.last = last;
        applyOnce(once, nullptr, 100, 100, rig);
        QVERIFY(near(rig.hopRot->presentationTransform(102).dy(), -0.05 * 64));
    }

private:
    // Optional so that init can throw the old cache away and build a new one in place. Rigs draw
    // through it and must not outlive it, so each is local to its test.
    std::optional<BotPartImages> parts;
};

QL_TEST(BotRigTest)
#include "tst_BotRig.moc"
