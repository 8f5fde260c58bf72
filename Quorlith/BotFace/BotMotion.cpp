/*
 * Advances a bot's animation one step at a time and turns each step into a drawable pose. The pose
 * step combines blinks, expression, gaze springs and breathing, then lays the running trick's
 * keyframes over the result. Requests to play, react or point mostly set deadlines and targets in
 * the same object, which the next step reads. Random choices come from one generator owned by the
 * motion, so the same seed, variant, start date and sequence of calls repeat the same movement.
 */
#include "Quorlith/BotFace/BotMotion.h"

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/FaceAngles.h"

#include <QDateTime>
#include <QHashFunctions>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using FaceAngles::twoPi;
constexpr double quietAfterTrick = 0.8;   // seconds after a trick's end before an idle one may start
// The springs use explicit integration, which is stable at this size but would diverge with steps
// of about 0.1 s.
constexpr double maxFrameTime = 1.0 / 30; // springs advance at most this much per step
// Unix time of 1 January 2001 UTC: 11,323 days of 86,400 seconds.
constexpr double referenceDateUnix = 978307200.0;

// Indexed by the enum value, so the order must match BotEyeKind.
const std::array<const char*, botEyeKindCount> eyeKindNames = {
    "pill", "dot", "wide", "happy", "sparkle", "heart", "swirl", "sleepy", "shut",
};

struct TrickInfo {
    const char* name;
    double duration;
    bool big;
};
// Rows are indexed by BotTrick value. The duration decides when pose() drops the trick, so it must
// not be shorter than the trick's last key; peek runs 0.1 s past its keys to leave room for its
// closing blink.
const std::array<TrickInfo, botTrickCount> trickTable = {{
    {"hop", 0.6, false}, {"peek", 1.55, false}, {"stretch", 0.8, false}, {"nod", 0.75, false},
    {"wiggle", 0.45, false}, {"tilt", 1.4, false}, {"lookAround", 2.2, false}, {"blink", 0.21, false},
    {"celebrate", 1.3, false}, {"backflip", 1.15, true}, {"frontflip", 1.15, true}, {"spin360", 1.0, true},
    {"sideSpin", 0.95, true},
}};

const std::array<const char*, 4> eventNames = {"newMessage", "success", "error", "approval"};

