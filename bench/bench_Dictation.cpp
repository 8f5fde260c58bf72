// Figures of dictation and the voice package's analysis: the recogniser's packaged recording fed at
// real-time pace (model load, resident growth, first partial after the first word, end of speech to the
// final text, real-time factor on one core), a mono analysis and a stereo frame of 1024 samples, and
// one frame of the waveform and of the thinking orb. Build with -DQL_BUILD_BENCH=ON and run
// build/.../bench/bench_Dictation (a release build gives the figures that count).

#include "Quorlith/Platform/SpeechRecognizer.h"
#include "Quorlith/VoiceCore/Input/DictationWaveform.h"
#include "Quorlith/VoiceCore/Input/FrequencyAnalyser.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingFrames.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingOrb.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

namespace {

// The resident set of this process in kB.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The packaged recording at 48 kHz float (a plain repeat of each sample: the recogniser's box filter
// takes it back to 16 kHz), with `silence` seconds after it.
std::vector<float> recording(double silence) {
    QFile file(QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> out;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const qint16 v = qint16(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
        for (int k = 0; k < 3; ++k) out.push_back(float(v) / 32768.0f);
    }
    out.resize(out.size() + std::size_t(silence * 48000), 0.0f);
    return out;
}

}  // namespace

class BenchDictation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recognitionAtRealTimePace() {
        std::unique_ptr<PocketSphinxRecognizer> recognizer = PocketSphinxRecognizer::make();
        if (!recognizer) QSKIP("the speech model is not installed");
        const std::vector<float> audio = recording(1.5);
        if (audio.empty()) QSKIP("the recording is not installed");
        const long before = residentKb();
        QElapsedTimer load;
        load.start();
        QVERIFY(recognizer->loadNow());
        const double loadSeconds = load.nsecsElapsed() / 1e9;
        const long after = residentKb();

        // Real-time pace: a block of 1024 frames every 21.3 ms, as the microphone gives them.
        std::mutex lock;
        double firstPartial = -1;
        double finalAt = -1;
        QString finalText;
        QElapsedTimer clock;
        std::shared_ptr<SpeechTask> task = recognizer->startTask([&](SpeechResult result) {
            const std::lock_guard<std::mutex> guard(lock);
            const double now = clock.nsecsElapsed() / 1e9;
            if (!result.finished && firstPartial < 0) firstPartial = now;
            if (result.finished) {
                finalAt = now;
                finalText = result.text;
            }
        });
        clock.start();
        const double speechEnds = (double(audio.size()) / 48000.0) - 1.5;
        for (std::size_t at = 0; at + 1024 <= audio.size(); at += 1024) {
            task->append(audio.data() + at, 1024, 1, 48000);
            const qint64 due = qint64((at + 1024) * 1e9 / 48000);
            while (clock.nsecsElapsed() < due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::lock_guard<std::mutex> guard(lock);
            if (finalAt >= 0) break;
        }
        task->endAudio();
        QTRY_VERIFY_WITH_TIMEOUT([&] { const std::lock_guard<std::mutex> guard(lock); return finalAt >= 0; }(), 10000);
        qInfo().noquote() << QStringLiteral("model load %1 s, resident growth %2 MB; first partial at %3 s; "
                                            "final \"%4\" %5 s after the speech ends")
                                 .arg(loadSeconds, 0, 'f', 2)
                                 .arg(double(after - before) / 1024, 0, 'f', 0)
                                 .arg(firstPartial, 0, 'f', 2)
                                 .arg(finalText)
                                 .arg(finalAt - speechEnds, 0, 'f', 2);

        // The real-time factor: the same audio as fast as the worker takes it.
        std::atomic<bool> done{false};
        QElapsedTimer fast;
        std::shared_ptr<SpeechTask> quick = recognizer->startTask([&](SpeechResult result) {
            if (result.finished) done = true;
        });
        fast.start();
        for (std::size_t at = 0; at + 1024 <= audio.size(); at += 1024) quick->append(audio.data() + at, 1024, 1, 48000);
        quick->endAudio();
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
        qInfo().noquote() << QStringLiteral("real-time factor %1 (one worker thread)")
                                 .arg(fast.nsecsElapsed() / 1e9 / (double(audio.size()) / 48000), 0, 'f', 3);
    }

    void monoAnalysis() {
        FrequencyAnalyser analyser(1024);
        std::vector<float> block(1024);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = float(0.3 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));
        QBENCHMARK {
            const AnalysedBlock result = analyser.analyse(block.data(), 48000);
            QVERIFY(!result.spectrum.empty());
        }
    }

    void stereoFrame() {
        FrequencyAnalyser analyser(1024);
        std::vector<float> left(1024), right(1024);
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = float(0.3 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));
            right[i] = float(0.2 * std::sin(2 * std::numbers::pi * 440 * (double(i) - 5) / 48000));
        }
        QBENCHMARK {
            const StereoFrame frame = StereoBands::analyse(analyser, left.data(), right.data(), 48000);
            QVERIFY(frame.features.size() == 25);
        }
    }

    void waveformFrame() {
        WaveHistory history;
        for (int i = 0; i < 30; ++i) history.push(0.5 + 0.4 * std::sin(i), i * 0.06, 30);
        QImage image(400, 56, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        QBENCHMARK {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            DictationWaveform::paint(painter, QSizeF(200, 28), history, 0.6, 30, false, Qt::blue, false);
        }
    }

    void thinkingOrbFrame_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("solving") << int(OrbState::solving);
        QTest::newRow("searching") << int(OrbState::searching);
        QTest::newRow("listening") << int(OrbState::listening);
        QTest::newRow("connecting") << int(OrbState::connecting);
        QTest::newRow("composing") << int(OrbState::composing);
    }
    void thinkingOrbFrame() {
        QFETCH(int, state);
        // The large set at 96 points, built and painted.
        QImage image(192, 192, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        double t = 100;
        QBENCHMARK {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            ThinkingOrb::paint(painter, QRectF(0, 0, 96, 96), OrbState(state), false, t);
            t += 1.0 / 30;
        }
    }
};

QL_TEST(BenchDictation)
#include "bench_Dictation.moc"
