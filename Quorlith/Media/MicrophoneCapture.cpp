#include "Quorlith/Media/MicrophoneCapture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

// Between the capture thread and stop(): a block goes to the callback only while the gate is open, and
// under its lock, so once stop() has closed it no block comes (stop() waits for a block under way at
// most, never for the device).
struct CaptureGate {
    std::mutex lock;
    bool open = true;
};

namespace {

// The capture threads not yet ended: stop() lets its thread close the device and end without waiting
// for it, so a thread can still be ending when the application object goes; it is joined then, never
// left running while the process exits.
struct EndingCaptures {
    std::mutex lock;
    std::vector<QThread*> threads;
};

EndingCaptures& endingCaptures() {
    static EndingCaptures* const ending = [] {
        auto* made = new EndingCaptures;
        qAddPostRoutine([] {
            std::vector<QThread*> threads;
            {
                const std::lock_guard<std::mutex> guard(endingCaptures().lock);
                threads = endingCaptures().threads;
            }
            for (QThread* thread : threads) thread->wait();
        });
        return made;
    }();
    return *ending;
}

void trackCapture(QThread* thread) {
    EndingCaptures& ending = endingCaptures();
    {
        const std::lock_guard<std::mutex> guard(ending.lock);
        ending.threads.push_back(thread);
    }
    // Emitted on the capture thread as it ends, before its queued deleteLater can run on the GUI thread.
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        EndingCaptures& captures = endingCaptures();
        const std::lock_guard<std::mutex> guard(captures.lock);
        captures.threads.erase(std::remove(captures.threads.begin(), captures.threads.end(), thread), captures.threads.end());
    }, Qt::DirectConnection);
}

}

// Lives on the capture thread: owns the source and cuts what it reads into whole blocks in a buffer
// allocated once at the start.
class CaptureReader final : public QObject {
    Q_OBJECT
public:
    CaptureReader(int channels, int framesPerBlock, MediaKit::AudioCapture::Block block, std::shared_ptr<CaptureGate> gate)
        : wanted_(channels), frames_(framesPerBlock), block_(std::move(block)), gate_(std::move(gate)) {}

    // On the capture thread: opens the device and tells how it went.
    void start() {
        const bool ok = open();
        Q_EMIT opened(ok, ok ? channels_ : 0, ok ? format_.sampleRate() : 0.0);
    }

    void close() {
        if (source_) {
            source_->stop();
            delete source_;
        }
        source_ = nullptr;
        io_ = nullptr;
    }

Q_SIGNALS:
    void opened(bool ok, int channels, double rate);

private:
    bool open() {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) return false;
        QAudioFormat format;
        format.setSampleRate(device.preferredFormat().sampleRate() > 0 ? device.preferredFormat().sampleRate() : 48000);
        format.setChannelCount(std::clamp(device.maximumChannelCount(), 1, std::max(1, wanted_)));
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format)) {
            format.setSampleFormat(QAudioFormat::Int16);
            if (!device.isFormatSupported(format)) return false;
        }
        format_ = format;
        channels_ = format.channelCount();
        pending_.assign(std::size_t(frames_) * std::size_t(channels_), 0.0f);
        filled_ = 0;
        carried_ = 0;
        source_ = new QAudioSource(device, format, this);
        // About two blocks of room in the system's buffer: a late read loses nothing, a quick one
        // waits little.
        source_->setBufferSize(format.bytesForFrames(frames_ * 4));
        io_ = source_->start();
        if (!io_ || source_->error() != QAudio::NoError) {
            close();
            return false;
        }
        connect(io_, &QIODevice::readyRead, this, &CaptureReader::read);
        return true;
    }

    void read() {
        if (!io_) return;
        const int bytesPerSample = format_.bytesPerSample();
        // The source's device does not tell how much is waiting: read until it gives nothing, keeping
        // a sample cut in two for the next read.
        char raw[8192];
        for (;;) {
            const qint64 got = io_->read(raw + carried_, qint64(sizeof raw) - carried_);
            if (got <= 0) break;
            const qint64 have = carried_ + got;
            const int samples = int(have / bytesPerSample);
            for (int i = 0; i < samples; ++i) {
                float value;
                if (format_.sampleFormat() == QAudioFormat::Float) memcpy(&value, raw + std::size_t(i) * 4, 4);
                else {
                    qint16 v;
                    memcpy(&v, raw + std::size_t(i) * 2, 2);
                    value = float(v) / 32768.0f;
                }
                pending_[filled_++] = value;
                if (filled_ == pending_.size()) {
                    {
                        const std::lock_guard<std::mutex> guard(gate_->lock);
                        if (gate_->open) block_(pending_.data(), frames_, channels_, format_.sampleRate());
                    }
                    filled_ = 0;
                }
            }
            carried_ = int(have - qint64(samples) * bytesPerSample);
            if (carried_ > 0) memmove(raw, raw + std::size_t(samples) * std::size_t(bytesPerSample), std::size_t(carried_));
        }
    }

    int wanted_;
    int frames_;
    MediaKit::AudioCapture::Block block_;
    std::shared_ptr<CaptureGate> gate_;
    QAudioFormat format_;
    int channels_ = 1;
    std::vector<float> pending_;
    std::size_t filled_ = 0;
    int carried_ = 0;
    QAudioSource* source_ = nullptr;
    QIODevice* io_ = nullptr;
};