// Keyframe tables of the tricks (seconds; gaze in face units, angles in degrees).
constexpr BotKey hopHop[] = {{0, 0}, {0.06, 0.01}, {0.24, -0.1}, {0.5, 0}, {0.6, 0}};
// Squash tracks multiply the pose, so they rest at 1, while added tracks rest at 0.
constexpr BotKey hopSquash[] = {{0, 1}, {0.06, 0.94}, {0.2, 1.05}, {0.5, 0.96}, {0.6, 1}};
constexpr BotKey peekGaze[] = {{0, 0}, {0.2, -0.1}, {0.5, -0.1}, {0.75, 0.1}, {1.05, 0.1}, {1.45, 0}};
constexpr BotKey peekTilt[] = {{0, 0}, {0.2, -6}, {0.5, -6}, {0.75, 6}, {1.05, 6}, {1.45, 0}};
constexpr BotKey stretchSquash[] = {{0, 1}, {0.35, 1.1}, {0.8, 1}};
constexpr BotKey stretchGaze[] = {{0, 0}, {0.35, -0.07}, {0.8, 0}};
constexpr BotKey nodPitch[] = {{0, 0}, {0.25, 8}, {0.75, 0}};
constexpr BotKey wiggleTilt[] = {{0, 0}, {0.11, -5}, {0.22, 5}, {0.33, -3}, {0.45, 0}};
constexpr BotKey tiltTilt[] = {{0, 0}, {0.35, 9}, {1, 9}, {1.4, 0}};
constexpr BotKey tiltGaze[] = {{0, 0}, {0.35, -0.03}, {1, -0.03}, {1.4, 0}};
constexpr BotKey lookGaze[] = {{0, 0}, {0.3, -0.11}, {0.8, -0.11}, {1.1, 0.11}, {1.7, 0.11}, {2.2, 0}};
constexpr BotKey lookYaw[] = {{0, 0}, {0.35, -18}, {0.8, -18}, {1.15, 18}, {1.7, 18}, {2.2, 0}};
constexpr BotKey celebrateHop[] = {{0, 0}, {0.2, -0.08}, {0.4, 0}, {0.6, -0.08}, {0.8, 0}, {1.3, 0}};
constexpr BotKey celebrateYaw[] = {{0, 0}, {0.4, 360}, {1.3, 360}};
// The first key is at 0.8 s; sampleKeys holds its 0 until then, so the nod waits for the second
// hop to land.
constexpr BotKey celebratePitch[] = {{0.8, 0}, {1, 8}, {1.3, 0}};
constexpr BotKey flipHop[] = {{0, 0}, {0.12, 0.02}, {0.45, -0.32}, {0.78, 0}, {1.15, 0}};
// The turn reaches 360 and is held there until the end; applyTrick takes the full turn off again.
constexpr BotKey flipPitch[] = {{0, 0}, {0.16, 0}, {0.74, 360}, {1.15, 360}};
constexpr BotKey flipSquash[] = {{0, 1}, {0.12, 0.86}, {0.24, 1.1}, {0.7, 1}, {1.15, 1}};
constexpr BotKey spinHop[] = {{0, 0}, {0.1, 0.015}, {0.4, -0.16}, {0.72, 0}, {1, 0}};
constexpr BotKey spinYaw[] = {{0, 0}, {0.12, 0}, {0.7, 360}, {1, 360}};
constexpr BotKey spinSquash[] = {{0, 1}, {0.1, 0.9}, {0.22, 1.06}, {0.6, 1}, {1, 1}};
constexpr BotKey sideHop[] = {{0, 0}, {0.1, 0.015}, {0.38, -0.18}, {0.66, 0}, {0.95, 0}};
constexpr BotKey sideSpin[] = {{0, 0}, {0.1, 0}, {0.64, 360}, {0.95, 360}};
constexpr BotKey sideSquash[] = {{0, 1}, {0.1, 0.9}, {0.2, 1.06}, {0.6, 1}, {0.95, 1}};

using F = BotPoseField;
const BotTrickTrack hopTracks[] = {{F::hop, false, hopHop}, {F::squashY, true, hopSquash}};
const BotTrickTrack peekTracks[] = {{F::gazeX, false, peekGaze}, {F::tilt, false, peekTilt}};
const BotTrickTrack stretchTracks[] = {{F::squashY, true, stretchSquash}, {F::gazeY, false, stretchGaze}};
const BotTrickTrack nodTracks[] = {{F::pitch, false, nodPitch}};
const BotTrickTrack wiggleTracks[] = {{F::tilt, false, wiggleTilt}};
const BotTrickTrack tiltTracks[] = {{F::tilt, false, tiltTilt}, {F::gazeY, false, tiltGaze}};
const BotTrickTrack lookTracks[] = {{F::gazeX, false, lookGaze}, {F::yaw, false, lookYaw}};
const BotTrickTrack celebrateTracks[] = {
    {F::hop, false, celebrateHop}, {F::yaw, false, celebrateYaw, true}, {F::pitch, false, celebratePitch}};
// The trailing values are heroOnly, negateForBackflip and landing. Each landing time equals the
// moment the matching hop track returns to 0, here 0.78 s, so the bounce begins at touchdown.
const BotTrickTrack flipTracks[] = {{F::hop, false, flipHop}, {F::pitch, false, flipPitch, false, true},
    {F::squashY, true, flipSquash, false, false, 0.78}};
const BotTrickTrack spinTracks[] = {
    {F::hop, false, spinHop}, {F::yaw, false, spinYaw}, {F::squashY, true, spinSquash, false, false, 0.72}};
