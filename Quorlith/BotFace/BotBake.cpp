#include "Quorlith/BotFace/BotBake.h"

#include <QHashFunctions>
#include <QPromise>
#include <QThreadPool>
#include <sys/mman.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <utility>

namespace {

constexpr double degrees = std::numbers::pi / 180;
constexpr BotDate bakeStart = 0;           // the reference date: a bake never depends on when it is made
constexpr double quietTail = 3.5;          // a loop is quiet for its last seconds so it ends at rest
constexpr double onceLimit = 8;            // a one-off samples at most this long
constexpr double settleAfter = 0.25;       // a one-off never stops before this
constexpr int stillRunNeeded = 8;          // still samples in a row that end a one-off
constexpr double stillDelta = 0.0003;
constexpr std::array<int, 7> stillChannels = {0, 1, 4, 5, 6, 7, 11};

constexpr std::array<int, 2> hopRotChannels = {0, 1};
constexpr std::array<int, 2> squashChannels = {2, 3};
constexpr std::array<int, 2> turnChannels = {4, 5};
constexpr std::array<int, 4> eyesChannels = {6, 7, 8, 9};
constexpr std::array<int, 2> eyeChannels = {10, 11};
constexpr std::array<int, 4> mouthChannels = {12, 13, 14, 9};
constexpr std::array<int, 4> glassesChannels = {6, 7, 14, 9};
// Glyph roles: opacity then scale; index i = k for the left eye and k + 9 for the right.
constexpr auto glyphChannels = [] {
    std::array<std::array<int, 2>, 2 * botEyeKindCount> table{};
    for (int i = 0; i < 2 * botEyeKindCount; ++i) table[size_t(i)] = {botChannelLeftOpacity + i, botChannelLeftScale + i};
    return table;
}();

long long nearest(double x) { return std::llround(x); }  // halves away from zero

bool bigTrick(const BotMotion& motion) { return motion.trick && botTrickIsBig(*motion.trick); }

// The samples of a loop (megabytes) are taken straight from the system and handed back to it when
// the bake ends. From the heap they would stay behind in the arena of each pool thread that baked.
template <typename T>
struct SystemPages {
    using value_type = T;
    SystemPages() = default;
    template <typename U>
    SystemPages(const SystemPages<U>&) {}  // NOLINT: allocators convert implicitly
    T* allocate(size_t count) {
        void* pages = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(pages);
    }
    void deallocate(T* pages, size_t count) { munmap(pages, count * sizeof(T)); }
    template <typename U>
    friend bool operator==(const SystemPages&, const SystemPages<U>&) { return true; }
};

template <typename Allocator>
void appendFrame(std::vector<double, Allocator>& frames, const BotLayerFrame& frame) {
    frames.insert(frames.end(), frame.v.begin(), frame.v.end());
}

// The eyes rule of one side: the current kind shows, fading in from half size over the previous one.
void applyEyes(BotLayerFrame& frame, BotEyeKind current, BotEyeKind previous, double morph, int opacityBase,
    int scaleBase) {
    const int c = int(current);
    const int f = int(previous);
    if (morph >= 1 || current == previous) {
        frame.v[size_t(opacityBase + c)] = 1;
        frame.v[size_t(scaleBase + c)] = 1;
        return;
    }
    frame.v[size_t(opacityBase + f)] = 1 - morph;
    frame.v[size_t(scaleBase + f)] = 1 - 0.5 * morph;
    frame.v[size_t(opacityBase + c)] = morph;
    frame.v[size_t(scaleBase + c)] = 0.5 + 0.5 * morph;
}

// A one-off bake: a fresh motion from the previous situation's eyes, quiet from its first sample,
// followed until it is still again.
OnceBake bakeOneOff(const QString& seed, const BotBakeFlags& flags, const BotBakeFlags& eyesFrom, BotShapeKind shape,
    bool wearsMouth, bool wearsGlasses, std::optional<double> sinceBig, const BotBakeAction* action, quint64 variant) {
    if (variant == 0) variant = systemRandomBelow(std::numeric_limits<quint64>::max()) + 1;
    BotMotion motion(seed, bakeStart, variant);
    motion.periodic = false;
    motion.bakeReading = true;
    motion.restEyes = flags.restEyes;
    motion.setEyes(botStartEyes(eyesFrom));
    warmUp(motion, bakeStart, flags);
    motion.quietFrom = bakeStart;
    if (sinceBig) motion.lastBig = bakeStart - *sinceBig;
    if (action && *action) (*action)(motion, bakeStart);

    OnceBake result;
    result.startedBig = bigTrick(motion);

    const bool busyCycle = flags.busy && !flags.calm;
    long long perPeriod = 0;
    double rate = (flags.busy || flags.playful) ? 60 : 30;
    if (busyCycle) {
        const double period = botBusyPeriod(flags);
        perPeriod = nearest(60 * period);
        rate = double(perPeriod) / period;
    }
    const BotFaceMetrics metrics = BotFaceMetrics::of(shape);
    std::vector<double> frames;
    frames.reserve(size_t(std::ceil(onceLimit * rate) + 2) * botFrameChannels);
    int count = 0;
    int stillRun = 0;
    for (long long i = 0;; ++i) {
        const double t = double(i) / rate;
        const BotDate date = bakeStart + t;
        const BotPose pose = motion.pose(date, flags.busy, flags.thinking, flags.playful, flags.calm, flags.hero);
        appendFrame(frames, frameValues(pose, metrics));
        ++count;
        const bool active = motion.isActive(date);
        if (i > 0) {
            const double* now = frames.data() + size_t(count - 1) * botFrameChannels;
            const double* before = now - botFrameChannels;
            const bool still = std::all_of(stillChannels.begin(), stillChannels.end(),
                [&](int ch) { return std::abs(now[ch] - before[ch]) < stillDelta; });
            stillRun = (!still || active || t < settleAfter) ? 0 : stillRun + 1;
        }
        if (t >= onceLimit) break;
        if (t >= settleAfter && !active) {
            if (busyCycle ? (i > 0 && i % perPeriod == 0) : stillRun >= stillRunNeeded) break;
        }
    }
    result.bake = makeBake(frames, count, wearsMouth, wearsGlasses, rate);
    return result;
}

}  // namespace

