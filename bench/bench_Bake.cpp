#include "Quorlith/BotFace/BotBake.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTest>

#include <algorithm>

namespace {

BotBakeFlags playfulHero() {
    BotBakeFlags flags;
    flags.playful = true;
    flags.hero = true;
    return flags;
}

}  // namespace

// The longest loop a face bakes: 192 s of a playful bot at 60 samples a second (11,521 samples), the
// motion steps, the frames and the keyframe reduction, as one worker thread runs it.
class BenchBake : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longestLoop() {
        const BotBakeFlags flags = playfulHero();
        QCOMPARE(botLoopSteps(flags) + 1, 11521);
        QBENCHMARK {
            const BotBake bake = bakeLoop(QStringLiteral("bench-bot"), flags, BotShapeKind::cat, true, true);
            QVERIFY(bake.duration > 191);
        }
    }

    void longestLoopFigures() {
        // Wall time per bake over several seeds, on a worker thread of the pool, plus the size of
        // what the reduction keeps and the largest distance of a kept track from its frames.
        const BotBakeFlags flags = playfulHero();
        std::vector<double> millis;
        size_t keys = 0;
        size_t tracks = 0;
        for (int i = 0; i < 8; ++i) {
            QElapsedTimer clock;
            clock.start();
            QFuture<BotBake> future =
                bakeLoopAsync(QStringLiteral("bench-%1").arg(i), flags, BotShapeKind::cat, true, true);
            while (!future.isFinished()) QThread::usleep(200);
            millis.push_back(double(clock.nsecsElapsed()) / 1e6);
            for (const BotRoleTrack& entry : future.result().tracks) {
                keys += size_t(entry.track.count());
                ++tracks;
            }
        }
        std::sort(millis.begin(), millis.end());
        qInfo("loop bake, 192 s at 60/s (11,521 samples) on a worker thread: median %.1f ms, worst %.1f ms",
            millis[millis.size() / 2], millis.back());
        qInfo("keyframe reduction: %.1f keys per track on average (of 11,521 frames)", double(keys) / double(tracks));

        // Reduction error against the frames, measured on one bake's frames.
        BotMotion motion(u"bench-0", 0);
        motion.periodic = false;
        motion.bakeReading = true;
        motion.quietFrom = 188.5;
        std::vector<double> frames;
        const int count = 11521;
        for (int i = 0; i < count; ++i) {
            const BotLayerFrame frame = frameValues(motion.pose(i / 60.0, false, false, true, false, true),
                BotFaceMetrics::of(BotShapeKind::cat));
            frames.insert(frames.end(), frame.v.begin(), frame.v.end());
        }
        const BotBake bake = makeBake(frames, count, true, true, 60);
        double worst = 0;
        for (const BotRoleTrack& entry : bake.tracks) {
            const auto channels = entry.role.channels();
            for (int i = 0; i < count; ++i) {
                const std::vector<double> sample = sampleTrack(entry.track, double(i) / (count - 1));
                for (size_t c = 0; c < channels.size(); ++c) {
                    worst = std::max(worst, std::abs(sample[c] - frames[size_t(i) * botFrameChannels + size_t(channels[c])]));
                }
            }
        }
        qInfo("largest reduction error: %.6f (tolerance %.4f, constant spread %.4f)", worst, botKeyframeTolerance,
            botConstantSpread);
    }
};

QL_TEST(BenchBake)
#include "bench_Bake.moc"
