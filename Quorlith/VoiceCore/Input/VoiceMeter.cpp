/*
 * Measures live microphone sound on request. start() asks the capture to open, and its answer runs
 * opened(), which resets both rings and marks the meter as running; receive() splits each block
 * into the rings and then passes it to the handlers. Readers copy a span out and compute from the
 * copy. Every stop and every new opening takes a fresh number, which makes older pending answers
 * void.
 */
#include "Quorlith/VoiceCore/Input/VoiceMeter.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

VoiceMeter::VoiceMeter(AudioInput::CaptureMaker makeCapture, std::function<bool()> allowed, QObject* parent)
    : QObject(parent), makeCapture_(std::move(makeCapture)), allowed_(std::move(allowed)) {}

// The block callback holds a bare pointer to this object, and the rings, declared after capture_,
// are destroyed before it, so the capture is stopped first.
VoiceMeter::~VoiceMeter() {
    if (capture_) capture_->stop();
}

void VoiceMeter::start(std::function<void(std::optional<MeterError>)> answered) {
    // Serves the early exits only: `answered` is moved into the capture's callback further down,
    // so this must not be used after that.
    const auto answer = [&answered](std::optional<MeterError> error) {
        if (answered) answered(error);
    };
    if (running_) return answer(std::nullopt);
    if (allowed_ && !allowed_()) return answer(MeterError::permissionDenied);
    // The capture is made once and reused by later starts; if the maker gave null, the next start
    // asks it again.
    if (!capture_ && makeCapture_) capture_ = makeCapture_();
    if (!capture_) return answer(MeterError::engineFailed);
    // Taken before the capture is started, so an answer given inside that call already finds its
    // number current.
    const int number = ++starts_;
    QPointer<VoiceMeter> self(this);
    capture_->start(
        2, AudioInput::framesPerBlock, [this](const float* frames, int count, int channels, double rate) { receive(frames, count, channels, rate); },
        [self, number, answered = std::move(answered)](bool opened) {
            // If a start takes number 1, a stop moves the count to 2 and another start to 3, the
            // answer for 1 is dropped without calling its callback. The QPointer covers a meter
            // destroyed in the meantime.
            if (!self || number != self->starts_) return;
            const std::optional<MeterError> error = opened ? self->opened() : std::optional(MeterError::engineFailed);
            if (answered) answered(error);
        });
}

std::optional<VoiceMeter::MeterError> VoiceMeter::opened() {
    const int channels = capture_->channels();
    const double rate = capture_->rate();
    // Written as a negation so that a NaN rate is refused too.
    if (!(rate > 0) || channels <= 0) {
        capture_->stop();
        return MeterError::noInput;
    }
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        // Both totals restart at 0, which lets the stereo readers use one absolute position for
        // both rings.
        left_.reset(rate);
    }
    {
        const std::lock_guard<std::mutex> guard(right_.lock);
        right_.reset(rate);
    }
    stereoFlag_ = channels >= 2;
    // Each opening returns to unmirrored frames, so a sign set before it does not carry over.
    channelSign_ = 1.0;
    stereoInput_.reset();
    set(true, channels >= 2);
    return std::nullopt;
}

void VoiceMeter::stop() {
    // A start still opening is dropped with its answer.
    ++starts_;
    if (capture_) capture_->stop();
    if (!running_) return;
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        // The rate survives this reset, so samples() after a stop gives an empty block that still
        // carries the rate.
        left_.reset();
    }
    {
        const std::lock_guard<std::mutex> guard(right_.lock);
        right_.reset();
    }
    stereoFlag_ = false;
    stereoInput_.reset();
    set(false, false);
}

void VoiceMeter::set(bool running, bool stereo) {
    // Both values are stored before the signal, so a slot sees them in step, and a call that
    // changes nothing stays silent.
    if (running == running_ && stereo == stereo_) return;
    running_ = running;
    stereo_ = stereo;
    Q_EMIT changed();
}

QUuid VoiceMeter::addHandler(Handler handler) {
    const QUuid id = QUuid::createUuid();
    const std::lock_guard<std::mutex> guard(handlersLock_);
    // The list is copied, changed and swapped in, because the capture's thread may be walking the
    // old one at this moment.
    auto next = std::make_shared<std::vector<Entry>>(*handlers_);
    next->push_back({id, std::move(handler)});
    handlers_ = std::move(next);
    return id;
}

// A block that took the old list before the swap may still call the handler after this returns, so
// what the handler captures must outlive that call. An unknown id removes nothing.
void VoiceMeter::removeHandler(const QUuid& id) {
    const std::lock_guard<std::mutex> guard(handlersLock_);
    auto next = std::make_shared<std::vector<Entry>>(*handlers_);
    std::erase_if(*next, [&id](const Entry& entry) { return entry.id == id; });
    handlers_ = std::move(next);
}