const BotTrickTrack sideTracks[] = {
    {F::hop, false, sideHop}, {F::spin, false, sideSpin}, {F::squashY, true, sideSquash, false, false, 0.66}};

// Returns a reference into the pose, so the caller can add to or multiply the field in place.
double& field(BotPose& pose, BotPoseField which) {
    switch (which) {
    case F::gazeX: return pose.gaze.rx();
    case F::gazeY: return pose.gaze.ry();
    case F::yaw: return pose.yaw;
    case F::pitch: return pose.pitch;
    case F::tilt: return pose.tilt;
    case F::spin: return pose.spin;
    case F::hop: return pose.hop;
    case F::squashY: return pose.squashY;
    }
    return pose.hop;
}

const TrickInfo& info(BotTrick trick) { return trickTable[size_t(trick)]; }

}  // namespace

BotDate botDateNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateUnix; }

const std::array<BotEyeKind, botEyeKindCount>& allBotEyeKinds() {
    static const auto all = [] {
        std::array<BotEyeKind, botEyeKindCount> kinds{};
        for (int i = 0; i < botEyeKindCount; ++i) kinds[size_t(i)] = BotEyeKind(i);
        return kinds;
    }();
    return all;
}

// The range check comes before the cast: 8 gives shut, while 9 and -1 give nothing.
std::optional<BotEyeKind> botEyeKindFromRaw(int raw) {
    if (raw < 0 || raw >= botEyeKindCount) return std::nullopt;
    return BotEyeKind(raw);
}

QString toString(BotEyeKind kind) { return QLatin1String(eyeKindNames[size_t(kind)]); }

size_t qHash(const BotEyes& eyes, size_t seed) noexcept { return qHashMulti(seed, int(eyes.left), int(eyes.right)); }

const std::array<BotTrick, botTrickCount>& allBotTricks() {
    static const auto all = [] {
        std::array<BotTrick, botTrickCount> tricks{};
        for (int i = 0; i < botTrickCount; ++i) tricks[size_t(i)] = BotTrick(i);
        return tricks;
    }();
    return all;
}

QString toString(BotTrick trick) { return QLatin1String(info(trick).name); }

std::optional<BotTrick> botTrickFromString(QStringView name) {
    for (int i = 0; i < botTrickCount; ++i) {
        if (name == QLatin1String(trickTable[size_t(i)].name)) return BotTrick(i);
    }
    return std::nullopt;
}

double botTrickDuration(BotTrick trick) { return info(trick).duration; }
bool botTrickIsBig(BotTrick trick) { return info(trick).big; }

QString toString(BotEvent event) { return QLatin1String(eventNames[size_t(event)]); }

std::optional<BotEvent> botEventFromString(QStringView name) {
    for (size_t i = 0; i < eventNames.size(); ++i) {
        if (name == QLatin1String(eventNames[i])) return BotEvent(i);
    }
    return std::nullopt;
}

// The spans view static tables, so they stay valid for the whole run. Blink has no tracks because
// the lids are driven by blinkStart.
std::span<const BotTrickTrack> botTrickTracks(BotTrick trick) {
    switch (trick) {
    case BotTrick::hop: return hopTracks;
    case BotTrick::peek: return peekTracks;
    case BotTrick::stretch: return stretchTracks;
    case BotTrick::nod: return nodTracks;
    case BotTrick::wiggle: return wiggleTracks;
    case BotTrick::tilt: return tiltTracks;
    case BotTrick::lookAround: return lookTracks;
    case BotTrick::blink: return {};
    case BotTrick::celebrate: return celebrateTracks;
    // Both flips share one set of tracks; applyTrick negates the pitch for the backflip.
    case BotTrick::backflip:
    case BotTrick::frontflip: return flipTracks;
    case BotTrick::spin360: return spinTracks;
    case BotTrick::sideSpin: return sideTracks;
    }
    return {};
}

// Flat at both ends, so joined segments meet without a jerk: 0.25 gives 0.15625 and 0.5 gives 0.5.
double botSmooth(double x) {
    const double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3 - 2 * c);
}