quint64 botBakeFlagsHash(const BotBakeFlags& flags) {
    quint64 h = quint64(flags.busy) | quint64(flags.thinking) << 1 | quint64(flags.playful) << 2 |
                quint64(flags.calm) << 3 | quint64(flags.hero) << 4;
    if (flags.restEyes) {
        h |= quint64(1 + int(flags.restEyes->left) * botEyeKindCount + int(flags.restEyes->right)) << 5;
    }
    return h;
}

std::span<const int> BotRole::channels() const {
    switch (part) {
    case Part::hopRot: return hopRotChannels;
    case Part::squash: return squashChannels;
    case Part::turn: return turnChannels;
    case Part::eyes: return eyesChannels;
    case Part::eyeL:
    case Part::eyeR: return eyeChannels;
    case Part::mouth: return mouthChannels;
    case Part::glasses: return glassesChannels;
    case Part::kind: return glyphChannels[size_t(int(eye) + (left ? 0 : botEyeKindCount))];
    }
    return {};
}

std::vector<double> BotRole::values(std::span<const double> frame) const {
    std::vector<double> out;
    for (int ch : channels()) out.push_back(frame[size_t(ch)]);
    return out;
}

int BotRole::opacityIndex() const {
    switch (part) {
    case Part::eyes:
    case Part::mouth:
    case Part::glasses: return 3;
    case Part::kind: return 0;
    default: return -1;
    }
}

size_t qHash(const BotRole& role, size_t seed) noexcept {
    const bool glyph = role.part == BotRole::Part::kind;
    return qHashMulti(seed, int(role.part), glyph && role.left, glyph ? int(role.eye) : 0);
}

