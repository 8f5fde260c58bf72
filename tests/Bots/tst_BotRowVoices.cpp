/*
 * Checks how a voice sample is listed, fetched, decoded, played and measured, without a sound card
 * or a real server. FakeService answers the player's requests, and FakeAudio takes the place of
 * decoder and output, so a test decides when playback advances or ends. Answers arrive through the
 * event loop, which is why their results are polled with the QTRY macros while the effects of a
 * press are read at once. The listing decoder and the envelope calculation are called directly on
 * literal input.
 */
#include "Quorlith/Bots/rows/VoiceSampleAudio.h"
#include "Quorlith/Bots/rows/VoiceSamplePlayer.h"
#include "Quorlith/Bots/rows/VoicesView.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QSet>
#include <QTest>
#include <cmath>

namespace {

// Decodes bytes that start with "pcm" into a sample whose envelope is the rest, one byte per step
// (the byte's value less 100 in dBFS); plays when told it has an output.
class FakeAudio final : public VoiceSampleAudio {
public:
    bool hasOutput = true;
    // Playback position in milliseconds, moved by hand; it decides which envelope step level()
    // reads.
    qint64 played = 0;
    int plays = 0;
    // Holds the player's end callback from a successful play() until stop() clears it. Calling it
    // acts as the sample reaching its end, and an empty one after a start shows that the player
    // stopped the sample itself.
    std::function<void()> ended;

    // Calls done before returning, so no wait for decoding is needed once the body has arrived.
    // The byte 75 gives -25 dBFS; the cast through uchar keeps bytes from 128 up positive where
    // char is signed.
    void decode(QByteArray bytes, std::function<void(std::optional<DecodedSample>)> done) override {
        if (!bytes.startsWith("pcm")) return done(std::nullopt);
        DecodedSample sample;
        for (char c : bytes.mid(3)) sample.envelope.push_back(float(int(uchar(c)) - 100));
        done(std::move(sample));
    }
    bool play(const DecodedSample&, std::function<void()> end) override {
        if (!hasOutput) return false;
        ++plays;
        ended = std::move(end);
        return true;
    }
    void stop() override { ended = nullptr; }
    [[nodiscard]] qint64 playedMs() const override { return played; }
};

}  // namespace

class TestBotRowVoices : public QObject {
    Q_OBJECT
    TestNet net;
    FixedTokens tokens;
    std::unique_ptr<FakeService> service;
    // Outlives each player, which holds a reference to it: init() assigns a fresh value to the
    // same object, and cleanup() destroys the player first.
    FakeAudio audio;
    std::unique_ptr<VoiceSamplePlayer> player;

    static QString emberPath() { return QStringLiteral("/api/world/ask/voices/ember/sample"); }

private Q_SLOTS:
    void init() {
        service = std::make_unique<FakeService>();
        audio = FakeAudio();
        player = std::make_unique<VoiceSamplePlayer>(net.api(service->base(), &tokens), audio);
    }
    // Open requests end while player and service still exist; then the player goes before the
    // service it talks to.
    void cleanup() {
        net.endOpenRequests();
        player.reset();
        service.reset();
    }

    // Bad parts are dropped one by one instead of failing the list: the entry without a name, the
    // bare 7 and the entry whose isDefault is a string all go, which leaves ember. A textOnly
    // whose name is a number reads as absent. An empty object gives an empty view, while an array
    // at the root throws.
    void decodesVoicesLeniently() {
        const auto view = VoicesView::fromJson(Json::parse(
            "{\"voices\":[{\"id\":\"ember\",\"name\":\"Ember\",\"character\":\"warm\"},{\"id\":\"x\"},7,"
            "{\"id\":\"y\",\"name\":\"Y\",\"isDefault\":\"yes\"}],\"textOnly\":{\"name\":3},\"defaultId\":\"ember\"}"));
        QCOMPARE(view.voices.size(), 1);
        QCOMPARE(view.voices[0].character, std::optional<QString>(QStringLiteral("warm")));
        QCOMPARE(view.defaultId, std::optional<QString>(QStringLiteral("ember")));
        QVERIFY(!view.textOnly && !view.sample);
        QCOMPARE(VoicesView::fromJson(QJsonObject()), VoicesView());
        QVERIFY_THROWS_EXCEPTION(DecodingError, VoicesView::fromJson(Json::parse("[]")));
    }

    // A voice is a set member and a hash key by all its fields: an absent field is not an empty one.
    void voicesHashOverEveryField() {
        const VoicesView::Voice ember{QStringLiteral("ember"), QStringLiteral("Ember"), std::nullopt, std::nullopt, QStringLiteral("warm"), std::nullopt};
        VoicesView::Voice described = ember;
        described.description = QString();
        VoicesView::Voice flagged = ember;
        flagged.isDefault = false;
        VoicesView::Voice linked = ember;
        linked.sampleUrl = QStringLiteral("/s");
        const QSet<VoicesView::Voice> voices{ember, VoicesView::Voice(ember), described, flagged, linked};
        QCOMPARE(voices.size(), 4);
        QCOMPARE(qHash(ember), qHash(VoicesView::Voice(ember)));
        // Unequal values may share a hash in general; this pins that each of these three fields
        // enters it.
        QVERIFY(qHash(ember) != qHash(described) && qHash(ember) != qHash(flagged) && qHash(ember) != qHash(linked));
    }

