#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One result of a recognition task: the words heard so far (the whole utterance, not a difference),
// whether the task is over, and whether it ended in an error.
struct SpeechResult {
    QString text;
    bool finished = false;
    bool failed = false;
};

// One utterance being recognised. Audio goes in from any thread (the microphone's), results come out
// through the handler the task was started with, on the recogniser's own thread. A task ends with one
// finished result: when the speaker falls silent after speaking, after endAudio(), or with an error;
// after cancel() nothing more is reported.
class SpeechTask {
public:
    virtual ~SpeechTask() = default;
    // Interleaved float frames at `rate` Hz; only the first channel is heard. Never blocks and never
    // allocates: a block that finds the queue full is dropped.
    virtual void append(const float* frames, int count, int channels, double rate) = 0;
    // No more audio: the words heard so far become the final result.
    virtual void endAudio() = 0;
    virtual void cancel() = 0;
};

// An offline, streaming speech recogniser. Only one task of one owner recognises at a time: the
// owner that claims it releases the previous one (which then stops listening and keeps its words).
class SpeechRecognizer {
public:
    using Handler = std::function<void(SpeechResult)>;
    virtual ~SpeechRecognizer() = default;

    // Starts a task; `handler` is called on the recogniser's thread, never after cancel() returns
    // for a result of that task that was not already being delivered.
    [[nodiscard]] virtual std::shared_ptr<SpeechTask> startTask(Handler handler) = 0;
    // Whether the model stands (loaded, or found unloadable); until then a task's audio waits.
    [[nodiscard]] virtual bool ready() const { return true; }
    // Calls `done` once ready() holds: at once when it does, else later on the recogniser's thread.
    virtual void whenReady(std::function<void()> done) { done(); }

    // Makes `owner` the one that recognises; the previous owner's `release` is called first (on the
    // caller's thread). The same owner claiming again only replaces its release.
    void claim(const void* owner, std::function<void()> release);
    // Gives up the claim when `owner` still holds it.
    void unclaim(const void* owner);

private:
    const void* owner_ = nullptr;
    std::function<void()> release_;
};

// The recogniser built on PocketSphinx and its US English model, decoding on a worker thread of its
// own. The model loads there at the first task (about a second and a half) while the audio waits in
// the queue. English only, lower case, no punctuation; every locale takes it.
class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    struct Model {
        QString acoustic;    // the folder of the acoustic model
        QString language;    // the language model
        QString dictionary;  // the pronunciation dictionary
    };
    // The model the system's package installs, or none when it is not there.
    [[nodiscard]] static std::optional<Model> installedModel();
    // A recogniser over the installed model, or null (no recogniser) without one.
    [[nodiscard]] static std::unique_ptr<PocketSphinxRecognizer> make();

    explicit PocketSphinxRecognizer(Model model);
    ~PocketSphinxRecognizer() override;

    [[nodiscard]] std::shared_ptr<SpeechTask> startTask(Handler handler) override;
    [[nodiscard]] bool ready() const override;
    void whenReady(std::function<void()> done) override;
    // Loads the model now on the worker and waits for it (benchmarks); false when it cannot load.
    bool loadNow();
    // Blocks dropped because the queue was full, since the start.
    [[nodiscard]] quint64 droppedBlocks() const;

    // Recognition runs at 16 kHz in signed 16-bit samples.
    static constexpr int rate = 16000;
    struct Worker;

private:
    std::shared_ptr<Worker> worker_;
};

// Brings a stream of float samples at any rate to 16 kHz 16-bit samples, averaging the input over
// each output period (a box filter against aliasing). Carries its state from block to block.
class Downsampler {
public:
    explicit Downsampler(double from = 48000, double to = PocketSphinxRecognizer::rate);
    // Appends the output of `count` input samples (every `stride`-th value) to `out`, which must hold
    // at least outputFor(count) more values; returns how many it wrote.
    int push(const float* in, int count, int stride, qint16* out);
    [[nodiscard]] int outputFor(int count) const;
    [[nodiscard]] double from() const { return from_; }

private:
    double from_;
    double step_;
    double phase_ = 0;
    double sum_ = 0;
    int n_ = 0;
};
