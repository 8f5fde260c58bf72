#include "Quorlith/Platform/SpeechRecognizer.h"
#include "Quorlith/Voice/Dictation.h"
#include "Quorlith/VoiceCore/Input/AudioInput.h"
#include "tests/Voice/DictationFakes.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// A dictation over the scripted recogniser and the fake microphone, with a clock the test moves.
struct Rig {
    ScriptedRecognizer recognizer;
    std::shared_ptr<FakeCapture::Shared> mic = std::make_shared<FakeCapture::Shared>();
    QDateTime clock = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    int speechAsked = 0;
    int microphoneAsked = 0;
    bool speechAllowed = true;
    QStringList words;
    std::unique_ptr<Dictation> dictation;

    explicit Rig(bool withRecognizer = true) { dictation = make(withRecognizer); }

    std::unique_ptr<Dictation> make(bool withRecognizer = true) {
        Dictation::Parts parts;
        parts.recognizer = withRecognizer ? &recognizer : nullptr;
        auto mic = this->mic;
        parts.input = std::make_unique<AudioInput>([mic] { return std::make_unique<FakeCapture>(mic); });
        parts.speechAllowed = [this] {
            ++speechAsked;
            return speechAllowed;
        };
        parts.microphoneAllowed = [this] {
            ++microphoneAsked;
            return true;
        };
        parts.now = [this] { return clock; };
        return std::make_unique<Dictation>(std::move(parts));
    }

    void toggle(const QString& prefix = QString()) {
        dictation->toggle(prefix, [this](QString text) { words.append(text); });
    }
    // Results cross to the GUI thread queued, as from the recogniser's thread.
    static void settle() { QCoreApplication::processEvents(); }
};

// A microphone that reads a recording of raw 32-bit float samples from a file, a block of 1024 frames
// every few milliseconds on a thread of its own, then silence, as a real input device would. No file:
// silence only.
class RecordingCapture final : public MediaKit::AudioCapture {
public:
    explicit RecordingCapture(QString path) : path_(std::move(path)) {}
    ~RecordingCapture() override { stop(); }
    void start(int, int frames, Block block, std::function<void(bool)> opened) override {
        stop();
        QByteArray bytes;
        if (!path_.isEmpty()) {
            QFile file(path_);
            if (!file.open(QIODevice::ReadOnly)) return opened(false);
            bytes = file.readAll();
        }
        samples_.resize(std::size_t(bytes.size()) / sizeof(float));
        if (!samples_.empty()) memcpy(samples_.data(), bytes.constData(), samples_.size() * sizeof(float));
        quit_ = false;
        // At the pace of a microphone: faster, a recogniser still loading its model (seconds under the
        // sanitizers on a loaded machine) would find its queue full and lose the recording's end.
        thread_ = std::thread([this, frames, block] {
            std::vector<float> silence(std::size_t(frames), 0.0f);
            const auto blockTime = std::chrono::microseconds(qint64(frames) * 1000000 / 48000);
            auto due = std::chrono::steady_clock::now();
            for (std::size_t at = 0; !quit_; at += std::size_t(frames)) {
                const float* data = at + std::size_t(frames) <= samples_.size() ? samples_.data() + at : silence.data();
                block(data, frames, 1, 48000);
                due += blockTime;
                std::this_thread::sleep_until(due);
            }
        });
        opened(true);
    }
    void stop() override {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
    }
    [[nodiscard]] bool isRunning() const override { return thread_.joinable(); }
    [[nodiscard]] int channels() const override { return 1; }
    [[nodiscard]] double rate() const override { return 48000; }
    void setInputsChanged(std::function<void()>) override {}

private:
    QString path_;
    std::vector<float> samples_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

}  // namespace

