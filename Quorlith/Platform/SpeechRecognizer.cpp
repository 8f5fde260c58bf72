/*
 * Speech is turned into text on one worker thread, fed through a fixed ring of audio blocks.
 * startTask makes sure that thread and ring exist; the task's append and endAudio then queue
 * slots, which run takes in order, loading the model on first need, and process averages the
 * samples down to 16-bit values for the decoder. Results reach the task's handler on the worker
 * thread. One decoder serves the tasks in turn, so a newer task's audio ends the utterance of the
 * one before. One lock guards the queue and the load flags, and each task has another for its
 * handler.
 */
#include "Quorlith/Platform/SpeechRecognizer.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <vector>

// A different owner's claim calls the previous owner's release; the same owner claiming again only
// replaces its release, without calling it.
void SpeechRecognizer::claim(const void* owner, std::function<void()> release) {
    if (owner_ && owner_ != owner) {
        // The previous owner's release may start work of its own: take it out of the way first.
        std::function<void()> previous = std::move(release_);
        // With no owner set, a release that calls unclaim for itself finds no match and changes
        // nothing.
        owner_ = nullptr;
        if (previous) previous();
    }
    owner_ = owner;
    release_ = std::move(release);
}

void SpeechRecognizer::unclaim(const void* owner) {
    // An owner already replaced may still call this late; the current claim must survive that.
    if (owner_ != owner) return;
    owner_ = nullptr;
    release_ = nullptr;
}

// The step is the number of input samples per output sample, 3 for 48000 to 16000. A rate of zero
// or less gives a step of 1, which passes samples through one for one.
Downsampler::Downsampler(double from, double to) : from_(from), step_(from > 0 && to > 0 ? from / to : 1) {}

// An upper bound for the next push of the same count, to be asked before that push moves the
// phase. With phase 0, step 3 and 1024 samples it gives 342 + 1 = 343, while push writes 341.
int Downsampler::outputFor(int count) const { return int(std::ceil((phase_ + count) / step_)) + 1; }

// Averages the inputs that fall into each output step. Sum, count and phase carry over between
// calls, so block borders leave no gap. From 44100 to 16000 the step is 2.75625: the first four
// outputs average three inputs each, the fifth only two, as the leftover phase has grown to 0.975.
int Downsampler::push(const float* in, int count, int stride, qint16* out) {
    int written = 0;
    for (int i = 0; i < count; ++i) {
        sum_ += in[std::size_t(i) * std::size_t(stride)];
        ++n_;
        phase_ += 1;
        if (phase_ < step_) continue;
        phase_ -= step_;
        // Clamping first keeps the product within 16 bits: 1.7 becomes 32767 and -1.0 becomes
        // -32767.
        const double value = std::clamp(sum_ / n_, -1.0, 1.0) * 32767.0;
        out[written++] = qint16(std::lround(value));
        sum_ = 0;
        n_ = 0;
    }
    return written;
}

namespace {

// One task's end of the line: its handler, called under the lock so that cancel() waits for a
// delivery already under way and none comes after it.
struct TaskState {
    std::mutex lock;
    SpeechRecognizer::Handler handler;
    bool cancelled = false;

    // The handler runs with the lock held, so it must not cancel or destroy its own task from
    // inside the call: cancel() takes the same non-recursive lock.
    void deliver(SpeechResult result) {
        const std::lock_guard<std::mutex> guard(lock);
        if (!cancelled && handler) handler(std::move(result));
    }
    [[nodiscard]] bool isCancelled() {
        const std::lock_guard<std::mutex> guard(lock);
        return cancelled;
    }
};

// PocketSphinx's entry points, from the library opened the first time a model loads (it is not linked:
// its dependencies would load at every launch). Opened once per process and kept.
struct PocketSphinx {
    decltype(&cmd_ln_init) makeConfig = nullptr;
    decltype(&cmd_ln_free_r) freeConfig = nullptr;
    decltype(&ps_args) arguments = nullptr;
    decltype(&ps_init) makeDecoder = nullptr;
    decltype(&ps_free) freeDecoder = nullptr;
    decltype(&ps_start_utt) startUtterance = nullptr;
    decltype(&ps_end_utt) endUtterance = nullptr;
    decltype(&ps_process_raw) processRaw = nullptr;
    decltype(&ps_get_hyp) hypothesis = nullptr;
    decltype(&ps_get_in_speech) inSpeech = nullptr;