QString toString(const BotRole& role) {
    switch (role.part) {
    case BotRole::Part::hopRot: return QStringLiteral("hopRot");
    case BotRole::Part::squash: return QStringLiteral("squash");
    case BotRole::Part::turn: return QStringLiteral("turn");
    case BotRole::Part::eyes: return QStringLiteral("eyes");
    case BotRole::Part::eyeL: return QStringLiteral("eyeL");
    case BotRole::Part::eyeR: return QStringLiteral("eyeR");
    case BotRole::Part::mouth: return QStringLiteral("mouth");
    case BotRole::Part::glasses: return QStringLiteral("glasses");
    case BotRole::Part::kind:
        return QStringLiteral("kind(%1, %2)").arg(role.left ? QStringLiteral("left") : QStringLiteral("right"), toString(role.eye));
    }
    return {};
}

std::vector<double> sampleTrack(const BotTrack& track, double t) {
    const int n = track.count();
    if (n == 0) return {};
    int i = 0;
    while (i < n && track.times[size_t(i)] < t) ++i;
    if (i == n) {
        const auto last = track.at(n - 1);
        return {last.begin(), last.end()};
    }
    const auto b = track.at(i);
    if (i == 0) return {b.begin(), b.end()};
    const auto a = track.at(i - 1);
    const double t0 = track.times[size_t(i - 1)];
    const double t1 = track.times[size_t(i)];
    const double u = t1 > t0 ? (t - t0) / (t1 - t0) : 0;
    std::vector<double> out(std::min(a.size(), b.size()));
    for (size_t k = 0; k < out.size(); ++k) out[k] = a[k] + (b[k] - a[k]) * u;
    return out;
}

double botHandOverTime(double duration) { return duration >= 0.12 ? std::min(0.12 / duration, 0.5) : 0.5; }

BotTrack botHandOverTrack(const BotTrack& track, double h) {
    BotTrack source = track;
    if (source.count() == 1) {  // one value list: the same list at 0 and at 1
        source.times = {0.0, 1.0};
        source.values.insert(source.values.end(), track.values.begin(), track.values.end());
    }
    BotTrack out;
    out.width = source.width;
    const auto first = source.at(0);
    const std::vector<double> atH = sampleTrack(source, h);
    out.times = {0.0, h};
    out.values.assign(first.begin(), first.end());
    out.values.insert(out.values.end(), atH.begin(), atH.end());
    for (int i = 0; i < source.count(); ++i) {
        if (source.times[size_t(i)] <= h) continue;
        out.times.push_back(source.times[size_t(i)]);
        const auto list = source.at(i);
        out.values.insert(out.values.end(), list.begin(), list.end());
    }
    return out;
}

std::vector<BotEyeKind> BotEyeKindSet::list() const {
    std::vector<BotEyeKind> out;
    for (BotEyeKind k : allBotEyeKinds()) {
        if (contains(k)) out.push_back(k);
    }
    return out;
}

const BotTrack* BotBake::track(const BotRole& role) const {
    for (const BotRoleTrack& entry : tracks) {
        if (entry.role == role) return &entry.track;
    }
    return nullptr;
}

BotFaceMetrics BotFaceMetrics::of(BotShapeKind shape) {
    switch (shape) {
    case BotShapeKind::circle:
    case BotShapeKind::rounded:
    case BotShapeKind::squircle:
    case BotShapeKind::hexagon:
    case BotShapeKind::octagon:
    case BotShapeKind::blob: return {1.0, 0.14, 0};
    case BotShapeKind::shield: return {0.95, 0.13, -0.03};
    case BotShapeKind::diamond: return {0.86, 0.11, 0.02};
    case BotShapeKind::clover: return {0.88, 0.12, 0};
    case BotShapeKind::cloud: return {0.95, 0.14, 0.03};
    case BotShapeKind::gem: return {0.86, 0.11, 0.02};
    case BotShapeKind::pill: return {0.95, 0.14, 0};
    case BotShapeKind::flower: return {0.88, 0.12, 0};
    case BotShapeKind::star: return {0.82, 0.1, 0.05};
    case BotShapeKind::drop: return {0.9, 0.12, 0.07};
    case BotShapeKind::ghost: return {1.0, 0.14, -0.04};
    case BotShapeKind::bean: return {0.95, 0.14, 0};
    case BotShapeKind::crest: return {0.95, 0.13, -0.03};
    case BotShapeKind::droid: return {0.9, 0.13, 0.06};
    case BotShapeKind::cat: return {0.92, 0.14, 0.08};
    }
    return {};
}

