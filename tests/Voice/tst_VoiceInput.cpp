/*
 * Drives the voice input code with synthetic signals whose right answers are known beforehand:
 * ramps for the sample rings, sines for the spectrum, the stereo cues and the meter. The meter
 * cases run through a rig that joins a VoiceMeter to a fake microphone; the two share one state
 * object, so a test can set the channels, the rate or a failure before the start and push blocks
 * in afterwards. Blocks are handed over by a direct call, so their effect can be checked on the
 * next line. The waveform cases pass their own clock values instead of waiting for real time.
 */
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/VoiceCore/Input/DictationWaveform.h"
#include "Quorlith/VoiceCore/Input/SampleRing.h"
#include "Quorlith/VoiceCore/Input/FrequencyAnalyser.h"
#include "Quorlith/VoiceCore/Input/VoiceMeter.h"
#include "tests/Voice/DictationFakes.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <numbers>
#include <numeric>

namespace {

// A positive delay shifts the tone later by that many samples. The first samples then hold the
// earlier part of the wave, not silence, so a delayed channel differs from the other in phase
// alone.
std::vector<float> sine(double frequency, double rate, int count, double amplitude = 1, int delay = 0) {
    std::vector<float> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out[std::size_t(i)] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * (i - delay) / rate));
    return out;
}

// Consecutive whole numbers let every sample tell its own place: ramp(11, 10) is 11 to 20, and
// floats hold such small whole numbers exactly, so blocks can be compared for equality.
std::vector<float> ramp(int from, int count) {
    std::vector<float> out(static_cast<std::size_t>(count));
    std::iota(out.begin(), out.end(), float(from));
    return out;
}

// A meter over the fake microphone, started with `channels` channels.
struct MeterRig {
    // Every capture the factory makes gets this same object, so the test keeps its grip on the
    // microphone whichever capture the meter holds. The lambdas below keep `this`, so a rig must
    // stay where it was built and must not be copied or moved.
    std::shared_ptr<FakeCapture::Shared> mic = std::make_shared<FakeCapture::Shared>();
    int asked = 0;
    bool allowed = true;
    VoiceMeter meter{[this] { return std::make_unique<FakeCapture>(mic); }, [this] {
                         ++asked;
                         return allowed;
                     }};
    explicit MeterRig(int channels = 1) { mic->channels = channels; }
    int answers = 0;
    // Starts the meter and gives its answer (the fake microphone answers at once unless told to wait;
    // no answer reads as engineFailed, and `answers` tells).
    std::optional<VoiceMeter::MeterError> start() {
        // The callback writes to this local by reference, so it may run only while start() is
        // still on the stack. A test that sets answerLater has to call meter.start itself with a
        // variable that lives long enough.
        std::optional<VoiceMeter::MeterError> got = VoiceMeter::MeterError::engineFailed;
        meter.start([this, &got](std::optional<VoiceMeter::MeterError> error) {
            ++answers;
            got = error;
        });
        return got;
    }
    // Interleaved frames straight to the capture's callback.
    void feed(const std::vector<float>& left, const std::vector<float>& right) {
        // The length of `left` sets the number of frames. With two channels `right` must be at
        // least as long, since it is read at the same index; with one channel it is ignored.
        const int channels = mic->channels;
        std::vector<float> frames(left.size() * std::size_t(channels));
        for (std::size_t i = 0; i < left.size(); ++i) {
            // Frame i begins at i * channels: in stereo, frame 3 has its left sample at 6 and its
            // right one at 7.
            frames[i * std::size_t(channels)] = left[i];
            if (channels > 1) frames[i * std::size_t(channels) + 1] = right[i];
        }
        // The count passed is in frames, not floats: 512 stereo frames are 1024 floats.
        mic->block(frames.data(), int(left.size()), channels, mic->rate);
    }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the rows for
// the slot of the same name without the ending. The two names must change together.
class TestVoiceInput final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The cues travel as an object with the keys "level" and "phase"; one without both numbers reads
    // as nothing.
    void directionCuesAsJson() {
        const DirectionCues cues{-3.5, 120.25};
        const QJsonObject json = cues.toJson();
        QCOMPARE(json, (QJsonObject{{"level", -3.5}, {"phase", 120.25}}));
        QCOMPARE(DirectionCues::fromJson(json), std::optional<DirectionCues>(cues));
        QVERIFY(!DirectionCues::fromJson(QJsonObject{{"level", 1}}));
        // Text that looks like a number is not converted, so one wrong type makes the whole object
        // read as nothing.
        QVERIFY(!DirectionCues::fromJson(QJsonObject{{"level", "1"}, {"phase", 2}}));
        // Whole numbers count as numbers, unknown keys are passed over, and -180 is an allowed
        // phase.
        QCOMPARE(DirectionCues::fromJson(QJsonObject{{"level", 0}, {"phase", -180}, {"other", true}}),
                 std::optional<DirectionCues>(DirectionCues{0, -180}));
    }

