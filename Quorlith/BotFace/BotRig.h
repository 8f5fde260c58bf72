#pragma once

#include "Quorlith/BotFace/BotBake.h"
#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/Layer.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class BotPartImages;

// The layer form of one bot face: a fixed tree of layers built once for a look, a size and a
// backing scale, posed from 51-channel frames or played from baked tracks. Nothing is drawn per
// frame but the tree itself: the body is a path, every other part a bitmap rendered once and
// shared through the part-image cache.
//
// root ─ bob (ambient bob) ─ hopRot ─ breathe (ambient) ─ squash ─ turn ┬ body
//                                                                       ├ wear image
//                                                                       └ driftX ─ driftY ┬ eyes ┬ eyeL ─ glyphs…
//                                                                                         │      └ eyeR ─ glyphs…
//                                                                                         ├ mouth
//                                                                                         └ glasses
class BotRig final {
public:
    // Where a one-off starts from: the role's channel values and opacity as they show now.
    struct StartState {
        std::vector<double> values;
        float opacity = 1;
    };

    // Part images come from and go to `images`, which outlives the rig.
    BotRig(BotPartImages& images, const BotLook& look, double size, double scale);
    ~BotRig();
    BotRig(const BotRig&) = delete;
    BotRig& operator=(const BotRig&) = delete;

    [[nodiscard]] double size() const { return size_; }
    [[nodiscard]] const BotLook& look() const { return look_; }
    [[nodiscard]] double scale() const { return scale_; }
    [[nodiscard]] bool wearsMouth() const { return wearsMouth_; }
    [[nodiscard]] bool wearsGlasses() const { return wearsGlasses_; }

    [[nodiscard]] Layer* root() const { return root_.get(); }
    Layer* bob = nullptr;
    Layer* hopRot = nullptr;
    Layer* breathe = nullptr;
    Layer* squash = nullptr;
    Layer* turn = nullptr;
    Layer* body = nullptr;
    Layer* wearImage = nullptr;  // antenna, halo or headphones
    Layer* driftX = nullptr;
    Layer* driftY = nullptr;
    Layer* eyes = nullptr;
    Layer* eyeL = nullptr;
    Layer* eyeR = nullptr;
    Layer* mouth = nullptr;
    Layer* glasses = nullptr;
    // Glyph layers by eye kind, made on demand (null until then).
    std::array<Layer*, botEyeKindCount> kindL{};
    std::array<Layer*, botEyeKindCount> kindR{};

    // Poses every role layer from a frame at once, removing their animations (and the ambient loops
    // too unless keepAmbient).
    void apply(const BotLayerFrame& frame, bool keepAmbient);
    // Makes the left and right glyph layers of each kind not yet present.
    void ensureKinds(BotEyeKindSet kinds);
    [[nodiscard]] BotEyeKindSet shownKinds() const;
    // The roles the rig can move now: the fixed ones, mouth and glasses when present, then the
    // glyphs of the left eye and of the right eye in kind order.
    [[nodiscard]] std::vector<BotRole> roles() const;
    // The layer a role moves, or null when the rig lacks it.
    [[nodiscard]] Layer* layer(const BotRole& role) const;

    // Adds the keyframe animations of one track under key + ".t" and key + ".o" (removing those
    // first). Without a starting state a track of one key adds nothing, and the opacity animation
    // only when the opacity changes; with one, the track is joined at the hand-over time from the
    // starting state.
    void addTrack(const BotTrack& track, const BotRole& role, Layer* layer, const QString& key, double duration,
                  double beginTime, bool loop, const std::optional<StartState>& from = std::nullopt);

    // Replaces the ambient loops (breathing, drift, bob) for the flags; none when calm, no bob
    // when busy or not playful.
    void startAmbient(const BotBakeFlags& flags, double phase, double globalNow);

    // The transform of a role from its values (in channel order) at rig size s.
    [[nodiscard]] static QTransform roleTransform(const BotRole& role, std::span<const double> values, double size);
    // The role's values from a frame.
    [[nodiscard]] static std::vector<double> roleValues(const BotRole& role, const BotLayerFrame& frame);

    // Geometry factors of a shape: the eye-row width w and the glasses factor g.
    [[nodiscard]] static double eyeRowWidth(BotShapeKind shape);
    [[nodiscard]] static double glassesFactor(BotShapeKind shape);
    // The body frame in the turn layer: square, or widened for headphones.
    [[nodiscard]] static QRectF bodyFrame(const BotLook& look, double size);

    // Sets a role's model transform and opacity from its values (no animation).
    void setModel(const BotRole& role, Layer* layer, std::span<const double> values);

private:
    void makeGlyphs(BotEyeKind kind);

    BotPartImages& images_;
    double size_;
    BotLook look_;
    double scale_;
    bool wearsMouth_ = false;
    bool wearsGlasses_ = false;
    std::unique_ptr<Layer> root_;
};

// Installs a loop bake on the rig: posed at the first key of every track, looping from beginTime
// (root time). Glyph layers the loop never shows are hidden.
void applyLoop(const BotBake& loop, double beginTime, BotRig& rig);
// Installs a one-off starting at `now` (root time) from what shows on screen, followed without a
// gap by the loop when there is one. Without a loop the face rests on the one-off's last frame
// until a loop is installed.
// `globalNow` is the same moment on the host's clock (what shows on screen is read there).
void applyOnce(const BotBake& once, const BotBake* loop, double now, double globalNow, BotRig& rig);