void VoiceMeter::receive(const float* frames, int count, int channels, double rate) {
    if (!frames || count <= 0 || channels <= 0) return;
    // Channel 1 into the left ring, channel 2 (or 1 again on a mono input) into the right, a scratch
    // block at a time.
    for (int ring = 0; ring < 2; ++ring) {
        SampleRing& target = ring == 0 ? left_ : right_;
        const int channel = ring == 1 && channels > 1 ? 1 : 0;
        for (int done = 0; done < count;) {
            const int n = std::min(int(scratch_.size()), count - done);
            // Frames are interleaved: in a stereo block, frame 5 of the second channel is at 5 * 2
            // + 1 = 11. The scratch is filled before the lock, which then covers just the copy
            // into the ring.
            for (int i = 0; i < n; ++i) scratch_[std::size_t(i)] = frames[std::size_t(done + i) * std::size_t(channels) + std::size_t(channel)];
            const std::lock_guard<std::mutex> guard(target.lock);
            target.write(scratch_.data(), n);
            done += n;
        }
    }
    std::shared_ptr<const std::vector<Entry>> handlers;
    {
        const std::lock_guard<std::mutex> guard(handlersLock_);
        handlers = handlers_;
    }
    // Handlers run outside the lock, so one may add or remove handlers. The buffer only points at
    // the frames; a handler that keeps samples must copy them.
    const Buffer buffer{frames, count, channels, rate};
    for (const Entry& entry : *handlers)
        if (entry.handler) entry.handler(buffer);
}

double VoiceMeter::level() const {
    SampleRing::Block block;
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        block = left_.latest(1024);
    }
    if (block.samples.empty()) return 0;
    float sum = 0;
    for (const float v : block.samples) sum += v * v;
    // Divides by the samples actually found, so a ring with fewer than 1024 still gives a true
    // RMS.
    return double(std::sqrt(sum / float(block.samples.size())));
}

int VoiceMeter::sampleCount(double seconds, double rate) const {
    // A duration that is negative, infinite or not a number reads nothing; a long one at most a ring.
    if (!std::isfinite(seconds) || seconds <= 0 || !(rate > 0)) return 0;
    // The cap is applied before the conversion, so a huge duration cannot overflow the int. At
    // 48000 Hz the ring holds about 5.46 s.
    return int(std::min(seconds * rate, double(ringCapacity)));
}

SampleRing::Block VoiceMeter::samples(double seconds) const {
    double rate = 0;
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        rate = left_.rate();
    }
    if (!(rate > 0)) return {};
    const int n = sampleCount(seconds, rate);
    if (n <= 0) return {{}, rate};
    const std::lock_guard<std::mutex> guard(left_.lock);
    return left_.latest(n);
}

VoiceMeter::StereoSamples VoiceMeter::stereoSamples(double seconds) const {
    double rate = 0;
    long long leftTotal = 0;
    long long rightTotal = 0;
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        rate = left_.rate();
        leftTotal = left_.total();
    }
    {
        const std::lock_guard<std::mutex> guard(right_.lock);
        rightTotal = right_.total();
    }
    // receive() fills the left ring before the right, so a reader in between may see 4096 against
    // 3072 samples. Ending at the smaller total keeps both spans on the same instants.
    const long long end = std::min(leftTotal, rightTotal);
    const int n = sampleCount(seconds, rate);
    if (n <= 0) return {{}, {}, rate};
    std::optional<std::vector<float>> l;
    std::optional<std::vector<float>> r;
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        l = left_.samples(end, n);
    }
    {
        const std::lock_guard<std::mutex> guard(right_.lock);
        r = right_.samples(end, n);
    }
    // Unlike samples(), which returns what there is, a span not wholly held by both rings gives
    // two empty channels.
    if (!l || !r) return {{}, {}, rate};
    return {std::move(*l), std::move(*r), rate};
}

std::optional<AnalysedBlock> VoiceMeter::analyse() {
    const int n = analyser_.fftSize();
    SampleRing::Block block;
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        block = left_.latest(n);
    }
    if (int(block.samples.size()) < n || !(block.rate > 0)) return std::nullopt;
    // The ring's lock is already released here, so the capture's thread does not wait for the FFT.
    const std::lock_guard<std::mutex> guard(analyser_.lock);
    return analyser_.analyse(block.samples.data(), block.rate);
}

double VoiceMeter::analysedLevel() {
    // Runs a whole analysis, so each call moves the smoothing on; level() leaves it alone.
    const std::optional<AnalysedBlock> block = analyse();
    return block ? block->level : 0;
}

std::optional<StereoFrame> VoiceMeter::stereoFrame() {
    // On a mono input the right ring repeats the left, so a comparison would carry no direction.
    if (!stereoFlag_) return std::nullopt;
    double rate = 0;
    long long leftTotal = 0;
    long long rightTotal = 0;
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        rate = left_.rate();
    }
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        leftTotal = left_.total();
    }
    {
        const std::lock_guard<std::mutex> guard(right_.lock);
        rightTotal = right_.total();
    }
    if (!(rate > 0)) return std::nullopt;
    const int n = analyser_.fftSize();
    const long long end = std::min(leftTotal, rightTotal);
    std::optional<std::vector<float>> l;
    std::optional<std::vector<float>> r;
    {
        const std::lock_guard<std::mutex> guard(left_.lock);
        l = left_.samples(end, n);
    }
    {
        const std::lock_guard<std::mutex> guard(right_.lock);
        r = right_.samples(end, n);
    }
    if (!l || !r) return std::nullopt;
    StereoFrame frame;
    {
        const std::lock_guard<std::mutex> guard(analyser_.lock);
        frame = StereoBands::analyse(analyser_, l->data(), r->data(), rate);
    }
    if (channelSign_ < 0) frame.mirror();
    return frame;
}

#include "moc_VoiceMeter.cpp"
