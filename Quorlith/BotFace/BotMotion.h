#pragma once

// The motion of one bot: a state machine whose step turns a date and the bot's situation into one
// pose. Dates are seconds since 1 January 2001 00:00:00 UTC (a double), always passed in: the step
// never reads the clock, so the bakes can sample it ahead of time and get the same motion.

#include "Quorlith/BotFace/BotPersonality.h"
#include "Quorlith/BotFace/SeededRandom.h"

#include <QPointF>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <array>
#include <optional>
#include <span>

// Seconds since the reference date (1 January 2001, UTC).
using BotDate = double;
inline constexpr BotDate botDistantPast = -63114076800.0;   // 1 January 0001
inline constexpr BotDate botDistantFuture = 64092211200.0;  // 1 January 4001
// The current date from the wall clock, for views that step a motion live. The motion never calls it.
[[nodiscard]] BotDate botDateNow();

// Eye expressions; the case index numbers the eye glyph channels of a baked frame.
enum class BotEyeKind : quint8 { pill, dot, wide, happy, sparkle, heart, swirl, sleepy, shut };
inline constexpr int botEyeKindCount = 9;
[[nodiscard]] const std::array<BotEyeKind, botEyeKindCount>& allBotEyeKinds();
[[nodiscard]] std::optional<BotEyeKind> botEyeKindFromRaw(int raw);  // above 8: none
[[nodiscard]] QString toString(BotEyeKind kind);                    // the case name

struct BotEyes {
    BotEyeKind left = BotEyeKind::pill;
    BotEyeKind right = BotEyeKind::pill;
    friend bool operator==(const BotEyes&, const BotEyes&) = default;
};
[[nodiscard]] size_t qHash(const BotEyes& eyes, size_t seed = 0) noexcept;

// One-off tricks; the last four are the big moves.
enum class BotTrick : quint8 {
    hop, peek, stretch, nod, wiggle, tilt, lookAround, blink, celebrate,
    backflip, frontflip, spin360, sideSpin,
};
inline constexpr int botTrickCount = 13;
[[nodiscard]] const std::array<BotTrick, botTrickCount>& allBotTricks();
[[nodiscard]] QString toString(BotTrick trick);
[[nodiscard]] std::optional<BotTrick> botTrickFromString(QStringView name);
// Length of the trick in seconds.
[[nodiscard]] double botTrickDuration(BotTrick trick);
[[nodiscard]] bool botTrickIsBig(BotTrick trick);

enum class BotEvent : quint8 { newMessage, success, error, approval };
[[nodiscard]] QString toString(BotEvent event);
[[nodiscard]] std::optional<BotEvent> botEventFromString(QStringView name);

// One-shot requests: a new id plays again even when the trick or event repeats.
struct BotTrickTrigger {
    BotTrick trick = BotTrick::hop;
    QUuid id;
    [[nodiscard]] static BotTrickTrigger make(BotTrick trick) { return {trick, QUuid::createUuid()}; }
    friend bool operator==(const BotTrickTrigger&, const BotTrickTrigger&) = default;
};
struct BotEventTrigger {
    BotEvent kind = BotEvent::newMessage;
    QUuid id;
    [[nodiscard]] static BotEventTrigger make(BotEvent kind) { return {kind, QUuid::createUuid()}; }
    friend bool operator==(const BotEventTrigger&, const BotEventTrigger&) = default;
};

// One drawn frame of a bot. Default-constructed it is the neutral pose.
struct BotPose {
    QPointF gaze;          // where the eyes look, in units of the face size; x right, y down
    double yaw = 0;        // head turn left/right, degrees
    double pitch = 0;      // head turn up/down, degrees (looking down is negative)
    double tilt = 0;       // lean in the picture plane, degrees
    double spin = 0;       // side spin in the picture plane, degrees
    double lid = 1;        // eye opening: 1 open, 0.1 at the bottom of a blink
    double hop = 0;        // vertical offset in face units; negative lifts
    double squashY = 1;    // vertical stretch; drawings widen by 2 - squashY
    double scale = 1;      // breathing
    BotEyes eyes;          // the current expression
    BotEyes fromEyes;      // the expression fading out
    double morph = 1;      // progress of the fade, 0 to 1
    double swirl = 0;      // running angle for swirl eyes
    friend bool operator==(const BotPose&, const BotPose&) = default;
};