    void samplePaths_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("space") << "ember" << "Ada Lee" << "/api/world/ask/voices/ember/sample?name=Ada%20Lee";
        // An unescaped & would begin a second parameter, and = and + have meanings of their own in
        // a query, so they go out as %26, %3D and %2B.
        QTest::newRow("query marks") << "ember" << "Sales & Ops=A+B" << "/api/world/ask/voices/ember/sample?name=Sales%20%26%20Ops%3DA%2BB";
        QTest::newRow("odd id") << "a/b" << "N" << "/api/world/ask/voices/a%2Fb/sample?name=N";
    }
    void samplePaths() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QTEST(VoiceSamplePlayer::samplePath(id, name), "path");
    }

    void playsAndReadsTheLevel() {
        // Steps of -100 dBFS (silent), -25 dBFS (half) and +10 (capped to 1).
        service->on(QStringLiteral("GET"), emberPath(), FakeService::Response{200, QByteArray("pcm") + char(0) + char(75) + char(110), "audio/wav"});
        QCOMPARE(player->level(), 0.0);
        player->toggle(QStringLiteral("ember"), QStringLiteral("Ada Lee"));
        QCOMPARE(player->loading(), std::optional<QString>(QStringLiteral("ember")));
        QCOMPARE(player->level(), 0.0);
        QTRY_COMPARE(player->playing(), std::optional<QString>(QStringLiteral("ember")));
        QVERIFY(!player->loading());
        QCOMPARE(service->requests().last().path, QStringLiteral("/api/world/ask/voices/ember/sample?name=Ada%20Lee"));
        QCOMPARE(player->level(), 0.0);
        // Steps last 20 ms, so 25 ms lies in the second one: byte 75, -25 dBFS, level 0.5.
        audio.played = 25;
        QCOMPARE(player->level(), 0.5);
        // 45 ms lies in the third step: byte 110, +10 dBFS, capped.
        audio.played = 45;
        QCOMPARE(player->level(), 1.0);
        audio.ended();  // played to its end
        QVERIFY(!player->playing());
        QCOMPARE(player->level(), 0.0);
        QVERIFY(!player->problem());
    }

    // A press for the voice that is loading drops it. The body is held back until after that
    // second press and then sent as a complete, decodable sample, which must change nothing.
    void aSecondPressWhileLoadingCancels() {
        auto held = service->stream(QStringLiteral("GET"), emberPath(), 200, "audio/wav");
        player->toggle(QStringLiteral("ember"), QStringLiteral("Ada"));
        QTRY_VERIFY(held->opened());
        player->toggle(QStringLiteral("ember"), QStringLiteral("Ada"));
        QVERIFY(!player->loading() && !player->playing());
        held->push("pcm\x40");
        held->finish();
        // Gives the late body time to arrive; checked right after finish(), the test would pass
        // even if the cancelled answer were still used.
        QVERIFY(requestBarrier(net.network, *service));
        QCoreApplication::processEvents();
        QVERIFY(!player->loading() && !player->playing() && !player->problem());
        QCOMPARE(audio.plays, 0);
    }

    // Three places where a start can fail: the status, the decoding and the output. The body
    // <html> lacks the pcm prefix, so decode() answers nullopt; the last row decodes to -36 dBFS
    // and then play() returns false.
    void failuresSayTheSameWords_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("output");
        QTest::newRow("not found") << 404 << QByteArray("{}") << true;
        QTest::newRow("not audio") << 200 << QByteArray("<html>") << true;
        QTest::newRow("no output device") << 200 << QByteArray("pcm\x40") << false;
    }
    void failuresSayTheSameWords() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, output);
        audio.hasOutput = output;
        service->on(QStringLiteral("GET"), emberPath(), FakeService::Response{status, body, "audio/wav"});
        player->toggle(QStringLiteral("ember"), QStringLiteral("Ada"));
        QTRY_COMPARE(player->problem(), std::optional<QString>(VoiceSamplePlayer::failedText));
        QVERIFY(!player->loading() && !player->playing());
        // The next start clears the words.
        service->on(QStringLiteral("GET"), QStringLiteral("/api/world/ask/voices/other/sample"),
                    FakeService::Response{200, "pcm\x40", "audio/wav"});
        audio.hasOutput = true;
        player->toggle(QStringLiteral("other"), QStringLiteral("Ada"));
        // Checked without a wait: the words go at the press, not when the new sample arrives.
        QVERIFY(!player->problem());
        QTRY_COMPARE(player->playing(), std::optional<QString>(QStringLiteral("other")));
    }

    // The fake doesn't end by itself and the test doesn't call ended, so playing can clear here
    // through the limit in toggle()'s third argument alone.
    void aLimitCutsTheSample() {
        service->on(QStringLiteral("GET"), emberPath(), FakeService::Response{200, "pcm\x40", "audio/wav"});
        player->toggle(QStringLiteral("ember"), QStringLiteral("Ada"), 0.05);
        QTRY_VERIFY(player->playing());
        QTRY_VERIFY(!player->playing());
        QVERIFY(!audio.ended);  // stopped, not ended
    }

    // Every sample kind the system's decoder may hand over, read at its own scale, and only the first
    // channel of each frame measured: 20 ms of silence, then 20 ms of a square wave at half of full
    // scale (-6 dBFS), while a second channel, where there is one, stays at full scale.
    void envelopeOfTones_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QByteArray>("silence");
        QTest::addColumn<QByteArray>("low");
        QTest::addColumn<QByteArray>("high");
        QTest::addColumn<QByteArray>("loud");  // the second channel's sample
        auto bytes = [](auto value) { return QByteArray(reinterpret_cast<const char*>(&value), sizeof value); };
        using Kind = PcmFormat::SampleKind;
        QTest::newRow("int16 mono") << int(Kind::int16) << 1 << bytes(qint16(0)) << bytes(qint16(-16384))
                                    << bytes(qint16(16384)) << QByteArray();
        // If the channels were mixed, the 32767 on the second one would lift the silent step far
        // above silence.
        QTest::newRow("int16 stereo") << int(Kind::int16) << 2 << bytes(qint16(0)) << bytes(qint16(-16384))
                                      << bytes(qint16(16384)) << bytes(qint16(32767));
        // 128 is the midpoint, with 64 and 192 about half of full scale to each side. 128 / 127 -
        // 1 is about 0.0079, near -42 dBFS, hence the bound of -40 for this kind in place of minus
        // infinity.
        QTest::newRow("uint8") << int(Kind::uint8) << 1 << bytes(quint8(128)) << bytes(quint8(64))
                                                << bytes(quint8(192)) << QByteArray();
        QTest::newRow("int32 stereo") << int(Kind::int32) << 2 << bytes(qint32(0)) << bytes(qint32(-(1 << 30)))
                                      << bytes(qint32(1 << 30)) << bytes(qint32(0x7fffffff));
        QTest::newRow("float") << int(Kind::float32) << 1 << bytes(0.0f) << bytes(-0.5f) << bytes(0.5f) << QByteArray();
    }
    void envelopeOfTones() {
        QFETCH(int, kind);
        QFETCH(int, channels);
        QFETCH(QByteArray, silence);
        QFETCH(QByteArray, low);
        QFETCH(QByteArray, high);
        QFETCH(QByteArray, loud);
        // At 1000 frames a second one frame is one millisecond, so 20 frames fill one envelope
        // step.
        const PcmFormat format{1000, channels, PcmFormat::SampleKind(kind)};
        QCOMPARE(format.bytesPerFrame(), silence.size() * channels);
        QByteArray pcm;
        for (int i = 0; i < 20; ++i) pcm.append(silence).append(loud);
        for (int i = 0; i < 20; ++i) pcm.append(i % 2 ? high : low).append(loud);
        const auto envelope = DecodedSample::envelopeOf(pcm, format);
        QCOMPARE(envelope.size(), size_t(2));
        // Qt's scale for unsigned bytes (divided by 127, less 1) puts 128, their silence, a hair above 0.
        if (PcmFormat::SampleKind(kind) == PcmFormat::SampleKind::uint8) QVERIFY(envelope[0] < -40);
        else QVERIFY(std::isinf(envelope[0]) && envelope[0] < 0);
        // 20 * log10(0.5) is -6.02. The tolerance leaves room for uint8, whose -0.496 and 0.512
        // average about 0.504 in size, or -5.95 dBFS.
        QVERIFY2(qAbs(envelope[1] - (-6.02f)) < 0.1f, qPrintable(QString::number(envelope[1])));
    }

    // Both calls pass 64 bytes, so the empty result comes from the format and not from a lack of
    // data: one has no known sample kind, the other a rate of 0, from which no step length
    // follows.
    void envelopeOfNoFormatIsEmpty() {
        QVERIFY(DecodedSample::envelopeOf(QByteArray(64, '\x10'), PcmFormat{16000, 1, PcmFormat::SampleKind::unknown}).empty());
        QVERIFY(DecodedSample::envelopeOf(QByteArray(64, '\x10'), PcmFormat{0, 1, PcmFormat::SampleKind::int16}).empty());
    }
};

QL_TEST(TestBotRowVoices)
#include "tst_BotRowVoices.moc"