    // --- Sample rings
    void ringsKeepTheNewestSamples() {
        SampleRing ring(16);
        ring.reset(48000);
        const std::vector<float> ten = ramp(1, 10);
        ring.write(ten.data(), 10);
        QCOMPARE(ring.latest(4).samples, (std::vector<float>{7, 8, 9, 10}));
        // Asking for more than was written gives what there is, without padding.
        QCOMPARE(ring.latest(50).samples.size(), std::size_t(10));
        QCOMPARE(ring.latest(4).rate, 48000.0);
        // Wrapping: ten more go round the end of the buffer.
        const std::vector<float> next = ramp(11, 10);
        // Twenty samples have now gone into 16 places, so 1 to 4 are overwritten and 5 to 20
        // remain. total() goes on counting past the capacity, which makes it usable as a position
        // in the stream.
        ring.write(next.data(), 10);
        QCOMPARE(ring.filled(), 16);
        QCOMPARE(ring.total(), 20LL);
        QCOMPARE(ring.latest(6).samples, (std::vector<float>{15, 16, 17, 18, 19, 20}));
        // The block ending at the newest position is the newest block; the future and the overwritten
        // give none.
        QCOMPARE(*ring.samples(20, 5), ring.latest(5).samples);
        // The first argument is the position just after the block, counted from the first sample
        // written: the three samples ending at 18 are 16, 17 and 18.
        QCOMPARE(*ring.samples(18, 3), (std::vector<float>{16, 17, 18}));
        QVERIFY(!ring.samples(21, 1));
        // The oldest block still whole: it starts at position 4, which is 20 - 16. One step
        // earlier, as in the next check, its first sample is already overwritten, and the ring
        // gives none rather than a part.
        QCOMPARE(*ring.samples(7, 3), (std::vector<float>{5, 6, 7}));
        QVERIFY(!ring.samples(6, 3));
        QVERIFY(!ring.samples(20, 0));
        // More than the capacity at once: only the newest capacity samples stay, the total counts all.
        const std::vector<float> many = ramp(100, 40);
        // The values are 100 to 139, so the last 16 begin at 124, and the total goes from 20 to
        // 60.
        ring.write(many.data(), 40);
        QCOMPARE(ring.filled(), 16);
        QCOMPARE(ring.total(), 60LL);
        QCOMPARE(ring.latest(16).samples, ramp(124, 16));
        // Without an argument the reset empties the ring but keeps the rate set earlier.
        ring.reset();
        QCOMPARE(ring.latest(4).samples.size(), std::size_t(0));
        QCOMPARE(ring.rate(), 48000.0);
    }