BotLayerFrame frameValues(const BotPose& pose, const BotFaceMetrics& metrics) {
    const double yaw = pose.yaw * degrees;
    const double pitch = pose.pitch * degrees;
    const double u = std::cos(yaw) * std::cos(pitch);
    const double gx = pose.gaze.x();
    const double gy = pose.gaze.y();
    const double lift = metrics.eyeLift;
    BotLayerFrame frame;
    auto& v = frame.v;
    v[0] = pose.hop;
    v[1] = (pose.tilt + pose.spin) * degrees;
    v[2] = pose.scale * (2 - pose.squashY);
    v[3] = pose.scale * pose.squashY;
    v[4] = std::max(std::abs(std::cos(yaw)), 0.08);
    v[5] = std::max(std::abs(std::cos(pitch)), 0.08);
    v[6] = gx + 0.16 * std::sin(yaw);
    v[7] = lift + gy - 0.1 * std::sin(pitch);
    v[8] = (1 - std::min(0.8 * (std::abs(gx) + std::abs(gy)), 0.12)) * metrics.eyeScale;
    v[9] = u > 0.05 ? 1 : 0;
    v[10] = (std::max(std::abs(u), 0.55) - 1) * metrics.eyeSpread * 0.5;
    v[11] = pose.lid;
    v[12] = 0.8 * gx + 0.16 * std::sin(yaw);
    v[13] = 0.8 * gy + lift + 0.17 - 0.1 * std::sin(pitch);
    v[14] = std::max(std::abs(u), 0.25);
    for (int ch = botChannelLeftScale; ch < botFrameChannels; ++ch) v[size_t(ch)] = 1;
    applyEyes(frame, pose.eyes.left, pose.fromEyes.left, pose.morph, botChannelLeftOpacity, botChannelLeftScale);
    applyEyes(frame, pose.eyes.right, pose.fromEyes.right, pose.morph, botChannelRightOpacity, botChannelRightScale);
    return frame;
}

BotPose botRestPose(BotEyes eyes) {
    BotPose pose;
    pose.eyes = eyes;
    pose.fromEyes = eyes;
    return pose;
}

BotEyes botStartEyes(const BotBakeFlags& flags) {
    if (flags.busy || flags.thinking || flags.calm) {
        const BotEyeKind kind = flags.calm ? BotEyeKind::pill : BotEyeKind::dot;
        return {kind, kind};
    }
    return flags.restEyes.value_or(BotEyes{});
}

double botBusyPeriod(const BotBakeFlags& flags) { return flags.hero ? 0.84 : 1.24; }

double botLoopLength(const BotBakeFlags& flags) {
    if (flags.busy && !flags.calm) {
        const double period = botBusyPeriod(flags);
        return double(nearest(30 / period)) * period;
    }
    return 192;
}

double botLoopRate(const BotBakeFlags& flags) { return (flags.busy || flags.playful) ? 60 : 30; }

int botLoopSteps(const BotBakeFlags& flags) { return int(nearest(botLoopRate(flags) * botLoopLength(flags))); }

void warmUp(BotMotion& motion, BotDate start, const BotBakeFlags& flags) {
    if (!flags.busy || flags.calm) return;
    const BotDate quietFrom = motion.quietFrom;
    motion.quietFrom = botDistantPast;
    for (double t = -4; t < -0.0001; t += 1.0 / 60) {
        (void)motion.pose(start + t, flags.busy, flags.thinking, flags.playful, false, flags.hero);
    }
    motion.quietFrom = quietFrom;
}