// Fields of a pose that trick tracks move.
enum class BotPoseField : quint8 { gazeX, gazeY, yaw, pitch, tilt, spin, hop, squashY };

// One (time, value) key of a trick track.
struct BotKey {
    double time;
    double value;
};

// One keyframe track of a trick: added to the field, or multiplying it.
struct BotTrickTrack {
    BotPoseField field;
    bool multiply;
    std::span<const BotKey> keys;
    bool heroOnly = false;   // applied only when the bot is shown as the hero
    bool negateForBackflip = false;
    double landing = -1;     // landing time of a big move's squash bounce; negative: no bounce
};

// The tracks of a trick, in the order they are applied (none for blink).
[[nodiscard]] std::span<const BotTrickTrack> botTrickTracks(BotTrick trick);

// smooth(x) = c*c*(3 - 2c) with c = x clamped to [0, 1].
[[nodiscard]] double botSmooth(double x);

class BotMotion final {
public:
    // A motion for a seed text (the bot's key or a caller's seed), started at `now`, with a variant
    // (0 for live faces; bakes pass their own). Makes four draws, in a fixed order.
    BotMotion(QStringView seed, BotDate now, quint64 variant = 0);

    // The step: mutates the motion and returns the pose at `date`. Dates should not go backward;
    // a step dated before the previous one moves no spring.
    BotPose pose(BotDate date, bool busy, bool thinking, bool playful, bool calm, bool hero,
        std::optional<QPointF> follow = std::nullopt);

    // Starts a trick. A big move in progress is never cut short; a small one only by force.
    void play(BotTrick trick, bool force, BotDate now);
    // Reacts to an app event; calm gives a blink only.
    void react(BotEvent event, bool calm, BotDate now);
    // Looks at a point (components clamped to -1 ... 1) for 1.3 s; no idle trick for 1.5 s.
    void point(QPointF at, BotDate now);
    // Sets the expression at once, without a fade; optionally the last-event date.
    void setEyes(BotEyes eyes, std::optional<BotDate> lastEvent = std::nullopt);
    // Whether a one-off movement is still under way at a date.
    [[nodiscard]] bool isActive(BotDate date) const;
    // Adds the shape of a trick at an elapsed time to a pose (the end of a peek starts a blink).
    void applyTrick(BotTrick trick, BotPose& pose, double elapsed, bool hero, BotDate now);

    // The value of a track at elapsed time e: eases in and out between keys, holds the first
    // value before the first key and the last after the last; no keys give 0.
    [[nodiscard]] static double sampleKeys(std::span<const BotKey> keys, double e);

    // State. Callers set `restEyes` and `lastPose` (live face), `periodic`, `bakeReading`,
    // `quietFrom` and `lastBig` (bakes); the rest is read by tests and the bakes.
    bool periodic = true;
    BotDate quietFrom = botDistantFuture;
    bool bakeReading = false;
    BotPersonality me;
    double phase = 0;
    SeededRandom rng;
    std::optional<BotDate> last;
    QPointF eye;
    QPointF eyeV;
    QPointF head;
    QPointF headV;
    QPointF glance;
    BotDate glanceUntil = botDistantPast;
    BotDate nextGlance = 0;
    std::optional<QPointF> pointAt;
    BotDate pointUntil = botDistantPast;
    std::optional<BotDate> blinkStart;
    BotDate nextBlink = 0;
    std::optional<BotDate> doubleBlinkAt;
    std::optional<BotTrick> trick;
    BotDate trickStart = botDistantPast;
    BotDate nextTrick = 0;
    BotDate nextBig = 0;
    BotDate lastBig = botDistantPast;
    BotDate quietUntil = botDistantPast;
    BotEyes eyes;
    BotEyes fromEyes;
    BotDate eyesAt = botDistantPast;
    std::optional<BotEyes> moodEyes;
    BotDate moodUntil = botDistantPast;
    BotDate lastEvent = 0;
    std::optional<BotEyes> restEyes;
    BotPose lastPose;
};