    // --- Spectrum
    void aBinCentredSineHasMagnitudeNought21() {
        FrequencyAnalyser analyser(1024);
        const double binWidth = 48000.0 / 1024;
        QCOMPARE(binWidth, 46.875);
        // The tone is 20 * 46.875 = 937.5 Hz, exactly 20 periods in 1024 samples. A tone between
        // two bins would spread over its neighbours, and the limits on bins 20 and 40 would not
        // hold.
        const std::vector<float> block = sine(20 * binWidth, 48000, 1024);
        const std::vector<float> m = analyser.magnitudes(block.data());
        QCOMPARE(m.size(), std::size_t(512));
        QVERIFY(std::abs(m[20] - 0.21f) < 1e-4f);
        QVERIFY(m[40] < 1e-4f);
        const AnalysedBlock analysed = analyser.analyse(block.data(), 48000);
        QCOMPARE(analysed.binWidth, binWidth);
        // The root mean square of a sine of amplitude 1 over whole periods is the root of one
        // half, about 0.7071.
        QVERIFY(std::abs(analysed.level - std::sqrt(0.5)) < 1e-3);
        // -13.6 dB after the first smoothing step halves it: still above -30 dB, so 1.
        QCOMPARE(analysed.spectrum[20], 1.0f);
    }

    void silenceGivesAnEmptySpectrumAndFloorBands() {
        FrequencyAnalyser analyser(1024);
        const std::vector<float> quiet(1024, 0.0f);
        const AnalysedBlock analysed = analyser.analyse(quiet.data(), 48000);
        QCOMPARE(analysed.level, 0.0);
        QVERIFY(std::all_of(analysed.spectrum.begin(), analysed.spectrum.end(), [](float v) { return v == 0; }));
        const StereoFrame frame = StereoBands::analyse(analyser, quiet.data(), quiet.data(), 48000);
        // The powers are in decibels and the logarithm of nought has no finite value, so silence
        // rests on a floor: 10 * log10(1e-24) is -240. The band below sits on twice that, about
        // -236.99.
        QVERIFY(std::abs(frame.power - -240) < 1e-6);
        QVERIFY(std::abs(frame.bandPower[0] - 10 * std::log10(2e-24)) < 1e-6);
        QCOMPARE(frame.cues, (DirectionCues{0, 0}));
        QCOMPARE(frame.features.size(), std::size_t(StereoBands::featureCount));
        // Ratios of nought to nought would give not-a-number, which fails v == 0, so this check
        // also shows that silence yields plain noughts.
        QVERIFY(std::all_of(frame.features.begin(), frame.features.end(), [](double v) { return v == 0; }));
        QVERIFY(std::all_of(frame.coherence.begin(), frame.coherence.end(), [](double v) { return v == 0; }));
    }

    void stereoCues_data() {
        QTest::addColumn<int>("delay");
        QTest::addColumn<double>("rightGain");
        QTest::newRow("identical") << 0 << 1.0;
        // Eight samples at 48000 a second are 18 degrees of the 300 Hz tone and 150 degrees of the
        // 2500 Hz one. All four tones stay below half a turn, beyond which a lag could read as a
        // lead.
        QTest::newRow("right delayed") << 8 << 1.0;
        QTest::newRow("right louder") << 0 << 2.0;
    }
    void stereoCues() {
        QFETCH(int, delay);
        QFETCH(double, rightGain);
        FrequencyAnalyser analyser(1024);
        // A voice-like mix of low and middle tones.
        std::vector<float> left(1024), right(1024);
        for (const double f : {300.0, 450.0, 1500.0, 2500.0}) {
            const std::vector<float> l = sine(f, 48000, 1024, 0.2);
            const std::vector<float> r = sine(f, 48000, 1024, 0.2 * rightGain, delay);
            for (std::size_t i = 0; i < 1024; ++i) {
                left[i] += l[i];
                right[i] += r[i];
            }
        }
        StereoFrame frame = StereoBands::analyse(analyser, left.data(), right.data(), 48000);
        if (delay == 0 && rightGain == 1) {
            QVERIFY(std::abs(frame.cues.level) < 1e-6);
            QVERIFY(std::abs(frame.cues.phase) < 1e-6);
            QVERIFY(std::abs(frame.coherence[1] - 1) < 1e-6);
            // Features 13 and 14 read 1 and 0 for equal channels. Further down, swapping the sides
            // keeps 13 and negates 14.
            QVERIFY(std::abs(frame.features[13] - 1) < 1e-6);
            QVERIFY(std::abs(frame.features[14]) < 1e-6);
        } else if (delay > 0) {
            // A right channel that comes later gives a negative phase. The bound is loose because
            // the same delay is a different angle for each tone.
            QVERIFY(frame.cues.phase < -5);
        } else {
            // The level is right over left in decibels: twice the amplitude is 20 * log10(2),
            // about +6.02.
            QVERIFY(std::abs(frame.cues.level - 20 * std::log10(2.0)) < 0.1);
        }
        // Mirroring swaps the sides; twice gives the frame back.
        const StereoFrame original = frame;
        frame.mirror();
        QCOMPARE(frame.cues.level, -original.cues.level);
        QCOMPARE(frame.features[13], original.features[13]);
        QCOMPARE(frame.features[14], -original.features[14]);
        QCOMPARE(frame.features[0], -original.features[0]);
        frame.mirror();
        // Mirroring only swaps sides and turns signs, so doing it twice loses nothing and the
        // whole frame can be compared.
        QCOMPARE(frame, original);
    }