MicrophoneCapture::MicrophoneCapture() : devices_(new QMediaDevices(this)) {
    connect(devices_, &QMediaDevices::audioInputsChanged, this, [this] {
        if (changed_) changed_();
    });
}

MicrophoneCapture::~MicrophoneCapture() { stop(); }

void MicrophoneCapture::start(int channels, int framesPerBlock, Block block, std::function<void(bool)> opened) {
    stop();
    const int generation = generation_;
    opened_ = std::move(opened);
    if (framesPerBlock <= 0 || !block) {
        QMetaObject::invokeMethod(this, [this, generation] { answer(generation, false, 0, 0); }, Qt::QueuedConnection);
        return;
    }
    // The device opens on the capture's own thread (the sound server may take a while); its answer
    // comes back queued, and nothing here waits for it.
    gate_ = std::make_shared<CaptureGate>();
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("microphone"));
    trackCapture(thread_);
    connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    reader_ = new CaptureReader(channels, framesPerBlock, std::move(block), gate_);
    reader_->moveToThread(thread_);
    connect(reader_, &CaptureReader::opened, this,
            [this, generation](bool ok, int inputChannels, double inputRate) { answer(generation, ok, inputChannels, inputRate); });
    thread_->start();
    QMetaObject::invokeMethod(reader_, &CaptureReader::start, Qt::QueuedConnection);
}

void MicrophoneCapture::answer(int generation, bool ok, int inputChannels, double inputRate) {
    // A stop or a newer start came first: this answer is for nobody.
    if (generation != generation_ || !opened_) return;
    const std::function<void(bool)> opened = std::exchange(opened_, nullptr);
    if (ok) {
        running_ = true;
        channels_ = inputChannels;
        rate_ = inputRate;
    } else {
        stop();
    }
    opened(ok);
}

void MicrophoneCapture::stop() {
    ++generation_;
    opened_ = nullptr;
    running_ = false;
    channels_ = 0;
    rate_ = 0;
    if (gate_) {
        const std::lock_guard<std::mutex> guard(gate_->lock);
        gate_->open = false;
    }
    gate_.reset();
    if (!thread_) return;
    // The device is closed on its own thread, which then ends and is deleted; nothing here waits.
    CaptureReader* reader = std::exchange(reader_, nullptr);
    thread_ = nullptr;
    QMetaObject::invokeMethod(reader, [reader] {
        reader->close();
        delete reader;
        QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
}

bool MicrophoneCapture::isRunning() const { return running_; }

void MicrophoneCapture::setInputsChanged(std::function<void()> changed) { changed_ = std::move(changed); }

#include "moc_MicrophoneCapture.cpp"
#include "MicrophoneCapture.moc"