    // The functions, or null when the library or one of them is missing.
    static const PocketSphinx* open() {
        // The static is initialised once even when threads race, and a failed open is remembered
        // too, so it is not tried again.
        static const std::optional<PocketSphinx> opened = [] () -> std::optional<PocketSphinx> {
            // RTLD_NOW makes an unresolved function fail here rather than in the middle of an
            // utterance.
            void* library = dlopen(QL_POCKETSPHINX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            if (!library) return std::nullopt;
            PocketSphinx api;
            bool found = true;
            // The cast takes its type from the field, which was declared from the library's
            // header. One missing name leaves found false for good.
            const auto resolve = [library, &found]<typename Function>(Function& function, const char* name) {
                function = reinterpret_cast<Function>(dlsym(library, name));
                found = found && function;
            };
            resolve(api.makeConfig, "cmd_ln_init");
            resolve(api.freeConfig, "cmd_ln_free_r");
            resolve(api.arguments, "ps_args");
            resolve(api.makeDecoder, "ps_init");
            resolve(api.freeDecoder, "ps_free");
            resolve(api.startUtterance, "ps_start_utt");
            resolve(api.endUtterance, "ps_end_utt");
            resolve(api.processRaw, "ps_process_raw");
            resolve(api.hypothesis, "ps_get_hyp");
            resolve(api.inSpeech, "ps_get_in_speech");
            if (found) return api;
            dlclose(library);
            return std::nullopt;
        }();
        return opened ? &*opened : nullptr;
    }
};

// A longer push is split: 2500 frames take slots of 1024, 1024 and 452. A shorter one still takes
// a whole slot, so pushes of 480 frames at 48 kHz fill the queue in about 5.1 seconds.
constexpr int blockFrames = 1024;
// About eleven seconds at 48 kHz: room for the model's first load while the speaker talks.
constexpr std::size_t queueBlocks = 512;

}  // namespace

struct PocketSphinxRecognizer::Worker {
    enum class Kind { audio, end };
    struct Slot {
        std::shared_ptr<TaskState> task;
        Kind kind = Kind::audio;
        int frames = 0;
        double rate = 0;
        std::array<float, blockFrames> samples{};
    };