    // --- Meter
    void aMonoMeterFillsBothRingsAlike() {
        MeterRig rig(1);
        QVERIFY(!rig.meter.analyse());
        QCOMPARE(rig.meter.level(), 0.0);
        QCOMPARE(rig.start(), std::nullopt);
        QVERIFY(rig.meter.isRunning());
        QVERIFY(!rig.meter.isStereo());
        // A second start asks nothing.
        QCOMPARE(rig.start(), std::nullopt);
        QCOMPARE(rig.asked, 1);
        int handled = 0;
        // The handler adds up buffer.count, which makes 1024 after two blocks of 512 frames.
        const QUuid id = rig.meter.addHandler([&handled](const VoiceMeter::Buffer& buffer) { handled += buffer.count; });
        // Ten whole periods in a block, so blocks join without a seam.
        const std::vector<float> tone = sine(937.5, 48000, 512, 0.5);
        rig.feed(tone, tone);
        // The analysis needs 1024 samples: one block of 512 is too few, the second makes it
        // possible.
        QVERIFY(!rig.meter.analyse());
        rig.feed(tone, tone);
        QCOMPARE(handled, 1024);
        QVERIFY(rig.meter.analyse());
        QVERIFY(std::abs(rig.meter.level() - 0.5 / std::sqrt(2.0)) < 1e-3);
        QCOMPARE(rig.meter.left().latest(1024).samples, rig.meter.right().latest(1024).samples);
        // Both rings are full and alike here, yet a mono meter gives no stereo frame, so callers
        // must expect none even while it runs.
        QVERIFY(!rig.meter.stereoFrame());
        rig.meter.removeHandler(id);
        rig.feed(tone, tone);
        QCOMPARE(handled, 1024);
        // Durations that are no positive finite number read nothing.
        for (const double seconds : {-1.0, 0.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
            QVERIFY(rig.meter.samples(seconds).samples.empty());
            QVERIFY(rig.meter.stereoSamples(seconds).left.empty());
        }
        QCOMPARE(rig.meter.samples(0.01).samples.size(), std::size_t(480));
        rig.meter.stop();
        QVERIFY(!rig.meter.isRunning());
        // Stopping ends the readings although three blocks were fed, and stopping once more below
        // changes nothing.
        QVERIFY(!rig.meter.analyse());
        QCOMPARE(rig.meter.level(), 0.0);
        rig.meter.stop();
        QVERIFY(!rig.meter.isRunning());
    }

    void aStereoMeterLinesUpItsChannels() {
        MeterRig rig(2);
        QCOMPARE(rig.start(), std::nullopt);
        QVERIFY(rig.meter.isStereo());
        const std::vector<float> left = sine(440, 48000, 1024, 0.3);
        const std::vector<float> right = sine(440, 48000, 1024, 0.6);
        rig.feed(left, right);
        std::optional<StereoFrame> frame = rig.meter.stereoFrame();
        QVERIFY(frame);
        // 440 Hz falls between two bins, but it spreads alike in both channels, so their ratio
        // still reads about 6.02 dB.
        QVERIFY(std::abs(frame->features[2] - 20 * std::log10(2.0)) < 0.1);
        // The right ring lags the left by a few samples: both reads end at the right ring's end.
        const std::vector<float> extra = ramp(0, 4);
        {
            // The inner braces release the ring's mutex before the meter is asked for samples
            // again.
            const std::lock_guard<std::mutex> guard(rig.meter.left().lock);
            rig.meter.left().write(extra.data(), 4);
        }
        // The left ring has now taken 1028 samples and the right one 1024. Both reads end at 1024
        // and cover 544 to 1023, so the four ramp samples must not show up in the left block; if
        // each ring ended at its own newest sample, the sides would be four samples apart.
        const VoiceMeter::StereoSamples both = rig.meter.stereoSamples(0.01);
        QCOMPARE(both.left.size(), std::size_t(480));
        QCOMPARE(both.left, std::vector<float>(left.end() - 480, left.end()));
        QCOMPARE(both.right, std::vector<float>(right.end() - 480, right.end()));
        QVERIFY(rig.meter.stereoFrame());
        // A negative channel sign mirrors the frame.
        const StereoFrame plain = *rig.meter.stereoFrame();
        rig.meter.setChannelSign(-1);
        QCOMPARE(rig.meter.stereoFrame()->features[2], -plain.features[2]);
    }

    void aMeterThatCannotStart() {
        MeterRig refused;
        refused.allowed = false;
        QCOMPARE(refused.start(), std::optional(VoiceMeter::MeterError::permissionDenied));
        // A refusal comes before the microphone is touched.
        QCOMPARE(refused.mic->starts, 0);
        MeterRig broken;
        broken.mic->opens = false;
        QCOMPARE(broken.start(), std::optional(VoiceMeter::MeterError::engineFailed));
        MeterRig silent;
        // The device opens but reports no rate, which is told apart from a device that does not
        // open.
        silent.mic->rate = 0;
        QCOMPARE(silent.start(), std::optional(VoiceMeter::MeterError::noInput));
        QVERIFY(!silent.meter.isRunning());
        // start() hands back engineFailed when no answer came, so the value alone would not show
        // that the broken meter answered. The count does.
        QCOMPARE(refused.answers + broken.answers + silent.answers, 3);
    }

    // The device answers later: the meter runs from the answer on, and a stop before it drops it.
    void aMeterWaitsForNothing() {
        MeterRig rig;
        rig.mic->answerLater = true;
        int answers = 0;
        rig.meter.start([&answers](std::optional<VoiceMeter::MeterError> error) {
            QVERIFY(!error);
            ++answers;
        });
        QVERIFY(!rig.meter.isRunning());
        rig.mic->answer();
        QCOMPARE(answers, 1);
        QVERIFY(rig.meter.isRunning());
        rig.meter.stop();

        rig.meter.start([&answers](std::optional<VoiceMeter::MeterError>) { ++answers; });
        QCOMPARE(rig.mic->starts, 2);
        // The second start is still waiting when the meter stops. Its answer arrives below, is
        // dropped without a callback, and leaves the count at 1 and the meter stopped.
        rig.meter.stop();
        rig.mic->answer();
        QCOMPARE(answers, 1);
        QVERIFY(!rig.meter.isRunning());
    }

    // --- Waveform
    void theEnvelope_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("last");  // not a number: no update yet
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // With no earlier update there is no elapsed time to measure, yet the level already rises,
        // so the first update counts as a step of some length.
        QTest::newRow("first rise") << 0.0 << std::nan("") << 100.0 << 1.0 << 0.2341;
        QTest::newRow("fall over 0.1 s") << 1.0 << 100.0 << 100.1 << 0.0 << 0.7316;
        QTest::newRow("a long gap counts as 0.1 s") << 1.0 << 100.0 << 105.0 << 0.0 << 0.7316;
        // Time running backwards counts as no time, so the value stays. The clock is still taken
        // over: `last` becomes 97, and later updates are measured from there.
        QTest::newRow("a clock going back") << 1.0 << 100.0 << 97.0 << 0.0 << 1.0;
    }
    void theEnvelope() {
        QFETCH(double, start);
        QFETCH(double, last);
        QFETCH(double, now);
        QFETCH(double, x);
        QFETCH(double, expected);
        LevelEnvelope envelope;
        envelope.value = start;
        if (!std::isnan(last)) envelope.last = last;
        QVERIFY(std::abs(envelope.update(x, now) - expected) < 1e-4);
        QCOMPARE(*envelope.last, now);
    }

