#pragma once

// Baked layer animation: the motion sampled ahead of time into keyframe tracks, one per role of the
// layer rig, that the layer engine plays by itself. Holds the types the bake and the layer engine
// share (situation flags, roles, the 51-channel frame, tracks, bakes), the bakes, the keyframe
// reduction and the bake key (the loop cache is BotBakeCache).
//
// The bakes are pure: each makes its own motion and touches nothing else, so they run on any thread
// (bakeLoopAsync runs one on the thread pool). bakeKey belongs to the GUI thread.

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotMotion.h"

#include <QFuture>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The situation of a bot as the view, the rig and the bake see it.
struct BotBakeFlags {
    bool busy = false;
    bool thinking = false;
    bool playful = false;
    bool calm = false;
    bool hero = false;
    std::optional<BotEyes> restEyes;
    friend bool operator==(const BotBakeFlags&, const BotBakeFlags&) = default;
};
// Equal for equal flags, on every run (all six fields, injectively).
[[nodiscard]] quint64 botBakeFlagsHash(const BotBakeFlags& flags);
[[nodiscard]] inline size_t qHash(const BotBakeFlags& flags, size_t seed = 0) noexcept {
    return size_t(botBakeFlagsHash(flags)) ^ seed;
}

// The frame: 51 channel values.
//   0 hopRot vertical offset (units of s)     1 hopRot rotation about z (radians)
//   2, 3 squash x/y scale                      4, 5 turn x/y scale
//   6, 7 eye row (and glasses) x/y offset (s)  8 eye row uniform scale
//   9 opacity of eye row, mouth and glasses    10 eye spread (s): left eye -, right eye +
//   11 y scale of each eye container           12, 13 mouth x/y offset (s)
//   14 x scale of mouth and glasses
//   15 + k left glyph opacity, 24 + k right glyph opacity (k = BotEyeKind index)
//   33 + k left glyph scale, 42 + k right glyph scale
inline constexpr int botFrameChannels = 51;
inline constexpr int botChannelLeftOpacity = 15;
inline constexpr int botChannelRightOpacity = 24;
inline constexpr int botChannelLeftScale = 33;
inline constexpr int botChannelRightScale = 42;

struct BotLayerFrame {
    std::array<double, botFrameChannels> v{};
    friend bool operator==(const BotLayerFrame&, const BotLayerFrame&) = default;
};

// What one keyframe track moves.
struct BotRole {
    enum class Part : quint8 { hopRot, squash, turn, eyes, eyeL, eyeR, mouth, glasses, kind };

    Part part = Part::hopRot;
    bool left = true;                      // glyph roles only
    BotEyeKind eye = BotEyeKind::pill;     // glyph roles only

    constexpr BotRole() = default;
    constexpr BotRole(Part p) : part(p) {}  // NOLINT: a fixed role reads naturally as its part
    [[nodiscard]] static constexpr BotRole glyph(bool left, BotEyeKind kind) {
        BotRole role(Part::kind);
        role.left = left;
        role.eye = kind;
        return role;
    }
    [[nodiscard]] bool isGlyph() const { return part == Part::kind; }

    // The channels the role reads, in order (2 or 4 of them).
    [[nodiscard]] std::span<const int> channels() const;
    // Those channels' values in a frame, in the same order.
    [[nodiscard]] std::vector<double> values(std::span<const double> frame) const;
    // Index in the role's value list of its opacity: 3 for eyes, mouth and glasses, 0 for glyph
    // roles, -1 for the roles that set no opacity.
    [[nodiscard]] int opacityIndex() const;

    friend bool operator==(const BotRole& a, const BotRole& b) {
        if (a.part != b.part) return false;
        return a.part != Part::kind || (a.left == b.left && a.eye == b.eye);
    }
};
[[nodiscard]] size_t qHash(const BotRole& role, size_t seed = 0) noexcept;
[[nodiscard]] QString toString(const BotRole& role);  // for logs and test names

// The keyframe track of one role. Key times are normalised to 0 ... 1 over the bake's duration and
// ascend; each key has one value list of `width` values (the role's channel values in channel order),
// stored one after another in `values`. A track always has at least one key; a track with one key has
// times [0.0].
struct BotTrack {
    std::vector<double> times;
    int width = 0;
    std::vector<double> values;

    [[nodiscard]] int count() const { return int(times.size()); }
    [[nodiscard]] std::span<const double> at(int key) const {
        return std::span<const double>(values).subspan(size_t(key) * size_t(width), size_t(width));
    }
    friend bool operator==(const BotTrack&, const BotTrack&) = default;
};

// The value list of a track at normalised time t: the first list before the first key time, the
// last after the last, else linear between the two keys around t (element by element).
[[nodiscard]] std::vector<double> sampleTrack(const BotTrack& track, double t);

// Hand-over of a one-off that starts from the on-screen state: the normalised time at which the
// track is joined. min(0.12 / duration, 0.5) when the duration is at least 0.12 s, else 0.5.
[[nodiscard]] double botHandOverTime(double duration);
// The track re-keyed for a hand-over at time h: keys 0 and h, then every key time above h; the value
// lists the track's first, its sample at h, then those of the later keys. A one-key track counts as
// two equal keys at 0 and 1. The caller replaces the first value by the starting state.
[[nodiscard]] BotTrack botHandOverTrack(const BotTrack& track, double h);

