#include "Quorlith/Media/MicrophoneCapture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <vector>

// Lives on the capture thread: owns the source and cuts what it reads into whole blocks in a buffer
// allocated once at the start.
class CaptureReader final : public QObject {
public:
    CaptureReader(int channels, int framesPerBlock, MediaKit::AudioCapture::Block block)
        : wanted_(channels), frames_(framesPerBlock), block_(std::move(block)) {}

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

    [[nodiscard]] int channels() const { return channels_; }
    [[nodiscard]] double rate() const { return format_.sampleRate(); }

    void close() {
        if (source_) {
            source_->stop();
            delete source_;
        }
        source_ = nullptr;
        io_ = nullptr;
    }

private:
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
                    block_(pending_.data(), frames_, channels_, format_.sampleRate());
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

bool MicrophoneCapture::start(int channels, int framesPerBlock, Block block) {
    stop();
    if (framesPerBlock <= 0 || !block) return false;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("microphone"));
    reader_ = new CaptureReader(channels, framesPerBlock, std::move(block));
    reader_->moveToThread(thread_);
    thread_->start();
    bool opened = false;
    QMetaObject::invokeMethod(reader_, [this, &opened] {
        opened = reader_->open();
        channels_ = opened ? reader_->channels() : 0;
        rate_ = opened ? reader_->rate() : 0;
    }, Qt::BlockingQueuedConnection);
    if (!opened) stop();
    return opened;
}

void MicrophoneCapture::stop() {
    if (!thread_) return;
    CaptureReader* reader = reader_;
    QMetaObject::invokeMethod(reader, [reader] {
        reader->close();
        delete reader;
    }, Qt::BlockingQueuedConnection);
    reader_ = nullptr;
    channels_ = 0;
    rate_ = 0;
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

bool MicrophoneCapture::isRunning() const { return reader_ != nullptr; }

void MicrophoneCapture::setInputsChanged(std::function<void()> changed) { changed_ = std::move(changed); }

#include "moc_MicrophoneCapture.cpp"