    void barsStandRightAligned_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("shown");
        QTest::newRow("200 wide, 30 samples") << 200.0 << 30 << 30;
        // Bars are 3 wide and 6 apart: 17 of them take 16 * 6 + 3 = 99 points, while 18 would take
        // 105. In the row above, 30 bars take 177 and all fit.
        QTest::newRow("100 wide") << 100.0 << 30 << 17;
        QTest::newRow("fewer samples than fit") << 200.0 << 5 << 5;
    }
    void barsStandRightAligned() {
        QFETCH(double, width);
        QFETCH(int, samples);
        QFETCH(int, shown);
        QList<double> levels;
        // Even places are silent and odd ones full. The newest of 30 samples is number 29, a full
        // bar, and the newest of 5 is number 4, a silent one, so the rows cover both heights.
        for (int i = 0; i < samples; ++i) levels.append(i % 2 ? 1.0 : 0.0);
        const QList<QRectF> bars = DictationWaveform::barRects(levels, 30, width, 28);
        QCOMPARE(bars.size(), shown);
        // The newest bar touches the right edge, so with few samples the empty space is on the
        // left.
        QCOMPARE(bars.last().right(), width);
        QCOMPARE(bars.last().width(), 3.0);
        if (shown > 1) QCOMPARE(bars[1].x() - bars[0].x(), 6.0);
        // Silence stands 3 high, a full level the whole height.
        QCOMPARE(bars.last().height(), levels.last() == 1.0 ? 28.0 : 3.0);
    }

    void pushesComeAtMostEverySixHundredthsOfASecond() {
        WaveHistory history;
        QVERIFY(history.push(0.5, 10.0, 3));
        // Refused, as only 0.03 s have passed, and the value is not kept for later. The next push
        // is measured from the last accepted one, 10.0, not from this attempt.
        QVERIFY(!history.push(0.6, 10.03, 3));
        QVERIFY(history.push(0.7, 10.06, 3));
        QVERIFY(history.push(0.8, 10.2, 3));
        QVERIFY(history.push(0.9, 10.3, 3));
        // Four pushes were accepted and the limit is 3, so the oldest, 0.5, is gone.
        QCOMPARE(history.samples, (QList<double>{0.7, 0.8, 0.9}));
    }

    void reducedMotionDrawsOneLevelBar() {
        AppWorld world;
        world.kit().desktop().setReduceMotionOverride(true);
        double level = 1;
        DictationWaveform wave(world.kit(), [&level] { return level; }, Qt::red, 30);
        wave.resize(200, DictationWaveform::height);
        wave.step(1.0);
        wave.step(1.1);
        // Under reduced motion the steps record nothing, even at full level.
        QVERIFY(wave.history().samples.isEmpty());
        QImage image(200, 28, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DictationWaveform::paint(painter, QSizeF(200, 28), wave.history(), 0.5, 30, true, Qt::red, false);
        painter.end();
        // The accent fills half the track, in the middle 4 points.
        QCOMPARE(image.pixelColor(50, 14), QColor(Qt::red));
        // At level 0.5 the fill ends at 100 of 200 points, so x = 50 lies inside it and x = 150
        // beyond it. Row 14 is within the 4 points in the middle, row 5 is above them.
        QVERIFY(image.pixelColor(150, 14) != QColor(Qt::red));
        QCOMPARE(image.pixelColor(50, 5).alpha(), 0);
        world.kit().desktop().setReduceMotionOverride(false);
        wave.step(1.2);
        QCOMPARE(wave.history().samples.size(), 1);
    }
};

// Q_OBJECT stands in a .cpp file, so the moc output has to be included here, after the class;
// without it the class has no meta-object and the program does not link.
QL_TEST(TestVoiceInput)
#include "tst_VoiceInput.moc"