// A set of eye kinds, bit k for kind k.
struct BotEyeKindSet {
    quint16 bits = 0;
    [[nodiscard]] bool contains(BotEyeKind k) const { return bits & (1u << int(k)); }
    void insert(BotEyeKind k) { bits = quint16(bits | (1u << int(k))); }
    [[nodiscard]] bool isEmpty() const { return bits == 0; }
    [[nodiscard]] BotEyeKindSet united(BotEyeKindSet other) const { return {quint16(bits | other.bits)}; }
    [[nodiscard]] std::vector<BotEyeKind> list() const;  // in case order
    friend bool operator==(const BotEyeKindSet&, const BotEyeKindSet&) = default;
};

struct BotRoleTrack {
    BotRole role;
    BotTrack track;
    friend bool operator==(const BotRoleTrack&, const BotRoleTrack&) = default;
};

// One finished bake; immutable once made.
struct BotBake {
    double duration = 0;                 // seconds
    std::vector<BotRoleTrack> tracks;    // one per sampled role, in sampling order
    BotEyeKindSet kinds;                 // eye kinds that show in at least one frame
    std::vector<double> bigs;            // seconds from the start at which a big trick begins (loops)
    std::optional<BotLayerFrame> first;
    std::optional<BotLayerFrame> last;

    [[nodiscard]] const BotTrack* track(const BotRole& role) const;
};
using BotBakePtr = std::shared_ptr<const BotBake>;

// A one-off bake, and whether the motion's trick was a big one as sampling began.
struct OnceBake {
    BotBake bake;
    bool startedBig = false;
};

// Where the face sits on the body of a shape.
struct BotFaceMetrics {
    double eyeScale = 1.0;   // multiplies channel 8 (also the glasses factor of the rig)
    double eyeSpread = 0.14; // scales channel 10
    double eyeLift = 0;      // added to channels 7 and 13
    [[nodiscard]] static BotFaceMetrics of(BotShapeKind shape);
};

// The frame of a pose (angles in degrees).
[[nodiscard]] BotLayerFrame frameValues(const BotPose& pose, const BotFaceMetrics& metrics);
// The rest pose with these eyes as current and previous expression.
[[nodiscard]] BotPose botRestPose(BotEyes eyes = {});
// The eyes a bake starts with: pill when calm, dots when busy or thinking, else the rest eyes or pill.
[[nodiscard]] BotEyes botStartEyes(const BotBakeFlags& flags);
// The busy period: 1.24 s, or 0.84 s for a hero.
[[nodiscard]] double botBusyPeriod(const BotBakeFlags& flags);
// Length of a loop bake: whole busy periods near 30 s for a busy bot that is not calm, else 192 s.
[[nodiscard]] double botLoopLength(const BotBakeFlags& flags);
// Samples per second of a loop bake: 60 when busy or playful, else 30.
[[nodiscard]] double botLoopRate(const BotBakeFlags& flags);
// Number of steps of a loop bake (samples minus one).
[[nodiscard]] int botLoopSteps(const BotBakeFlags& flags);

// Steps the motion through the four seconds before `start` when busy and not calm (springs settle
// into the reading scan); otherwise does nothing.
void warmUp(BotMotion& motion, BotDate start, const BotBakeFlags& flags);

// The loop bake: a function of its inputs only.
[[nodiscard]] BotBake bakeLoop(const QString& seed, const BotBakeFlags& flags, BotShapeKind shape,
    bool wearsMouth, bool wearsGlasses);
// Runs bakeLoop on the thread pool (high priority); the future delivers the bake.
[[nodiscard]] QFuture<BotBake> bakeLoopAsync(const QString& seed, const BotBakeFlags& flags,
    BotShapeKind shape, bool wearsMouth, bool wearsGlasses);

// The transition from the previous flags into the new ones (at most 8 s). `sinceBig`: seconds since
// the bot's last big trick, none when there was none. `variant` 0 draws a fresh non-zero variant
// from the system's random source (tests pass their own to reproduce a bake).
[[nodiscard]] OnceBake bakeTransition(const QString& seed, const BotBakeFlags& flags,
    const BotBakeFlags& from, BotShapeKind shape, bool wearsMouth, bool wearsGlasses,
    std::optional<double> sinceBig, quint64 variant = 0);

// An action run on the bake's motion at the start date.
using BotBakeAction = std::function<void(BotMotion& motion, BotDate start)>;
// One action (poke, trick, event, glance) followed until the bot is still again (at most 8 s).
[[nodiscard]] OnceBake bakeOnce(const QString& seed, const BotBakeFlags& flags, BotShapeKind shape,
    bool wearsMouth, bool wearsGlasses, std::optional<double> sinceBig, const BotBakeAction& action,
    quint64 variant = 0);

// Frame number i of a flat buffer holding frames of 51 values one after another.
[[nodiscard]] inline std::span<const double> frameAt(int i, std::span<const double> frames) {
    return frames.subspan(size_t(i) * botFrameChannels, botFrameChannels);
}

// The bake of `count` frames of 51 values (one after another) sampled at `rate` per second.
[[nodiscard]] BotBake makeBake(std::span<const double> frames, int count, bool wearsMouth,
    bool wearsGlasses, double rate);

// Greedy swinging-door reduction over all the given channels at once: ascending frame indices
// between which linear interpolation follows the frames.
[[nodiscard]] std::vector<int> keyframeIndices(std::span<const double> frames, int count,
    std::span<const int> channels, double tolerance);

inline constexpr double botKeyframeTolerance = 0.0006;
inline constexpr double botConstantSpread = 0.0012;

// The cache key of a loop bake: seed|flags hash|shape|wearsMouth|wearsGlasses.
[[nodiscard]] QString bakeKey(const QString& seed, const BotBakeFlags& flags, BotShapeKind shape,
    bool wearsMouth, bool wearsGlasses);


