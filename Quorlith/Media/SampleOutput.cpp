/*
 * Turns the bytes of a sound file into one block of PCM and plays such a block through an audio
 * sink, mapping sample formats both ways between Qt and PcmFormat. One decode and one playback are
 * held at a time, and a new call first ends the one before it. Results arrive later through Qt
 * signals, so the handlers that end a decode or a playback first check that their object is still
 * the current one.
 */
#include "Quorlith/Media/SampleOutput.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

// The sink reads from playing_, and members are destroyed before QObject deletes its children, so
// playback has to end here.
SampleOutput::~SampleOutput() { stop(); }

PcmFormat SampleOutput::pcmFormatOf(const QAudioFormat& format) {
    PcmFormat pcm;
    pcm.sampleRate = format.sampleRate();
    pcm.channelCount = format.channelCount();
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8: pcm.sampleKind = PcmFormat::SampleKind::uint8; break;
    case QAudioFormat::Int16: pcm.sampleKind = PcmFormat::SampleKind::int16; break;
    case QAudioFormat::Int32: pcm.sampleKind = PcmFormat::SampleKind::int32; break;
    case QAudioFormat::Float: pcm.sampleKind = PcmFormat::SampleKind::float32; break;
    default: pcm.sampleKind = PcmFormat::SampleKind::unknown; break;
    }
    return pcm;
}

QAudioFormat SampleOutput::audioFormatOf(const PcmFormat& pcm) {
    QAudioFormat format;
    format.setSampleRate(pcm.sampleRate);
    format.setChannelCount(pcm.channelCount);
    switch (pcm.sampleKind) {
    case PcmFormat::SampleKind::uint8: format.setSampleFormat(QAudioFormat::UInt8); break;
    case PcmFormat::SampleKind::int16: format.setSampleFormat(QAudioFormat::Int16); break;
    case PcmFormat::SampleKind::int32: format.setSampleFormat(QAudioFormat::Int32); break;
    case PcmFormat::SampleKind::float32: format.setSampleFormat(QAudioFormat::Float); break;
    case PcmFormat::SampleKind::unknown: format.setSampleFormat(QAudioFormat::Unknown); break;
    }
    return format;
}

// Also runs from inside the decoder's own signals, hence deleteLater rather than delete.
// Disconnecting before the stop keeps late signals from reaching a handler.
void SampleOutput::endDecode() {
    if (decoder_) {
        decoder_->disconnect(this);
        decoder_->stop();
        decoder_->deleteLater();
    }
    if (source_) source_->deleteLater();
}

void SampleOutput::decode(QByteArray bytes, std::function<void(std::optional<MediaKit::Pcm>)> done) {
    endDecode();
    auto* decoder = new QAudioDecoder(this);
    auto* source = new QBuffer(decoder);
    source->setData(bytes);
    source->open(QIODevice::ReadOnly);
    decoder->setSourceDevice(source);
    decoder_ = decoder;
    source_ = source;
    // Qt's format of the buffers as they come; ours is made from it once at the end.
    struct Decoded {
        QByteArray data;
        QAudioFormat format;
    };
    // Shared, because the buffer handler and both copies of finish must see the same bytes.
    auto decoded = std::make_shared<Decoded>();
    auto finish = [this, decoder, decoded, done](bool ok) {
        if (decoder_ != decoder) return;
        endDecode();
        const PcmFormat format = pcmFormatOf(decoded->format);
        // Decoding that ends normally but yields no bytes or no usable format still counts as a
        // failure.
        if (!ok || decoded->data.isEmpty() || !format.isValid()) {
            done(std::nullopt);
            return;
        }
        done(MediaKit::Pcm{std::move(decoded->data), format});
    };
    connect(decoder, &QAudioDecoder::bufferReady, this, [decoder, decoded] {
        const QAudioBuffer buffer = decoder->read();
        if (!buffer.isValid()) return;
        decoded->format = buffer.format();
        decoded->data.append(buffer.constData<char>(), buffer.byteCount());
    });
    connect(decoder, &QAudioDecoder::finished, this, [finish] { finish(true); });
    connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this,
            [finish](QAudioDecoder::Error) { finish(false); });
    decoder->start();
}

bool SampleOutput::play(const MediaKit::Pcm& pcm, std::function<void()> ended) {
    stop();
    const QAudioFormat format = audioFormatOf(pcm.format);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format)) return false;
    // QBuffer only points at the array it is given, so the bytes are kept in a member that lasts
    // as long as the playback.
    playing_ = pcm.data;
    auto* output = new QBuffer(&playing_, this);
    output->open(QIODevice::ReadOnly);
    auto* sink = new QAudioSink(device, format, this);
    connect(sink, &QAudioSink::stateChanged, this, [this, sink, ended](QAudio::State state) {
        // Idle means the sink has run out of data, which for a buffer in memory is its end.
        if (state != QAudio::IdleState || sink_ != sink) return;
        // Stopping comes before the callback, so that ended may start the next sound without
        // having it cut off here.
        stop();
        if (ended) ended();
    });
    sink_ = sink;
    output_ = output;
    sink->start(output);
    if (sink->error() != QAudio::NoError) {
        stop();
        return false;
    }
    return true;
}

void SampleOutput::stop() {
    if (sink_) {
        QAudioSink* sink = sink_;
        // Cleared and disconnected before the sink stops, so the state change this causes never
        // counts as a natural end and ended is not called.
        sink_ = nullptr;
        sink->disconnect(this);
        sink->stop();
        sink->deleteLater();
    }
    if (output_) output_->deleteLater();
}

// Whole milliseconds, rounded down: 1999 microseconds give 1. Once stopped, the answer is 0 again.
qint64 SampleOutput::playedMs() const { return sink_ ? sink_->processedUSecs() / 1000 : 0; }