BotMotion::BotMotion(QStringView seed, BotDate now, quint64 variant) {
    me = BotPersonality::forKey(seed);
    const quint64 h = stableHash(QString(seed.toString() + QStringLiteral(".motion")));
    // The low 16 bits of the hash become an angle from 0 to a full turn, which keeps bots with
    // different keys out of step.
    phase = double(h & 0xFFFF) / 65535.0 * twoPi;
    // Unsigned addition wraps on overflow, which is well defined. The state must be set before the
    // draws below.
    rng.state = variant + h + 0x9E3779B97F4A7C15ULL;
    lastEvent = now;
    // These four draws must keep their order; swapping or adding one changes the whole later
    // motion of a given seed.
    nextBlink = now + rng.draw(0.4, me.blinkEvery.upper);
    nextGlance = now + rng.draw(0.8, me.glanceEvery.upper);
    nextTrick = now + rng.draw(3.5, 7.0);
    nextBig = now + rng.draw(20, 40);
}

BotPose BotMotion::pose(BotDate date, bool busy, bool thinking, bool playful, bool calm, bool hero,
    std::optional<QPointF> follow) {
    const BotDate d = date;
    // 1. Time.
    const double dt = last ? d - *last : 0;
    last = d;
    const double t = d;
    // From quietFrom on, no new scheduled blink, glance or idle trick starts, but those already
    // running finish.
    const bool active = d < quietFrom;

    // 2. Scheduled blink.
    if (active && d >= nextBlink) {
        blinkStart = d;
        // The second blink starts 0.35 s after the first, which is over by 0.21 s. The chance is
        // drawn at every scheduled blink, whatever the outcome.
        if (rng.unit() < me.doubleBlinkChance) doubleBlinkAt = d + 0.35;
        // Counted from this step rather than from the missed deadline, so a long pause does not
        // cause a burst of blinks.
        nextBlink = d + rng.draw(me.blinkEvery);
    }

    // 3. Frame time: a long pause or a clock jump moves the springs by one 1/30 s step at most.
    const double delta = dt >= 0 ? std::min(dt, maxFrameTime) : 0;  // NaN fails the test too

    // 4. Double blink, whether active or not.
    if (doubleBlinkAt && d >= *doubleBlinkAt) {
        blinkStart = d;
        doubleBlinkAt.reset();
    }

    // 5. Neutral pose.
    BotPose out;

    // 6. Lids.
    bool blinking = false;
    // The lid closes in 0.07 s, stays at 0.1 until 0.10 s and is open again at 0.21 s. Halfway
    // through closing, at 0.035 s, it is 0.55.
    if (blinkStart) {
        const double e = d - *blinkStart;
        if (e < 0.07) {
            out.lid = 1 - 0.9 * e / 0.07;
        } else if (e < 0.10) {
            out.lid = 0.1;
        } else if (e < 0.21) {
            out.lid = 0.1 + 0.9 * botSmooth((e - 0.10) / 0.11);
        } else {
            blinkStart.reset();
        }
        blinking = e < 0.21;
    }

    // 7. Calm: only blinks and eyes toward a pointed spot.
    if (calm) {
        const QPointF target = (d < pointUntil && pointAt) ? *pointAt : QPointF();
        // Moves a share of the remaining distance, at most 8/30 or about 0.27 per step. Returning
        // here leaves the springs, glances, expression and tricks untouched.
        eye += (target - eye) * std::min(8 * delta, 1.0);
        out.gaze = QPointF(0.11 * eye.x(), 0.07 * eye.y());
        return out;
    }

    // 8. Blink squash.
    if (blinking) out.squashY = 1 - 0.015 * (1 - out.lid);

    // 9. Expression target.
    const BotEyes base = restEyes.value_or(BotEyes{});
    BotEyes target = base;
    // Priority runs from a temporary mood, through thinking or busy, to drowsiness. After 90 s
    // without an event the sine test makes the bot sleepy for roughly 17 s out of every 57 s,
    // unless rest eyes were set.
    if (d < moodUntil && moodEyes) {
        target = *moodEyes;
    } else if (thinking || busy) {
        target = {BotEyeKind::dot, BotEyeKind::dot};
    } else if (active && !restEyes && d - lastEvent > 90 && std::sin(t / 9 + phase) > 0.6) {
        target = {BotEyeKind::sleepy, BotEyeKind::sleepy};
    }

    // 10. Expression fade; a change during a fade fades from the older expression.
    if (target != eyes) {
        // If A changes to B and 0.05 s later to C, fromEyes stays A and the fade restarts from A
        // to C.
        if (d - eyesAt >= 0.16) fromEyes = eyes;
        eyes = target;
        eyesAt = d;
    }
    out.eyes = eyes;
    out.fromEyes = fromEyes;
    out.morph = botSmooth((d - eyesAt) / 0.16);
    out.swirl = 5 * t;

    // 11. Gaze target.
    QPointF gazeTarget;
    // An explicit target wins over a pointed spot, then the reading sweep, then random glances.
    // Glances are scheduled only in the last branch, so no glance is drawn while another source
    // leads.
    if (follow) {
        gazeTarget = *follow;
    } else if (d < pointUntil && pointAt) {
        gazeTarget = *pointAt;
    } else if (busy) {
        if (periodic || bakeReading) {
            // The hero period and phase equal those of the reading hop in step 15, so the lift
            // coincides with the leftward half of the sweep.
            const double period = hero ? 0.84 : 1.24;
            gazeTarget = QPointF(0.8 * std::sin(twoPi * t / period + phase), 0.3);
        }
    } else {
        if (active && d >= nextGlance) {
            // Spring coordinates are scaled by 0.11 when written to the pose, so dividing here
            // makes glanceReach a distance in face units.
            const double reach = me.glanceReach / 0.11;
            // Separate variables fix the order of the two draws; as constructor arguments their
            // evaluation order would be unspecified.
            const double x = rng.draw(-reach, reach);
            const double y = rng.draw(-0.5 * reach, 0.4 * reach);
            glance = QPointF(x, y);
            glanceUntil = d + 0.8 + rng.unit();
            nextGlance = d + rng.draw(me.glanceEvery);
            // The lids were computed in step 6, so this blink first shows in the next step.
            if (std::abs(x) > 0.6 * reach) blinkStart = d;  // blinks as it looks far aside
        }
        if (d < glanceUntil) gazeTarget = glance;
    }

    // 12. Springs, critically damped, eye before head.
    eyeV += (170 * (gazeTarget - eye) - 26 * eyeV) * delta;
    eye += eyeV * delta;
    headV += (60 * (gazeTarget - head) - 15.5 * headV) * delta;
    head += headV * delta;

    // 13. Periodic terms.
    QPointF drift;
    // Breathing, bobbing and drift depend only on the date and phase, not on earlier steps, so
    // they can be switched off without disturbing the springs.
    if (periodic) {
        const double b = twoPi * t / 2.4 + phase;
        out.scale = 1 + 0.0075 * (1 + std::sin(0.6 * b));
        if (playful && !busy) out.hop = -0.012 * (1 + std::sin(b));
        drift = QPointF(0.012 * std::sin(twoPi * t / 7.3 + phase), 0.008 * std::sin(1.7 * phase + twoPi * t / 11.9));
    }

    // 14. Head and eyes.
    out.gaze = QPointF(0.11 * eye.x(), 0.07 * eye.y()) + drift;
    out.yaw = 28 * head.x();
    // Gaze y grows downward while looking down is a negative pitch, hence the sign.
    out.pitch = -16 * head.y();
    out.tilt = 4 * head.x();

    // 15. Reading hop.
    if (busy && hero && (periodic || bakeReading)) out.hop = 0.04 * std::min(0.0, std::sin(twoPi * t / 0.84 + phase));

    // 16. Idle tricks.
    if (playful && active && !busy && !trick && d >= quietUntil) {
        static constexpr std::array<BotTrick, 4> bigMoves = {
            BotTrick::backflip, BotTrick::frontflip, BotTrick::spin360, BotTrick::sideSpin};
        static constexpr std::array<BotTrick, 6> smallMoves = {
            BotTrick::hop, BotTrick::tilt, BotTrick::lookAround, BotTrick::peek, BotTrick::stretch, BotTrick::nod};
        if (d >= nextBig) {
            // play() itself schedules the next big move; only the small-move deadline is renewed
            // here.
            play(bigMoves[size_t(randomBelow(4, rng))], false, d);
        } else if (d >= nextTrick) {
            play(smallMoves[size_t(randomBelow(6, rng))], false, d);
            if (rng.unit() < 0.12) {  // a wink
                // The expression was already chosen in step 9, so the wink appears from the next
                // step.
                moodEyes = BotEyes{BotEyeKind::pill, BotEyeKind::shut};
                moodUntil = d + 0.5;
            }
            nextTrick = d + rng.draw(3.5, 7.5);
        }
    }

    // 17. Trick in progress.
    if (trick) {
        const double e = d - trickStart;
        // Checked before applying, so the step that ends a trick returns the plain base pose.
        if (e >= botTrickDuration(*trick)) {
            trick.reset();
        } else {
            applyTrick(*trick, out, e, hero, d);
        }
    }
    return out;
}

