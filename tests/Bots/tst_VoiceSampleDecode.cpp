#include "Quorlith/Bots/rows/SystemVoiceSampleAudio.h"
#include "Quorlith/Bots/rows/VoiceSamplePlayer.h"
#include "standin/WaveFile.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QTest>
#include <cmath>

namespace {

// A sample of the form the service's stand-in sends: 16-bit mono PCM at 16 kHz in a RIFF/WAVE
// container. Here 200 ms of a 440 Hz tone at half scale, then 200 ms of silence, so the loudness of
// each 20 ms step is known: a sine's RMS is its peak / sqrt(2), 0.5 / sqrt(2) is about -9 dBFS.
QByteArray toneThenSilence() {
    constexpr int rate = 16000;
    QByteArray pcm;
    for (int i = 0; i < rate * 2 / 5; ++i) {
        const double value = i < rate / 5 ? 0.5 * std::sin(2 * M_PI * 440 * i / rate) : 0.0;
        WaveFile::appendSample(pcm, value);
    }
    return WaveFile::mono16(pcm, rate);
}

// The system's decoder with an output that needs no device: it plays at once and is told how far.
class DecodeOnlyAudio final : public VoiceSampleAudio {
public:
    SystemVoiceSampleAudio system;
    qint64 played = 0;

    void decode(QByteArray bytes, std::function<void(std::optional<DecodedSample>)> done) override {
        system.decode(std::move(bytes), std::move(done));
    }
    bool play(const DecodedSample&, std::function<void()>) override { return true; }
    void stop() override { system.stop(); }
    [[nodiscard]] qint64 playedMs() const override { return played; }
};

struct DecodeResult {
    bool called = false;
    std::optional<DecodedSample> sample;
};

}  // namespace

class TestVoiceSampleDecode : public QObject {
    Q_OBJECT
    TestNet net;
    FixedTokens tokens;

private Q_SLOTS:
    // The system's media framework plays and decodes here.
    void initTestCase() { mediaFrameworkStarts(); }

    void decodesWaveInMemory() {
        SystemVoiceSampleAudio audio;
        DecodeResult result;
        audio.decode(toneThenSilence(), [&result](std::optional<DecodedSample> sample) {
            result.called = true;
            result.sample = std::move(sample);
        });
        QTRY_VERIFY_WITH_TIMEOUT(result.called, QLTest::waitMs);
        QVERIFY2(result.sample, "the system decoder read no audio from an in-memory WAV");
        const DecodedSample& sample = *result.sample;
        QCOMPARE(sample.format.sampleRate, 16000);
        QCOMPARE(sample.format.channelCount, 1);
        // 400 ms of audio, whatever sample width the decoder chose.
        QCOMPARE(sample.pcm.size() / sample.format.bytesPerFrame(), 6400);
        QCOMPARE(sample.envelope.size(), size_t(20));
        for (size_t step = 0; step < 10; ++step) QVERIFY2(std::abs(sample.envelope[step] + 9.03f) < 0.2f, qPrintable(QString::number(step)));
        for (size_t step = 10; step < 20; ++step) QVERIFY(std::isinf(sample.envelope[step]) && sample.envelope[step] < 0);
    }

    void refusesBytesThatAreNoAudio() {
        SystemVoiceSampleAudio audio;
        DecodeResult result;
        audio.decode(QByteArray("{\"error\":\"not audio\"}"), [&result](std::optional<DecodedSample> sample) {
            result.called = true;
            result.sample = std::move(sample);
        });
        QTRY_VERIFY_WITH_TIMEOUT(result.called, QLTest::waitMs);
        QVERIFY(!result.sample);
    }

    // From the service's bytes to the orb's level: fetched, decoded by the system, read while playing.
    void playerLevelFollowsTheDecodedSample() {
        FakeService service;
        const QString path = QStringLiteral("/api/world/ask/voices/ember/sample");
        service.on(QStringLiteral("GET"), path, FakeService::Response{200, toneThenSilence(), "audio/wav"});
        DecodeOnlyAudio audio;
        VoiceSamplePlayer player(net.api(service.base(), &tokens), audio);
        player.toggle(QStringLiteral("ember"), QStringLiteral("Ada"));
        QTRY_COMPARE_WITH_TIMEOUT(player.playing(), std::optional<QString>(QStringLiteral("ember")), QLTest::waitMs);
        QVERIFY(!player.problem());
        audio.played = 50;  // inside the tone: (-9 + 50) / 50
        QVERIFY(std::abs(player.level() - 0.819) < 0.005);
        audio.played = 300;  // the silence
        QCOMPARE(player.level(), 0.0);
        audio.played = 5000;  // past the end
        QCOMPARE(player.level(), 0.0);
        player.stop();
        net.endOpenRequests();
    }
};

QL_TEST(TestVoiceSampleDecode)
#include "tst_VoiceSampleDecode.moc"