BotBake bakeLoop(const QString& seed, const BotBakeFlags& flags, BotShapeKind shape, bool wearsMouth,
    bool wearsGlasses) {
    const double length = botLoopLength(flags);
    BotMotion motion(seed, bakeStart, 0);
    // Breathing, bob and drift reach the layers as the rig's own ambient loops, not through the bake.
    motion.periodic = false;
    motion.bakeReading = true;
    motion.restEyes = flags.restEyes;
    motion.setEyes(botStartEyes(flags), bakeStart);
    warmUp(motion, bakeStart, flags);
    motion.quietFrom = bakeStart + length - quietTail;

    const int steps = botLoopSteps(flags);
    const double step = length / steps;
    const BotFaceMetrics metrics = BotFaceMetrics::of(shape);
    std::vector<double, SystemPages<double>> frames;
    frames.reserve(size_t(steps + 1) * botFrameChannels);
    std::vector<double> bigs;
    bool wasBig = false;
    for (int i = 0; i <= steps; ++i) {
        const double t = i * step;
        const BotPose pose = motion.pose(bakeStart + t, flags.busy, flags.thinking, flags.playful, flags.calm, flags.hero);
        appendFrame(frames, frameValues(pose, metrics));
        const bool isBig = bigTrick(motion);
        if (isBig && !wasBig) bigs.push_back(t);
        wasBig = isBig;
    }
    BotBake bake = makeBake(frames, steps + 1, wearsMouth, wearsGlasses, steps / length);
    bake.bigs = std::move(bigs);
    return bake;
}

QFuture<BotBake> bakeLoopAsync(const QString& seed, const BotBakeFlags& flags, BotShapeKind shape, bool wearsMouth,
    bool wearsGlasses) {
    auto promise = std::make_shared<QPromise<BotBake>>();
    QFuture<BotBake> future = promise->future();
    promise->start();
    // Values only: the task must not reach back into a view that may be gone when it ends.
    QThreadPool::globalInstance()->start(
        [promise, seed, flags, shape, wearsMouth, wearsGlasses] {
            promise->addResult(bakeLoop(seed, flags, shape, wearsMouth, wearsGlasses));
            promise->finish();
        },
        1);
    return future;
}

OnceBake bakeTransition(const QString& seed, const BotBakeFlags& flags, const BotBakeFlags& from, BotShapeKind shape,
    bool wearsMouth, bool wearsGlasses, std::optional<double> sinceBig, quint64 variant) {
    return bakeOneOff(seed, flags, from, shape, wearsMouth, wearsGlasses, sinceBig, nullptr, variant);
}

OnceBake bakeOnce(const QString& seed, const BotBakeFlags& flags, BotShapeKind shape, bool wearsMouth,
    bool wearsGlasses, std::optional<double> sinceBig, const BotBakeAction& action, quint64 variant) {
    return bakeOneOff(seed, flags, flags, shape, wearsMouth, wearsGlasses, sinceBig, &action, variant);
}