    explicit Worker(Model m) : model(std::move(m)) {}
    // The thread is joined before anything is freed, because its last step may still end an
    // utterance on the decoder. Slots still queued are not processed, but a load under way is
    // waited for.
    ~Worker() {
        {
            const std::lock_guard<std::mutex> guard(lock);
            quit = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
        if (decoder) ps->freeDecoder(decoder);
        if (config) ps->freeConfig(config);
    }

    // The queue's room (some megabytes) is taken when dictation is first asked for, not by every
    // client that merely has the model installed; the audio thread only pushes into it afterwards.
    void ensureThread() {
        // Calling this again does nothing more. It must come before any push, since the slot index
        // is taken modulo the ring's size, which is zero until here.
        const std::lock_guard<std::mutex> guard(lock);
        if (ring.empty()) ring.resize(queueBlocks);
        if (!thread.joinable()) thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "speech");
            run();
        });
    }

    // From the audio thread: copies channel 0 into free slots of the ring, dropping what finds the queue full.
    void pushAudio(const std::shared_ptr<TaskState>& task, const float* frames, int count, int channels, double rate) {
        if (count <= 0 || channels <= 0) return;
        {
            const std::lock_guard<std::mutex> guard(lock);
            for (int done = 0; done < count;) {
                const int n = std::min(blockFrames, count - done);
                // The rest of this push is given up, and dropped grows by one however many blocks
                // that was.
                if (queued == ring.size()) {
                    dropped.fetch_add(1, std::memory_order_relaxed);
                    break;
                }
                Slot& slot = ring[(head + queued) % ring.size()];
                slot.task = task;
                slot.kind = Kind::audio;
                slot.frames = n;
                slot.rate = rate;
                for (int i = 0; i < n; ++i) slot.samples[std::size_t(i)] = frames[std::size_t(done + i) * std::size_t(channels)];
                ++queued;
                done += n;
            }
        }
        wake.notify_one();
    }

    void pushEnd(const std::shared_ptr<TaskState>& task) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            // The end must not be lost: it takes the oldest slot when the queue is full.
            if (queued == ring.size()) {
                // With 512 slots, head 5 and a full queue, head moves to 6 and queued to 511, so
                // the end lands at (6 + 511) % 512 = 5, the slot just freed.
                head = (head + 1) % ring.size();
                --queued;
            }
            Slot& slot = ring[(head + queued) % ring.size()];
            slot.task = task;
            slot.kind = Kind::end;
            slot.frames = 0;
            ++queued;
        }
        wake.notify_one();
    }

    // Blocks until a load has been tried, and returns at once if one already was. The result tells
    // whether there is a decoder.
    bool loadNow() {
        ensureThread();
        std::unique_lock<std::mutex> guard(lock);
        wantLoad = true;
        wake.notify_all();
        loadedSignal.wait(guard, [this] { return loadTried; });
        return decoder != nullptr;
    }

    void load() {
        // These arrays must outlive the call below, which receives bare pointers into them; the
        // closing nullptr ends its argument list.
        const QByteArray acoustic = model.acoustic.toLocal8Bit();
        const QByteArray language = model.language.toLocal8Bit();
        const QByteArray dictionary = model.dictionary.toLocal8Bit();
        const PocketSphinx* api = PocketSphinx::open();
        cmd_ln_t* made = api ? api->makeConfig(nullptr, api->arguments(), TRUE, "-hmm", acoustic.constData(), "-lm",
                                               language.constData(), "-dict", dictionary.constData(), "-logfn",
                                               "/dev/null", nullptr)
                             : nullptr;
        ps_decoder_t* decoderMade = made ? api->makeDecoder(made) : nullptr;
        std::vector<std::function<void()>> waiting;
        {
            // The slow loading above runs without the lock, so pushAudio can go on queueing
            // meanwhile.
            const std::lock_guard<std::mutex> guard(lock);
            ps = api;
            config = made;
            decoder = decoderMade;
            loadTried = true;
            loadedSignal.notify_all();
            waiting.swap(whenLoaded);
        }
        // Called after the lock is released, so a callback may itself call ready() or whenReady().
        for (const std::function<void()>& done : waiting) done();
    }

    // True after a failed load as well: it says that the attempt is over, not that there is a
    // model.
    bool ready() {
        const std::lock_guard<std::mutex> guard(lock);
        return loadTried;
    }

    // The callback runs on the caller's thread when the load was already tried, else later on the
    // worker thread. If the worker ends without a load, it is never called.
    void whenReady(std::function<void()> done) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (!loadTried) {
                whenLoaded.push_back(std::move(done));
                return;
            }
        }
        done();
    }

    void run() {
        Slot slot;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                // The test of loadTried keeps one load request from waking the thread again and
                // again, as wantLoad is never cleared.
                wake.wait(guard, [this] { return quit || queued > 0 || (wantLoad && !loadTried); });
                if (quit) break;
                if (queued == 0) {
                    guard.unlock();
                    load();
                    continue;
                }
                // The slot is copied out so that decoding happens without the lock and the audio
                // thread waits for a copy at most. Moving the task also clears the ring's
                // reference to it. Samples beyond `frames` are leftovers and stay behind.
                Slot& next = ring[head];
                slot.task = std::move(next.task);
                slot.kind = next.kind;
                slot.frames = next.frames;
                slot.rate = next.rate;
                std::copy_n(next.samples.begin(), next.frames, slot.samples.begin());
                head = (head + 1) % ring.size();
                --queued;
            }
            // Only this thread writes loadTried, so it may read it here without the lock.
            if (!loadTried) load();
            process(slot);
            // Otherwise a task that did not become active would be kept alive until the next slot
            // arrives.
            slot.task.reset();
        }
        if (active && inUtterance) ps->endUtterance(decoder);
        active.reset();
    }

    // Handles one slot on the worker thread. The first audio of a task makes it the active one and
    // resets the utterance state; once finished is set, its further slots are ignored.
    void process(Slot& slot) {
        if (slot.task != active) {
            // A replaced task's closing end, or its late audio, must not end the current utterance.
            if (slot.task->isCancelled()) return;
            // An end from a task that is not active, such as one that never sent audio, gets an
            // empty final result without touching the decoder.
            if (slot.kind == Kind::end) {
                slot.task->deliver({QString(), true, false});
                return;
            }
            if (active && inUtterance) ps->endUtterance(decoder);
            active = slot.task;
            inUtterance = false;
            finished = false;
            heardSpeech = false;
            lastText.clear();
            downsampler = Downsampler(slot.rate > 0 ? slot.rate : 48000);
        }
        // A cancelled task leaves its utterance open here; the next task's first audio or the end
        // of run closes it.
        if (finished || active->isCancelled()) return;
        if (!decoder) {
            // No model could load: the task ends in an error with no words.
            finished = true;
            active->deliver({QString(), true, true});
            return;
        }
        if (!inUtterance) {
            if (ps->startUtterance(decoder) < 0) {
                finished = true;
                active->deliver({QString(), true, true});
                return;
            }
            inUtterance = true;
        }
        if (slot.kind == Kind::end) {
            finish();
            return;
        }
        // A device may change its rate in mid-task. The new downsampler starts afresh, and a rate
        // of zero keeps the present one.
        if (slot.rate > 0 && slot.rate != downsampler.from()) downsampler = Downsampler(slot.rate);
        pcm.resize(std::size_t(downsampler.outputFor(slot.frames)));
        const int n = downsampler.push(slot.samples.data(), slot.frames, 1, pcm.data());
        // The flags ask for the search to run now and say that this block is not the whole
        // utterance.
        if (n > 0) ps->processRaw(decoder, pcm.data(), std::size_t(n), FALSE, FALSE);
        const char* hypothesis = ps->hypothesis(decoder, nullptr);
        const QString text = hypothesis ? QString::fromUtf8(hypothesis).trimmed() : QString();
        // A partial result is sent only when the words have changed, not for every block.
        if (!text.isEmpty() && text != lastText) {
            lastText = text;
            active->deliver({text, false, false});
        }
        // The decoder's voice detector has left speech after hearing some: the utterance is over.
        if (ps->inSpeech(decoder)) heardSpeech = true;
        else if (heardSpeech) finish();
    }

    // Ends the utterance before asking for the hypothesis, so that the last result covers all the
    // audio fed in. It needs an open utterance.
    void finish() {
        ps->endUtterance(decoder);
        inUtterance = false;
        finished = true;
        const char* hypothesis = ps->hypothesis(decoder, nullptr);
        active->deliver({hypothesis ? QString::fromUtf8(hypothesis).trimmed() : QString(), true, false});
    }

    Model model;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable loadedSignal;
    std::vector<Slot> ring;
    // The waiting slots are the `queued` ones from head onwards, wrapping at the ring's end.
    std::size_t head = 0;
    std::size_t queued = 0;
    bool quit = false;
    bool wantLoad = false;
    bool loadTried = false;
    std::vector<std::function<void()>> whenLoaded;  // called once the load was tried
    std::atomic<quint64> dropped{0};
    std::thread thread;

    // The worker thread's own state.
    const PocketSphinx* ps = nullptr;  // set with the decoder
    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    std::shared_ptr<TaskState> active;
    bool inUtterance = false;
    bool finished = false;
    // Keeps the silence before the first words from ending the utterance.
    bool heardSpeech = false;
    QString lastText;
    Downsampler downsampler;
    std::vector<qint16> pcm;
};