class TestDictation final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFieldsTextLeadsTheWords_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty field") << QString() << QStringList{"I", "I am", "I am here.", "I am here. Next"};
        QTest::newRow("a word in the field") << QStringLiteral("Hi") << QStringList{"Hi I", "Hi I am", "Hi I am here.", "Hi I am here. Next"};
    }
    void theFieldsTextLeadsTheWords() {
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.toggle(field);
        QVERIFY(rig.dictation->listening());
        rig.recognizer.hear(QStringLiteral("I"));
        rig.recognizer.hear(QStringLiteral("I am"));
        rig.recognizer.hear(QStringLiteral("I am here."), true);
        Rig::settle();
        // The final ends the task: the next one starts at once and the old one is let go.
        QCOMPARE(rig.recognizer.tasks.size(), std::size_t(2));
        QVERIFY(rig.recognizer.tasks[0]->cancelled);
        QVERIFY(rig.recognizer.tasks[0]->ended);
        rig.recognizer.hear(QStringLiteral("Next"));
        Rig::settle();
        QCOMPARE(rig.words, expected);
        QVERIFY(!rig.dictation->problem());
    }

    void resultsOfAReplacedTaskOrAfterStopChangeNothing() {
        Rig rig;
        rig.toggle();
        rig.recognizer.hear(QStringLiteral("one"), true);
        Rig::settle();
        QCOMPARE(rig.dictation->generation(), 2);
        // The first task speaks again, late: its number is no longer the current one.
        rig.recognizer.say(0, {QStringLiteral("stale words"), false, false});
        rig.recognizer.say(0, {QString(), true, true});
        Rig::settle();
        QCOMPARE(rig.words, QStringList{"one"});
        QCOMPARE(rig.dictation->generation(), 2);
        rig.dictation->stop();
        rig.recognizer.hear(QStringLiteral("after stop"));
        Rig::settle();
        QCOMPARE(rig.words, QStringList{"one"});
        QVERIFY(!rig.dictation->listening());
    }

    void threeQuickFailuresWithNoWordsStopDictation() {
        Rig rig;
        rig.toggle();
        for (int i = 0; i < 2; ++i) {
            rig.recognizer.fail();
            Rig::settle();
            QVERIFY(rig.dictation->listening());
            // The next task starts at once, even after a failure.
            QCOMPARE(rig.recognizer.tasks.size(), std::size_t(i + 2));
            rig.clock = rig.clock.addMSecs(500);
        }
        rig.recognizer.fail();
        Rig::settle();
        QVERIFY(!rig.dictation->listening());
        QCOMPARE(rig.dictation->problem(), std::optional<QString>(Dictation::voiceStoppedWorking));
        QVERIFY(rig.recognizer.tasks.back()->cancelled);
    }

    // An utterance that ends in an empty final (a cough, a door) is no failure, however many come; the
    // next task takes the microphone's very next block.
    void emptyFinalsAreNoFailures() {
        Rig rig;
        rig.toggle();
        for (int i = 0; i < 5; ++i) {
            rig.recognizer.hear(QString(), true);
            Rig::settle();
            QVERIFY(rig.dictation->listening());
            QCOMPARE(rig.recognizer.tasks.size(), std::size_t(i + 2));
            QVERIFY(rig.recognizer.tasks.at(std::size_t(i))->ended);
            FakeCapture::feed(*rig.mic, 0.01f);
            QCOMPARE(rig.recognizer.tasks.back()->blocks, 1);
        }
        QVERIFY(!rig.dictation->problem());
        // One failure among them is still only one.
        rig.recognizer.fail();
        Rig::settle();
        rig.recognizer.hear(QString(), true);
        Rig::settle();
        rig.recognizer.fail();
        Rig::settle();
        QVERIFY(rig.dictation->listening());
        rig.recognizer.hear(QStringLiteral("still here"));
        Rig::settle();
        QCOMPARE(rig.words.last(), QStringLiteral("still here"));
    }

    void failuresFarApartOrAfterWordsNeverStopIt() {
        Rig rig;
        rig.toggle();
        for (int i = 0; i < 4; ++i) {
            const std::size_t before = rig.recognizer.tasks.size();
            rig.recognizer.fail();
            Rig::settle();
            QCOMPARE(rig.recognizer.tasks.size(), before + 1);
            rig.clock = rig.clock.addMSecs(1100);
        }
        QVERIFY(rig.dictation->listening());
        // Words heard, then an error: the words are kept and the next task starts at once.
        rig.recognizer.hear(QStringLiteral("hello"));
        rig.recognizer.fail();
        Rig::settle();
        QCOMPARE(rig.recognizer.tasks.size(), std::size_t(6));
        rig.recognizer.hear(QStringLiteral("again"));
        Rig::settle();
        QCOMPARE(rig.words.last(), QStringLiteral("hello again"));
        QVERIFY(!rig.dictation->problem());
    }

    void refusedPermissionLeavesTheMicrophoneAlone() {
        Rig rig;
        rig.speechAllowed = false;
        rig.toggle();
        QCOMPARE(rig.speechAsked, 1);
        QCOMPARE(rig.microphoneAsked, 0);
        QCOMPARE(rig.mic->starts, 0);
        QVERIFY(rig.recognizer.tasks.empty());
        QVERIFY(!rig.dictation->listening());
        QCOMPARE(rig.dictation->problem(), std::optional<QString>(Dictation::turnOnInSettings));
        // Toggling while listening stops at once and asks nothing.
        rig.speechAllowed = true;
        rig.toggle();
        QVERIFY(rig.dictation->listening());
        QVERIFY(!rig.dictation->problem());
        rig.toggle();
        QVERIFY(!rig.dictation->listening());
        QCOMPARE(rig.speechAsked, 2);
    }

    void aMicrophoneThatDoesNotOpen() {
        Rig rig;
        rig.mic->opens = false;
        rig.toggle();
        QVERIFY(!rig.dictation->listening());
        QCOMPARE(rig.dictation->problem(), std::optional<QString>(Dictation::microphoneDidNotStart));
        // The plain dictation has no microphone at all.
        Dictation plain;
        plain.toggle(QString(), [](QString) {});
        QCOMPARE(plain.problem(), std::optional<QString>(Dictation::microphoneDidNotStart));
    }

    // The microphone opens without holding the window: dictation listens from the device's answer on,
    // a toggle while it opens stops it, and a late answer after a stop starts nothing.
    void theMicrophoneAnswersLater() {
        Rig rig;
        rig.mic->answerLater = true;
        rig.toggle();
        QCOMPARE(rig.mic->starts, 1);
        QVERIFY(!rig.dictation->listening());
        QVERIFY(rig.recognizer.tasks.empty());
        rig.mic->answer();
        QVERIFY(rig.dictation->listening());
        QCOMPARE(rig.recognizer.tasks.size(), std::size_t(1));
        rig.dictation->stop();

        rig.toggle();
        rig.toggle();  // a second tap while it opens
        QCOMPARE(rig.mic->starts, 2);
        QVERIFY(!rig.mic->pendingAnswer);  // the capture was stopped, its answer dropped
        QVERIFY(!rig.dictation->listening());
        QVERIFY(!rig.dictation->problem());

        rig.mic->opens = false;
        rig.toggle();
        rig.mic->answer();
        QVERIFY(!rig.dictation->listening());
        QCOMPARE(rig.dictation->problem(), std::optional<QString>(Dictation::microphoneDidNotStart));
    }

    // What the microphone needs is started on a worker, once: a "Talk" meanwhile is answered when it is
    // done, the window never waits for it, and a stop meanwhile leaves the microphone closed.
    void theMediaStartRunsOnAWorker() {
        struct Start {
            QSemaphore gate;
            std::atomic<int> runs = 0;
            std::atomic<bool> onGuiThread = false;
        };
        auto start = std::make_shared<Start>();
        Rig rig;
        auto mic = rig.mic;
        Dictation::Parts parts;
        parts.recognizer = &rig.recognizer;
        AudioInput::Source source;
        source.make = [mic] { return std::make_unique<FakeCapture>(mic); };
        source.prepare = [start](std::function<void()> done) {
            start->onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            ++start->runs;
            start->gate.acquire();
            done();
        };
        parts.input = std::make_unique<AudioInput>(std::move(source));
        AudioInput* input = parts.input.get();
        rig.dictation = std::make_unique<Dictation>(std::move(parts));

        // The composer's first show starts it; a second call starts nothing more.
        rig.dictation->prepare();
        rig.dictation->prepare();
        QTRY_COMPARE(start->runs.load(), 1);
        QVERIFY(!start->onGuiThread);
        QVERIFY(!input->prepared());
        // "Talk" before it is done: nothing opens yet, and the toggle returned at once.
        rig.toggle();
        QCOMPARE(rig.mic->starts, 0);
        QVERIFY(!rig.dictation->listening());
        start->gate.release();
        QTRY_VERIFY(rig.dictation->listening());
        QCOMPARE(rig.mic->starts, 1);
        QCOMPARE(start->runs.load(), 1);
        rig.dictation->stop();

        // A stop while the start runs: once it is done, the microphone stays closed.
        Rig other;
        auto late = std::make_shared<Start>();
        Dictation::Parts otherParts;
        AudioInput::Source lateSource;
        auto otherMic = other.mic;
        lateSource.make = [otherMic] { return std::make_unique<FakeCapture>(otherMic); };
        lateSource.prepare = [late](std::function<void()> done) {
            ++late->runs;
            late->gate.acquire();
            done();
        };
        otherParts.input = std::make_unique<AudioInput>(std::move(lateSource));
        AudioInput* otherInput = otherParts.input.get();
        other.dictation = std::make_unique<Dictation>(std::move(otherParts));
        other.toggle();
        QTRY_COMPARE(late->runs.load(), 1);
        other.dictation->stop();
        QSignalSpy prepared(otherInput, &AudioInput::preparedChanged);
        late->gate.release();
        QVERIFY(prepared.wait(QLTest::waitMs));
        QCOMPARE(other.mic->starts, 0);
        QVERIFY(!other.dictation->listening());
    }

    // While the recogniser's model loads the dictation says so; the recogniser's word that it stands
    // (from its own thread) ends that. A model that stands already never shows it.
    void theModelLoadingShows() {
        Rig rig;
        rig.recognizer.loaded = false;
        QSignalSpy changed(rig.dictation.get(), &Dictation::changed);
        rig.toggle();
        QVERIFY(rig.dictation->listening());
        QVERIFY(rig.dictation->modelLoading());
        changed.clear();
        std::thread loader([&rig] { rig.recognizer.finishLoading(); });
        loader.join();
        QTRY_VERIFY(!rig.dictation->modelLoading());
        QVERIFY(!changed.isEmpty());
        QVERIFY(rig.dictation->listening());
        rig.dictation->stop();
        rig.toggle();
        QVERIFY(rig.dictation->listening());
        QVERIFY(!rig.dictation->modelLoading());
    }

    void theLevelFollowsTheMicrophone() {
        // Without a recogniser the microphone still runs and the level moves; no words come.
        Rig rig(false);
        rig.toggle();
        QVERIFY(rig.dictation->listening());
        FakeCapture::feed(*rig.mic, 0.01f);
        QCOMPARE(rig.dictation->level(), AudioInput::level(std::vector<float>(1024, 0.01f).data(), 1024, 1).value());
        QVERIFY(rig.dictation->level() > 0.3f);
        // A block with no frames leaves the level as it was.
        rig.mic->block(nullptr, 0, 1, 48000);
        QVERIFY(rig.dictation->level() > 0.3f);
        rig.dictation->stop();
        QCOMPARE(rig.dictation->level(), 0.0f);
        QCOMPARE(rig.dictation->box().raw, 0.0f);
        QVERIFY(rig.words.isEmpty());
    }

    void theLevelScale_data() {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<double>("level");
        QTest::newRow("silence") << "silence" << 0.0;
        QTest::newRow("full-scale sine") << "sine" << 1.0;
        QTest::newRow("rms 0.01, -40 dB") << "0.01" << 15.0 / 43.0;
        QTest::newRow("rms 0.1, -20 dB") << "0.1" << 35.0 / 43.0;
    }
    void theLevelScale() {
        QFETCH(QString, signal);
        QFETCH(double, level);
        std::vector<float> block(1024);
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (signal == "sine") block[i] = float(std::sin(2 * M_PI * 1000 * double(i) / 48000));
            else if (signal != "silence") block[i] = signal.toFloat();
        }
        QVERIFY(std::abs(AudioInput::level(block.data(), 1024, 1).value() - level) < 1e-3);
        // Only the first channel is measured.
        std::vector<float> stereo(2048, 1.0f);
        for (std::size_t i = 0; i < 1024; ++i) stereo[2 * i] = block[i];
        QVERIFY(std::abs(AudioInput::level(stereo.data(), 1024, 2).value() - level) < 1e-3);
        QVERIFY(!AudioInput::level(block.data(), 0, 1));
    }

    void aPluggedInMicrophoneRestartsRecognition() {
        Rig rig;
        rig.toggle();
        rig.recognizer.hear(QStringLiteral("before"));
        Rig::settle();
        rig.mic->changed();
        // The microphone opened again and the words heard so far were committed.
        QCOMPARE(rig.mic->starts, 2);
        QCOMPARE(rig.recognizer.tasks.size(), std::size_t(2));
        rig.recognizer.hear(QStringLiteral("after"));
        Rig::settle();
        QCOMPARE(rig.words.last(), QStringLiteral("before after"));
        // A microphone that does not come back ends dictation.
        rig.mic->opens = false;
        rig.mic->changed();
        QVERIFY(!rig.dictation->listening());
        QCOMPARE(rig.dictation->problem(), std::optional<QString>(Dictation::microphoneStopped));
    }

    void oneDictationAtATime() {
        Rig rig;
        rig.toggle();
        rig.recognizer.hear(QStringLiteral("first words"));
        Rig::settle();
        std::unique_ptr<Dictation> sheet = rig.make();
        sheet->toggle(QString(), [](QString) {});
        QVERIFY(sheet->listening());
        QVERIFY(!rig.dictation->listening());
        QCOMPARE(rig.words, QStringList{"first words"});
        QVERIFY(!rig.dictation->problem());
    }

    void theRecordingDecodesThroughTheMicrophone() {
        const QString recording = QStringLiteral(QL_DICTATION_RECORDING);
        if (!QFile::exists(recording)) QSKIP("the recording was not made (no sox or no test data)");
        std::unique_ptr<PocketSphinxRecognizer> recognizer = PocketSphinxRecognizer::make();
        if (!recognizer) QSKIP("the speech model is not installed");
        for (const bool speak : {false, true}) {
            Dictation::Parts parts;
            parts.recognizer = recognizer.get();
            const QString source = speak ? recording : QString();
            parts.input = std::make_unique<AudioInput>([source] { return std::make_unique<RecordingCapture>(source); });
            Dictation dictation(std::move(parts));
            QStringList words;
            dictation.toggle(QString(), [&words](QString text) { words.append(text); });
            QVERIFY(dictation.listening());
            if (speak) {
                QTRY_COMPARE_WITH_TIMEOUT(dictation.generation(), 2, QLTest::waitMs);
                QCOMPARE(words.last(), QStringLiteral("go forward ten meters"));
            } else {
                QTest::qWait(2500);
                QVERIFY(words.isEmpty());
                QCOMPARE(dictation.generation(), 1);
            }
            QVERIFY(!dictation.problem());
            dictation.stop();
        }
    }
};

QL_TEST(TestDictation)
#include "tst_Dictation.moc"
