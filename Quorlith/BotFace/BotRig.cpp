/*
 * Builds the layer tree of a face, then poses it or plays baked tracks on it. Channel values
 * become a transform and an opacity through roleValues, roleTransform and setModel, while addTrack
 * turns baked keys into animations that lie over that model state. Role layers and ambient layers
 * are kept apart, so breathing, drift and bob can run on while a pose or track changes. Glyph
 * layers are made late, so ensureKinds has to run before roles() or layer() is asked about a new
 * eye kind. The public layer pointers are borrowed from the tree that root_ owns.
 */
#include "Quorlith/BotFace/BotRig.h"

#include "Quorlith/BotFace/BotEyeGlyph.h"
#include "Quorlith/BotFace/BotPartImages.h"
#include "Quorlith/BotFace/BotShapes.h"
#include "Quorlith/BotFace/FaceAngles.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

using FaceAngles::twoPi;

// Gives the layer its name and size; placing it is left to the caller, before or after it joins
// the tree.
std::unique_ptr<Layer> makeLayer(const char* name, double w, double h) {
    auto layer = std::make_unique<Layer>();
    layer->name = QString::fromLatin1(name);
    layer->bounds = QRectF(0, 0, w, h);
    return layer;
}

// Glyph roles are numbered after the fixed ones so the rig can keep per-role state in arrays.
QImage eyeGlyphImage(BotPartImages& images, BotEyeKind kind, BotEyeStyle style, double s, double scale) {
    // The frame grows with s, so the size reaches the key through it and the prefix needs just the
    // kind and style.
    const QSizeF frame(0.34 * s, 0.34 * s);
    const QString key = BotPartImages::key(QStringLiteral("eye.") + toString(kind) + QLatin1Char('.') + toString(style),
                                           frame, scale);
    return images.image(key, frame, scale, [=](QPainter& painter, const QSizeF& f) {
        BotEyeGlyph::paint(painter, kind, s, 0, style, QPointF(f.width() / 2, f.height() / 2));
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

double BotRig::glassesFactor(BotShapeKind shape) { return BotFaceMetrics::of(shape).eyeScale; }

// Fractions of the rig size. With 0.54 at size 100 the eye row is 54 wide and the constructor puts
// the eye centres at 10 and 44, which is 34 apart.
double BotRig::eyeRowWidth(BotShapeKind shape) {
    switch (shape) {
    case BotShapeKind::shield: return 0.53;
    case BotShapeKind::diamond: return 0.51;
    case BotShapeKind::clover: return 0.52;
    case BotShapeKind::gem: return 0.51;
    case BotShapeKind::flower: return 0.52;
    case BotShapeKind::star: return 0.5;
    case BotShapeKind::drop: return 0.52;
    case BotShapeKind::crest: return 0.53;
    case BotShapeKind::droid: return 0.53;
    default: return 0.54;
    }
}

QRectF BotRig::bodyFrame(const BotLook& look, double s) {
    // At size 100 the widened frame runs from -9 to 109 across and from -4 to 104 down. Below 28
    // the headphones are not drawn, so the body stays square; this limit has to match the one for
    // the wear image in the constructor.
    if (look.face && look.face->wear == BotWear::headphones && s >= 28)
        return QRectF(-0.09 * s, -0.04 * s, 1.18 * s, 1.08 * s);
    return QRectF(0, 0, s, s);
}

// QTransform applies the call made last to the points first. Translating before scaling in code
// therefore scales a part about its own origin and then moves it by the full, unscaled distance.
QTransform BotRig::roleTransform(const BotRole& role, std::span<const double> v, double s) {
    QTransform t;
    // A value missing from the span reads as 0, which is harmless for a shift but flattens the
    // layer where it is a scale, so callers should pass the role's full set.
    auto at = [&](size_t i) { return i < v.size() ? v[i] : 0.0; };
    switch (role.part) {
    case BotRole::Part::hopRot:
        t.translate(0, at(0) * s);
        t.rotateRadians(at(1));
        break;
    case BotRole::Part::squash:
    case BotRole::Part::turn:
        t.scale(at(0), at(1));
        break;
    case BotRole::Part::eyes:
        t.translate(at(0) * s, at(1) * s);
        t.scale(at(2), at(2));
        break;
    // The two eyes mirror each other: a positive first value moves the left eye left and the right
    // eye right. The second value scales height alone, which closes the eye without narrowing it.
    case BotRole::Part::eyeL:
        t.translate(-at(0) * s, 0);
        t.scale(1, at(1));
        break;
    case BotRole::Part::eyeR:
        t.translate(at(0) * s, 0);
        t.scale(1, at(1));
        break;
    case BotRole::Part::mouth:
    case BotRole::Part::glasses:
        t.translate(at(0) * s, at(1) * s);
        t.scale(at(2), 1);
        break;
    // The first value of a glyph has no part in its geometry. The hidden pose {0, 1} used
    // elsewhere in the rig therefore still has full size.
    case BotRole::Part::kind:
        t.scale(at(1), at(1));
        break;
    }
    return t;
}

std::vector<double> BotRig::roleValues(const BotRole& role, const BotLayerFrame& frame) {
    return role.values(std::span<const double>(frame.v.data(), frame.v.size()));
}

// ---------------------------------------------------------------------------------------------
// Building

BotRig::BotRig(BotPartImages& images, const BotLook& look, double size, double scale)
    : images_(images), size_(size), look_(look), scale_(scale) {
    // The size decides which parts exist: from 28 up the worn item, from 32 up the mouth as well.
    // A part left out keeps a null pointer, and roles() then skips it.
    const double s = size_;
    const bool hasFace = look_.face.has_value();
    const BotFace face = look_.faceOrDefault();
    wearsMouth_ = s >= 32 && hasFace && face.mouth != BotMouth::none;
    wearsGlasses_ = hasFace && face.wear == BotWear::glasses && s >= 28;

    // The root is geometry-flipped in the first design; painter space already counts y downward.
    root_ = makeLayer("root", s, s);
    root_->position = QPointF(s / 2, s / 2);
    auto centred = [s](Layer* layer) { layer->position = QPointF(s / 2, s / 2); };
    // Anchors the layer at the middle of its bottom edge, at (50, 100) for size 100. Breathing and
    // squash then stretch the body upward from a fixed base instead of about its centre.
    auto standing = [s](Layer* layer) {
        layer->anchorPoint = QPointF(0.5, 1.0);
        layer->position = QPointF(s / 2, s);
    };
    bob = root_->addSublayer(makeLayer("bob", s, s));
    centred(bob);
    hopRot = bob->addSublayer(makeLayer("hopRot", s, s));
    centred(hopRot);
    breathe = hopRot->addSublayer(makeLayer("breathe", s, s));
    standing(breathe);
    squash = breathe->addSublayer(makeLayer("squash", s, s));
    standing(squash);
    turn = squash->addSublayer(makeLayer("turn", s, s));
    centred(turn);

    auto bodyLayer = makeLayer("body", s, s);
    const QRectF frame = bodyFrame(look_, s);
    bodyLayer->setFrame(frame);
    // The path is in the body layer's own coordinates and so starts at 0, 0; the offset of a
    // widened frame is already carried by setFrame.
    bodyLayer->path = botShapePath(look_.shape, QRectF(0, 0, frame.width(), frame.height()));
    bodyLayer->fillColor = colorFromHex(look_.hex);
    body = turn->addSublayer(std::move(bodyLayer));

    // Glasses are left out here because they hang under driftY and move with the eyes, while these
    // items hang under turn and stay with the body.
    if (hasFace && s >= 28 &&
        (face.wear == BotWear::antenna || face.wear == BotWear::halo || face.wear == BotWear::headphones)) {
        // The image is 1.8 times the rig size and centred, which leaves 0.4 s on each side of the
        // body square for parts that stick out.
        const QSizeF imageFrame(1.8 * s, 1.8 * s);
        const BotWear wear = face.wear;
        const QString hex = look_.hex;
        auto layer = makeLayer("wear", imageFrame.width(), imageFrame.height());
        centred(layer.get());
        layer->contents = images_.image(
            BotPartImages::key(QStringLiteral("wear.") + toString(wear) + QLatin1Char('.') + hex, imageFrame, scale_),
            imageFrame, scale_, [=](QPainter& painter, const QSizeF& f) {
                paintBotWear(painter, QPointF(f.width() / 2, f.height() / 2), wear, s, hex);
            });
        wearImage = turn->addSublayer(std::move(layer));
    }

    // Two nested layers, one per axis, because the horizontal and vertical drift loop with
    // different periods. Eyes, mouth and glasses sit below both and drift together over a body
    // that does not.
    driftX = turn->addSublayer(makeLayer("driftX", s, s));
    centred(driftX);
    driftY = driftX->addSublayer(makeLayer("driftY", s, s));
    centred(driftY);

    const double w = eyeRowWidth(look_.shape);
    eyes = driftY->addSublayer(makeLayer("eyes", w * s, 0.24 * s));
    centred(eyes);
    eyeL = eyes->addSublayer(makeLayer("eyeL", 0.2 * s, 0.24 * s));
    eyeL->position = QPointF(0.1 * s, 0.12 * s);
    eyeR = eyes->addSublayer(makeLayer("eyeR", 0.2 * s, 0.24 * s));
    eyeR->position = QPointF(w * s - 0.1 * s, 0.12 * s);

    if (hasFace && wearsMouth_) {
        const QSizeF imageFrame(0.32 * s, 0.18 * s);
        const BotMouth shape = face.mouth;
        auto layer = makeLayer("mouth", imageFrame.width(), imageFrame.height());
        centred(layer.get());
        layer->contents = images_.image(
            BotPartImages::key(QStringLiteral("mouth.") + toString(shape), imageFrame, scale_), imageFrame, scale_,
            [=](QPainter& painter, const QSizeF& f) {
                // The mouth path takes the middle 0.2 s by 0.06 s of a 0.32 s by 0.18 s image,
                // leaving 0.06 s on each side for the stroke and its round caps.
                const QRectF mouthFrame(f.width() / 2 - 0.1 * s, f.height() / 2 - 0.03 * s, 0.2 * s, 0.06 * s);
                // The pen is never thinner than 1.25 units. At size 32 the factor gives just 1.12,
                // so the minimum applies; from about 36 up the width follows the size.
                QPen pen(Qt::white, std::max(0.035 * s, 1.25), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                pen.setMiterLimit(10);
                painter.strokePath(botMouthPath(shape, mouthFrame), pen);
            });
        mouth = driftY->addSublayer(std::move(layer));
    }
    if (wearsGlasses_) {
        const QSizeF imageFrame(0.8 * s, 0.45 * s);
        // The image frame depends on the rig size alone, but the glasses are drawn at a size that
        // also depends on the shape. The key carries this number so that two shapes at one rig
        // size do not share glasses of the wrong width.
        const double drawn = s * glassesFactor(look_.shape);
        const QString hex = look_.hex;
        auto layer = makeLayer("glasses", imageFrame.width(), imageFrame.height());
        centred(layer.get());
        layer->contents = images_.image(
            BotPartImages::key(QStringLiteral("glasses") + QString::number(drawn, 'g', 15), imageFrame, scale_),
            imageFrame, scale_, [=](QPainter& painter, const QSizeF& f) {
                paintBotWear(painter, QPointF(f.width() / 2, f.height() / 2), BotWear::glasses, drawn, hex);
            });
        glasses = driftY->addSublayer(std::move(layer));
    }
}

BotRig::~BotRig() = default;

void BotRig::makeGlyphs(BotEyeKind kind) {
    const int k = int(kind);
    // Both sides are made in the same call, so testing the left one is enough. Repeated calls cost
    // nothing and never add a second pair.
    if (kindL[size_t(k)]) return;
    const double s = size_;
    const QImage image = eyeGlyphImage(images_, kind, look_.faceOrDefault().eyes, s, scale_);
    for (int side = 0; side < 2; ++side) {
        auto layer = makeLayer(side == 0 ? "glyphL" : "glyphR", 0.34 * s, 0.34 * s);
        layer->name += QLatin1Char('.') + toString(kind);
        layer->contents = image;
        // The centre of the 0.2 s by 0.24 s eye layer. The glyph image is 0.34 s wide and reaches
        // past that layer's edges.
        layer->position = QPointF(0.1 * s, 0.12 * s);
        // A new glyph starts hidden, so making one ahead of its first use does not change what
        // shows. Its stored values match that state: first value 0, scale 1.
        layer->opacity = 0;
        layer->transformValues = {0.0, 1.0};
        if (side == 0)
            kindL[size_t(k)] = eyeL->addSublayer(std::move(layer));
        else
            kindR[size_t(k)] = eyeR->addSublayer(std::move(layer));
    }
}

void BotRig::ensureKinds(BotEyeKindSet kinds) {
    for (BotEyeKind kind : kinds.list()) makeGlyphs(kind);
}

BotEyeKindSet BotRig::shownKinds() const {
    BotEyeKindSet set;
    for (BotEyeKind kind : allBotEyeKinds())
        if (kindL[size_t(kind)]) set.insert(kind);
    return set;
}

// Built afresh on each call from the layers that exist, so a list taken before ensureKinds lacks
// the glyphs it adds.
std::vector<BotRole> BotRig::roles() const {
    std::vector<BotRole> list = {BotRole::Part::hopRot, BotRole::Part::squash, BotRole::Part::turn,
                                 BotRole::Part::eyes,   BotRole::Part::eyeL,   BotRole::Part::eyeR};
    if (mouth) list.emplace_back(BotRole::Part::mouth);
    if (glasses) list.emplace_back(BotRole::Part::glasses);
    for (BotEyeKind kind : allBotEyeKinds())
        if (kindL[size_t(kind)]) list.push_back(BotRole::glyph(true, kind));
    for (BotEyeKind kind : allBotEyeKinds())
        if (kindR[size_t(kind)]) list.push_back(BotRole::glyph(false, kind));
    return list;
}

Layer* BotRig::layer(const BotRole& role) const {
    switch (role.part) {
    case BotRole::Part::hopRot: return hopRot;
    case BotRole::Part::squash: return squash;
    case BotRole::Part::turn: return turn;
    case BotRole::Part::eyes: return eyes;
    case BotRole::Part::eyeL: return eyeL;
    case BotRole::Part::eyeR: return eyeR;
    case BotRole::Part::mouth: return mouth;
    case BotRole::Part::glasses: return glasses;
    case BotRole::Part::kind: return (role.left ? kindL : kindR)[size_t(role.eye)];
    }
    return nullptr;
}

// Keeps the raw channel values beside the matrix made from them, since a matrix cannot give back a
// rotation of more than one turn. An animation still on the layer is not touched; callers remove
// or replace it themselves.
void BotRig::setModel(const BotRole& role, Layer* target, std::span<const double> values) {
    if (!target) return;
    target->transform = roleTransform(role, values, size_);
    target->transformValues.assign(values.begin(), values.end());
    const int opacityAt = role.opacityIndex();
    // Goes through float as the keys in addTrack do, so the resting opacity and an animated one
    // made from the same number are equal.
    if (opacityAt >= 0 && size_t(opacityAt) < values.size()) target->opacity = double(float(values[size_t(opacityAt)]));
}

// ---------------------------------------------------------------------------------------------
// Posing and tracks

void BotRig::apply(const BotLayerFrame& frame, bool keepAmbient) {
    // One visible eye is enough to need the kind, because glyphs are made in pairs. The other side
    // then gets its own opacity from the frame, which may be 0.
    BotEyeKindSet shown;
    for (BotEyeKind kind : allBotEyeKinds()) {
        const int k = int(kind);
        if (frame.v[size_t(botChannelLeftOpacity + k)] > 0 || frame.v[size_t(botChannelRightOpacity + k)] > 0)
            shown.insert(kind);
    }
    ensureKinds(shown);
    // Also covers glyphs made for earlier poses: they take this frame's opacity, so a kind the
    // frame does not show is hidden again.
    for (const BotRole& role : roles()) {
        Layer* target = layer(role);
        if (!target) continue;
        target->removeAllAnimations();
        const std::vector<double> values = roleValues(role, frame);
        setModel(role, target, values);
    }
    if (!keepAmbient)
        for (Layer* ambient : {bob, breathe, driftX, driftY}) ambient->removeAllAnimations();
}

void BotRig::addTrack(const BotTrack& track, const BotRole& role, Layer* target, const QString& key, double duration,
                      double beginTime, bool loop, const std::optional<StartState>& from) {
    if (!target) return;
    const QString transformKey = key + QStringLiteral(".t");
    const QString opacityKey = key + QStringLiteral(".o");
    // Done before the early returns, so a track with nothing to animate still clears the previous
    // animation under this key and leaves the model value showing.
    target->removeAnimation(transformKey);
    target->removeAnimation(opacityKey);

    BotTrack keyed = track;
    if (from) {
        // With a starting state even a track of one key is played, because the layer has to travel
        // from where it is now to that key.
        keyed = botHandOverTrack(track, botHandOverTime(duration));
    } else if (track.count() < 2) {
        return;
    }
    const int count = keyed.count();
    if (count == 0) return;

    LayerAnimation transformAnim;
    transformAnim.keyPath = LayerKeyPath::Transform;
    transformAnim.keyTimes = keyed.times;
    transformAnim.values.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const auto list = keyed.at(i);
        transformAnim.values.emplace_back(list.begin(), list.end());
    }
    if (from && !from->values.empty()) {
        std::vector<double> start = from->values;
        // Brings the start to the width of the other keys so that they can be blended value by
        // value; missing entries become 0.
        start.resize(transformAnim.values.front().size(), 0.0);
        // A rotation joins the short way round, as a blend of two orientations would.
        if (role.part == BotRole::Part::hopRot && start.size() > 1 && transformAnim.values.size() > 1) {
            const double target1 = transformAnim.values[1][1];
            // The remainder lies within half a turn either way. From 6.0 towards 0.1 the
            // difference 5.9 becomes about -0.383, so the start is rewritten as -0.283: the same
            // orientation, but a turn of 0.383 instead of 5.9 back.
            start[1] = target1 + std::remainder(start[1] - target1, twoPi);
        }
        transformAnim.values.front() = std::move(start);
    }
    const double s = size_;
    // The animation holds raw values and this function to make a matrix of them. Role and size are
    // captured by value, so the function does not refer back to the rig.
    transformAnim.transform = [role, s](const std::vector<double>& v) { return roleTransform(role, v, s); };
    transformAnim.duration = duration;
    transformAnim.beginTime = beginTime;
    transformAnim.repeatCount = loop ? LayerAnimation::forever() : 1;
    transformAnim.removedOnCompletion = !loop;

    const int opacityAt = role.opacityIndex();
    std::optional<LayerAnimation> opacityAnim;
    if (opacityAt >= 0) {
        std::vector<float> opacities;
        opacities.reserve(size_t(count));
        for (int i = 0; i < count; ++i) opacities.push_back(float(keyed.at(i)[size_t(opacityAt)]));
        if (from) opacities.front() = from->opacity;
        const bool constant = std::all_of(opacities.begin(), opacities.end(),
                                          [&](float o) { return std::abs(o - opacities.front()) <= 0.001f; });
        // With a starting state the opacity is animated even if constant. applyOnce has by then
        // set the model to what comes after the one-off, and without this animation that later
        // opacity would show too early.
        if (from || !constant) {
            LayerAnimation anim;
            anim.keyPath = LayerKeyPath::Opacity;
            anim.keyTimes = keyed.times;
            for (float o : opacities) anim.values.push_back({double(o)});
            anim.duration = duration;
            anim.beginTime = beginTime;
            anim.repeatCount = transformAnim.repeatCount;
            anim.removedOnCompletion = !loop;
            opacityAnim = std::move(anim);
        }
    }
    target->addAnimation(std::move(transformAnim), transformKey);
    if (opacityAnim) target->addAnimation(std::move(*opacityAnim), opacityKey);
}

void BotRig::startAmbient(const BotBakeFlags& flags, double phase, double globalNow) {
    // Comes before the calm test, so switching to calm also stops the loops that are running.
    for (Layer* ambient : {bob, breathe, driftX, driftY}) ambient->removeAllAnimations();
    if (flags.calm) return;
    const double s = size_;
    const double now = botDateNow();
    auto loop = [&](Layer* target, LayerKeyPath path, double period, double loopPhase,
                    const std::function<double(double)>& value) {
        LayerAnimation anim;
        anim.keyPath = path;
        // The 49 samples span one full sine in 48 steps. First and last are both at sine 0, so the
        // repeat has no jump.
        for (int i = 0; i <= 48; ++i) anim.values.push_back({value(std::sin(twoPi * i / 48.0))});
        anim.duration = period;
        anim.repeatCount = LayerAnimation::forever();
        anim.removedOnCompletion = false;
        // Every bot loops in step with the wall clock, shifted by its own phase.
        const double cycles = now / period + loopPhase / twoPi;
        // Keeps just the fraction of a cycle. At now 10, period 4 and phase a quarter turn, cycles
        // is 2.5 + 0.25 = 2.75, so the loop starts 3 seconds in. Taking the floor keeps the offset
        // from going negative, even for a negative phase.
        anim.timeOffset = (cycles - std::floor(cycles)) * period;
        target->addAnimation(std::move(anim), QStringLiteral("n"), globalNow);
    };
    // Ranges from 1 to 1.015, so breathing swells the body and never shrinks it below its posed
    // size.
    loop(breathe, LayerKeyPath::Scale, 4.0, 0.6 * phase, [](double v) { return 1.0075 + 0.0075 * v; });
    loop(driftX, LayerKeyPath::TranslationX, 7.3, phase, [s](double v) { return 0.012 * s * v; });
    loop(driftY, LayerKeyPath::TranslationY, 11.9, 1.7 * phase, [s](double v) { return 0.008 * s * v; });
    if (flags.playful && !flags.busy) {
        // The value runs between 2a and 0. At size 100 that is -2.4 to 0, and since y counts
        // downward the bot rises from its resting place and never sinks below it.
        const double a = -0.012 * s;
        loop(bob, LayerKeyPath::TranslationY, 2.4, phase, [a](double v) { return a + a * v; });
    }
}

// ---------------------------------------------------------------------------------------------
// Installing bakes

void applyLoop(const BotBake& loop, double beginTime, BotRig& rig) {
    // Has to come before the tracks: layer() gives null for a glyph not yet made, and its track
    // would be skipped.
    rig.ensureKinds(loop.kinds);
    for (BotEyeKind kind : allBotEyeKinds()) {
        if (loop.kinds.contains(kind)) continue;
        for (Layer* glyph : {rig.kindL[size_t(kind)], rig.kindR[size_t(kind)]}) {
            if (!glyph) continue;
            // Just the loop animations are removed here. An animation under another key, such as a
            // one-off, is left alone and covers this hidden state while it plays.
            glyph->opacity = 0;
            glyph->removeAnimation(QStringLiteral("loop.o"));
            glyph->removeAnimation(QStringLiteral("loop.t"));
        }
    }
    for (const BotRoleTrack& entry : loop.tracks) {
        Layer* target = rig.layer(entry.role);
        if (!target || entry.track.count() == 0) continue;
        // A track of one key adds no animation, so this model value is what the layer shows
        // throughout the loop.
        rig.setModel(entry.role, target, entry.track.at(0));
        rig.addTrack(entry.track, entry.role, target, QStringLiteral("loop"), loop.duration, beginTime, true);
    }
}

void applyOnce(const BotBake& once, const BotBake* loop, double now, double globalNow, BotRig& rig) {
    // Makes the glyphs of both bakes before the starting states are collected. Otherwise applyLoop
    // would add layers below that have no entry in starts and get no one-off track.
    rig.ensureKinds(loop ? once.kinds.united(loop->kinds) : once.kinds);
    const double global = globalNow;
    struct Start {
        BotRole role;
        Layer* layer;
        BotRig::StartState state;
    };
    std::vector<Start> starts;
    for (const BotRole& role : rig.roles()) {
        Layer* target = rig.layer(role);
        if (!target) continue;
        BotRig::StartState state;
        // Read before the animations are removed, since afterwards the layer would report its
        // model state and the face would jump. This reading uses the host's clock, while the new
        // animations are timed in root time.
        state.values = target->presentationTransformValues(global);
        if (state.values.empty()) state.values = BotRig::roleValues(role, frameValues(botRestPose(), BotFaceMetrics::of(rig.look().shape)));
        state.opacity = float(target->presentationOpacity(global));
        // The ambient loops have another key and sit on other layers, so they run on through the
        // one-off.
        for (const char* key : {"once.t", "once.o", "loop.t", "loop.o"}) target->removeAnimation(QString::fromLatin1(key));
        starts.push_back({role, target, std::move(state)});
    }
    if (loop) {
        // The loop is installed first and begins as the one-off ends: with now at 5 and a duration
        // of 1.2 it starts at 6.2. Until then the one-off animations added below cover the model
        // state it sets.
        applyLoop(*loop, now + once.duration, rig);
    } else if (once.last) {
        // No loop yet: the face rests on the one-off's last frame once it has played.
        for (const Start& start : starts) rig.setModel(start.role, start.layer, BotRig::roleValues(start.role, *once.last));
    }
    const BotLayerFrame rest = frameValues(botRestPose(), BotFaceMetrics::of(rig.look().shape));
    // Goes through all the layers the rig can move, not just those the one-off has tracks for,
    // because their old animations are gone and their model may already hold the next state.
    for (const Start& start : starts) {
        const BotTrack* own = once.track(start.role);
        BotTrack fallback;
        if (!own) {
            // A role without a track gets a single key, which addTrack joins to the starting
            // state: a glyph goes to opacity 0 and other parts go to the rest pose.
            fallback.times = {0.0};
            if (start.role.isGlyph()) {
                fallback.values = {0.0, 1.0};
            } else {
                fallback.values = BotRig::roleValues(start.role, rest);
            }
            fallback.width = int(fallback.values.size());
            own = &fallback;
        }
        // Uses a different key from the loop so that both can be on one layer at once. The
        // animation does not repeat and is removed at its end, which uncovers the loop or the last
        // frame.
        rig.addTrack(*own, start.role, start.layer, QStringLiteral("once"), once.duration, now, false, start.state);
    }
}