namespace {

class PocketSphinxTask final : public SpeechTask {
public:
    PocketSphinxTask(std::weak_ptr<PocketSphinxRecognizer::Worker> worker, std::shared_ptr<TaskState> state)
        : worker_(std::move(worker)), state_(std::move(state)) {}
    // Dropping the task cancels it, so the caller must hold it until the final result has come.
    ~PocketSphinxTask() override { cancel(); }

    void append(const float* frames, int count, int channels, double rate) override {
        if (const auto worker = worker_.lock()) worker->pushAudio(state_, frames, count, channels, rate);
    }
    void endAudio() override {
        if (const auto worker = worker_.lock()) worker->pushEnd(state_);
    }
    // Slots already queued stay in the ring; process discards them when it reaches them.
    void cancel() override {
        const std::lock_guard<std::mutex> guard(state_->lock);
        state_->cancelled = true;
    }

private:
    // Weak, so a task does not keep the recognizer's worker alive; once that is gone, append and
    // endAudio do nothing.
    std::weak_ptr<PocketSphinxRecognizer::Worker> worker_;
    std::shared_ptr<TaskState> state_;
};

}  // namespace

std::optional<PocketSphinxRecognizer::Model> PocketSphinxRecognizer::installedModel() {
    const QString root = QStringLiteral("/usr/share/pocketsphinx/model/en-us/");
    Model model{root + QStringLiteral("en-us"), root + QStringLiteral("en-us.lm.bin"), root + QStringLiteral("cmudict-en-us.dict")};
    // The acoustic model is a directory, the other two are files; all three must be there.
    if (!QFileInfo(model.acoustic).isDir() || !QFileInfo::exists(model.language) || !QFileInfo::exists(model.dictionary))
        return std::nullopt;
    return model;
}

// Null when the model is not installed. A library that cannot be opened shows only later, as a
// task's error result.
std::unique_ptr<PocketSphinxRecognizer> PocketSphinxRecognizer::make() {
    const std::optional<Model> model = installedModel();
    if (!model) return nullptr;
    return std::make_unique<PocketSphinxRecognizer>(*model);
}

PocketSphinxRecognizer::PocketSphinxRecognizer(Model model) : worker_(std::make_shared<Worker>(std::move(model))) {}

PocketSphinxRecognizer::~PocketSphinxRecognizer() = default;

// The state is shared between the task and its queued slots, so those slots stay valid after the
// task is gone.
std::shared_ptr<SpeechTask> PocketSphinxRecognizer::startTask(Handler handler) {
    worker_->ensureThread();
    auto state = std::make_shared<TaskState>();
    state->handler = std::move(handler);
    return std::make_shared<PocketSphinxTask>(worker_, std::move(state));
}

bool PocketSphinxRecognizer::loadNow() { return worker_->loadNow(); }

bool PocketSphinxRecognizer::ready() const { return worker_->ready(); }

void PocketSphinxRecognizer::whenReady(std::function<void()> done) { worker_->whenReady(std::move(done)); }

quint64 PocketSphinxRecognizer::droppedBlocks() const { return worker_->dropped.load(std::memory_order_relaxed); }