BotBake makeBake(std::span<const double> frames, int count, bool wearsMouth, bool wearsGlasses, double rate) {
    BotBake bake;
    bake.duration = double(std::max(count - 1, 1)) / rate;
    if (count <= 0) return bake;
    const auto frame = [&](int i) { return frameAt(i, frames); };

    for (BotEyeKind k : allBotEyeKinds()) {
        for (int i = 0; i < count; ++i) {
            const auto f = frame(i);
            if (f[size_t(botChannelLeftOpacity + int(k))] > 0.001 || f[size_t(botChannelRightOpacity + int(k))] > 0.001) {
                bake.kinds.insert(k);
                break;
            }
        }
    }

    std::vector<BotRole> roles = {BotRole::Part::hopRot, BotRole::Part::squash, BotRole::Part::turn,
        BotRole::Part::eyes, BotRole::Part::eyeL, BotRole::Part::eyeR};
    if (wearsMouth) roles.emplace_back(BotRole::Part::mouth);
    if (wearsGlasses) roles.emplace_back(BotRole::Part::glasses);
    for (BotEyeKind k : bake.kinds.list()) {
        roles.push_back(BotRole::glyph(true, k));
        roles.push_back(BotRole::glyph(false, k));
    }

    for (const BotRole& role : roles) {
        const std::span<const int> channels = role.channels();
        const std::vector<int> keys = keyframeIndices(frames, count, channels, botKeyframeTolerance);
        BotTrack track;
        track.width = int(channels.size());
        for (int index : keys) {
            track.times.push_back(count < 2 ? 0.0 : double(index) / double(count - 1));
            const auto f = frame(index);
            for (int ch : channels) track.values.push_back(f[size_t(ch)]);
        }
        // A role that never moves more than the spread costs one key.
        bool constant = true;
        for (int c = 0; c < track.width && constant; ++c) {
            double lo = std::numeric_limits<double>::infinity();
            double hi = -lo;
            for (int k = 0; k < track.count(); ++k) {
                const double value = track.values[size_t(k * track.width + c)];
                lo = std::min(lo, value);
                hi = std::max(hi, value);
            }
            constant = hi - lo < botConstantSpread;
        }
        if (constant) {
            track.values.resize(size_t(track.width));
            track.times = {0.0};
        }
        if (track.count() == 1) track.times = {0.0};
        bake.tracks.push_back({role, std::move(track)});
    }

    BotLayerFrame first;
    BotLayerFrame last;
    std::copy_n(frame(0).begin(), botFrameChannels, first.v.begin());
    std::copy_n(frame(count - 1).begin(), botFrameChannels, last.v.begin());
    bake.first = first;
    bake.last = last;
    return bake;
}

std::vector<int> keyframeIndices(std::span<const double> frames, int count, std::span<const int> channels,
    double tolerance) {
    std::vector<int> kept;
    if (count <= 2) {
        for (int i = 0; i < count; ++i) kept.push_back(i);
        return kept;
    }
    const auto value = [&](int frame, int ch) { return frames[size_t(frame) * botFrameChannels + size_t(ch)]; };
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const size_t width = channels.size();
    std::vector<double> lo(width, -infinity);
    std::vector<double> hi(width, infinity);
    std::vector<double> nextLo(width);
    std::vector<double> nextHi(width);
    kept.push_back(0);
    int anchor = 0;
    int i = 1;
    while (i < count) {
        bool closed = false;
        const double span = double(i - anchor);
        for (size_t c = 0; c < width; ++c) {
            const int ch = channels[c];
            const double base = value(anchor, ch);
            const double v = value(i, ch);
            nextLo[c] = std::max(lo[c], (v - tolerance - base) / span);
            nextHi[c] = std::min(hi[c], (v + tolerance - base) / span);
            if (nextLo[c] > nextHi[c]) {
                closed = true;
                break;
            }
        }
        if (closed) {
            // The door closed at i: the previous frame becomes a key and the new anchor.
            kept.push_back(i - 1);
            anchor = i - 1;
            std::fill(lo.begin(), lo.end(), -infinity);
            std::fill(hi.begin(), hi.end(), infinity);
            continue;
        }
        lo.swap(nextLo);
        hi.swap(nextHi);
        ++i;
    }
    if (kept.back() != count - 1) kept.push_back(count - 1);
    return kept;
}

QString bakeKey(const QString& seed, const BotBakeFlags& flags, BotShapeKind shape, bool wearsMouth,
    bool wearsGlasses) {
    const auto text = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return seed + u'|' + QString::number(botBakeFlagsHash(flags)) + u'|' + toString(shape) + u'|' + text(wearsMouth) +
           u'|' + text(wearsGlasses);
}