double BotMotion::sampleKeys(std::span<const BotKey> keys, double e) {
    if (keys.empty()) return 0;
    // Finds the first segment ending at or after e. For the hop track at 0.15 s, halfway from 0.01
    // to -0.1, the result is -0.045. A single key skips the loop and returns its own value.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const BotKey& a = keys[i];
        const BotKey& b = keys[i + 1];
        // The lower bound on the segment length prevents a division by zero when two keys share a
        // time. Before the first key the smoothing clamps to 0, which holds the first value.
        if (b.time >= e) return a.value + (b.value - a.value) * botSmooth((e - a.time) / std::max(b.time - a.time, 0.0001));
    }
    return keys.back().value;
}

void BotMotion::applyTrick(BotTrick which, BotPose& pose, double elapsed, bool hero, BotDate now) {
    const double e = elapsed;
    for (const BotTrickTrack& track : botTrickTracks(which)) {
        if (track.heroOnly && !hero) continue;
        double value = sampleKeys(track.keys, e);
        if (track.negateForBackflip && which == BotTrick::backflip) value = -value;
        // A damped wobble after landing: the squash drops to 0.84 of its value at touchdown,
        // rebounds to about 1.06 some 0.14 s later and then fades out.
        if (track.landing >= 0 && e > track.landing) {
            const double since = e - track.landing;
            value *= 1 - 0.16 * std::exp(-7 * since) * std::cos(22 * since);
        }
        double& target = field(pose, track.field);
        if (track.multiply) {
            target *= value;
        } else {
            target += value;
        }
    }
    // Runs in the final 0.1 s of the peek; the blinkStart test keeps later steps from restarting
    // the blink.
    if (which == BotTrick::peek && e > 1.45 && !blinkStart) blinkStart = now;
    // A full turn held at the end of a move hands back the pose it started from.
    if (pose.yaw >= 360) pose.yaw -= 360;
    // Tested in both directions because a backflip turns the pitch negative: -363 becomes -3.
    if (std::abs(pose.pitch) >= 360) pose.pitch += pose.pitch > 0 ? -360 : 360;
    if (pose.spin >= 360) pose.spin -= 360;
}

