#include "Quorlith/VoiceCore/Input/AudioInput.h"

#include "Quorlith/Platform/MediaKitLoader.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

AudioInput::AudioInput(CaptureMaker makeCapture, QObject* parent) : AudioInput(Source{std::move(makeCapture), nullptr}, parent) {}

AudioInput::AudioInput(Source source, QObject* parent)
    : QObject(parent), makeCapture_(std::move(source.make)), preparer_(std::move(source.prepare)) {
    if (!preparer_) stage_ = Stage::ready;
}

AudioInput::~AudioInput() { stop(); }

AudioInput::Source AudioInput::fromMediaKit() {
    Source source;
    source.make = []() -> std::unique_ptr<MediaKit::AudioCapture> {
        MediaKit* kit = MediaKitLoader::kit();
        return kit ? kit->makeAudioCapture() : nullptr;
    };
    // Loading the module maps Qt Multimedia and its libraries; the backend's start reaches the sound
    // server: both take long enough to be felt, so neither happens on the GUI thread.
    source.prepare = [](std::function<void()> done) {
        if (MediaKit* kit = MediaKitLoader::kit())
            kit->startAudio(std::move(done));
        else
            done();
    };
    return source;
}

void AudioInput::prepare() {
    if (stage_ != Stage::cold) return;
    stage_ = Stage::preparing;
    const std::weak_ptr<AudioInput*> weak = self_;
    // On the global pool: the application object waits for it as it ends, so a start still loading
    // the module is never left running while the process exits.
    QThreadPool::globalInstance()->start([prepare = preparer_, weak] {
        prepare([weak] {
            // Back on the GUI thread, where the input lives and dies.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (const std::shared_ptr<AudioInput*> self = weak.lock()) (*self)->finishPreparing();
                },
                Qt::QueuedConnection);
        });
    });
}

void AudioInput::finishPreparing() {
    if (stage_ == Stage::ready) return;
    stage_ = Stage::ready;
    Q_EMIT preparedChanged();
    if (std::exchange(startWanted_, false)) start();
}

void AudioInput::installTap(Tap tap) {
    const std::lock_guard<std::mutex> guard(tapLock_);
    tap_ = std::move(tap);
}

void AudioInput::removeTap() { installTap(nullptr); }

void AudioInput::start() {
    if (stage_ != Stage::ready) {
        // Answered once the preparer is done; nothing here waits for it.
        startWanted_ = true;
        prepare();
        return;
    }
    if (!capture_ && makeCapture_) {
        capture_ = makeCapture_();
        if (capture_) capture_->setInputsChanged([this] { Q_EMIT configurationChanged(); });
    }
    if (!capture_) {
        Q_EMIT started(false);
        return;
    }
    QPointer<AudioInput> self(this);
    capture_->start(
        2, framesPerBlock, [this](const float* frames, int count, int channels, double rate) { deliver(frames, count, channels, rate); },
        [self](bool opened) {
            if (self) Q_EMIT self->started(opened);
        });
}

void AudioInput::stop() {
    startWanted_ = false;
    if (capture_) capture_->stop();
}

bool AudioInput::isRunning() const { return capture_ && capture_->isRunning(); }

void AudioInput::deliver(const float* frames, int count, int channels, double rate) {
    // The tap runs under the lock: a tap being replaced or removed waits for the block under way, so the
    // old tap is never called after installTap returns. The tap itself only copies and stores.
    const std::lock_guard<std::mutex> guard(tapLock_);
    if (tap_) tap_(frames, count, channels, rate);
}

std::optional<float> AudioInput::level(const float* frames, int count, int channels) {
    if (!frames || count <= 0 || channels <= 0) return std::nullopt;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const double v = frames[std::size_t(i) * std::size_t(channels)];
        sum += v * v;
    }
    const double rms = std::sqrt(sum / count);
    const double db = 20 * std::log10(std::max(rms, 1e-7));
    return float(std::clamp((db + 55) / 43, 0.0, 1.0));
}