void BotMotion::play(BotTrick which, bool force, BotDate now) {
    // A blink does not occupy the trick slot, so it can run during any trick, even a big move.
    if (which == BotTrick::blink) {
        blinkStart = now;
        return;
    }
    // Only pose() clears a finished trick, so the elapsed time is checked as well; otherwise a
    // stale one would block new requests.
    if (trick && now - trickStart < botTrickDuration(*trick)) {
        if (botTrickIsBig(*trick)) return;  // a big move is never cut short
        if (!force) return;
    }
    const double duration = botTrickDuration(which);
    trick = which;
    trickStart = now;
    // A hop of 0.6 s holds back idle tricks until 1.4 s after its start. Requests through play()
    // ignore this limit.
    quietUntil = now + duration + quietAfterTrick;
    if (botTrickIsBig(which)) {
        lastBig = now;
        // Forced big moves also push back the next idle one, so the two do not crowd together.
        nextBig = now + rng.draw(20, 40);
        moodEyes = BotEyes{BotEyeKind::happy, BotEyeKind::happy};
        moodUntil = now + duration + 0.4;
    }
}

void BotMotion::react(BotEvent event, bool calm, BotDate now) {
    // Restarts the 90 s wait before the bot turns drowsy.
    lastEvent = now;
    if (calm) {
        blinkStart = now;
        return;
    }
    // lastBig starts in the distant past, so unless it was set otherwise the first event already
    // passes the 8 s test.
    const double sinceBig = now - lastBig;
    const auto mood = [this, now](BotEyeKind kind, double seconds) {
        moodEyes = BotEyes{kind, kind};
        moodUntil = now + seconds;
    };
    const auto inBigMove = [this] { return trick && botTrickIsBig(*trick); };
    switch (event) {
    case BotEvent::newMessage:
        // Starting a big move replaces the mood with happy eyes, so the mood is set again after
        // play(), for longer.
        mood(BotEyeKind::sparkle, 1.3);
        // The chance is drawn only when the last big move is over 8 s old, so the number of draws
        // depends on the history.
        play(sinceBig > 8 && rng.unit() < 0.35 ? BotTrick::backflip : BotTrick::hop, true, now);
        if (inBigMove()) mood(BotEyeKind::sparkle, 1.6);
        break;
    case BotEvent::success: {
        mood(BotEyeKind::heart, 1.8);
        BotTrick next = BotTrick::hop;
        if (sinceBig > 8) next = rng.coin() ? BotTrick::spin360 : BotTrick::backflip;
        play(next, true, now);
        if (inBigMove()) mood(BotEyeKind::heart, 2.0);
        break;
    }
    case BotEvent::error:
        mood(BotEyeKind::wide, 1.6);
        // A big move in progress refuses the wiggle, but the wide eyes still show.
        play(BotTrick::wiggle, true, now);
        break;
    case BotEvent::approval:
        mood(BotEyeKind::wide, 0.9);
        play(sinceBig > 8 ? BotTrick::sideSpin : BotTrick::nod, true, now);
        break;
    }
}

void BotMotion::point(QPointF at, BotDate now) {
    pointAt = QPointF(std::clamp(at.x(), -1.0, 1.0), std::clamp(at.y(), -1.0, 1.0));
    pointUntil = now + 1.3;
    quietUntil = now + 1.5;
}

void BotMotion::setEyes(BotEyes newEyes, std::optional<BotDate> newLastEvent) {
    eyes = newEyes;
    fromEyes = newEyes;
    // A change date far in the past makes the fade count as complete, and the next change then
    // fades from these eyes.
    eyesAt = botDistantPast;
    if (newLastEvent) lastEvent = *newLastEvent;
}

bool BotMotion::isActive(BotDate date) const {
    if (trick && date - trickStart < botTrickDuration(*trick)) return true;
    if (date < moodUntil) return true;
    // The extra 0.6 s gives the eyes and head time to return after the look ends. The limits below
    // likewise exceed the 0.21 s blink and the 0.16 s fade slightly, so the final resting frame is
    // still drawn.
    if (date < pointUntil + 0.6) return true;
    if (blinkStart && date - *blinkStart < 0.25) return true;
    return date - eyesAt < 0.2;
}
