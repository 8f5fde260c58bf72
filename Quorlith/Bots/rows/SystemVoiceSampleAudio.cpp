#include "Quorlith/Bots/rows/SystemVoiceSampleAudio.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

SystemVoiceSampleAudio::SystemVoiceSampleAudio(QObject* parent) : QObject(parent) {}

SystemVoiceSampleAudio::~SystemVoiceSampleAudio() { stop(); }

void SystemVoiceSampleAudio::endDecode() {
    if (decoder_) {
        decoder_->disconnect(this);
        decoder_->stop();
        decoder_->deleteLater();
    }
    if (source_) source_->deleteLater();
}

void SystemVoiceSampleAudio::decode(QByteArray bytes, std::function<void(std::optional<DecodedSample>)> done) {
    endDecode();
    auto* decoder = new QAudioDecoder(this);
    auto* source = new QBuffer(decoder);
    source->setData(bytes);
    source->open(QIODevice::ReadOnly);
    decoder->setSourceDevice(source);
    decoder_ = decoder;
    source_ = source;
    auto pcm = std::make_shared<DecodedSample>();
    auto finish = [this, decoder, pcm, done](bool ok) {
        if (decoder_ != decoder) return;
        endDecode();
        if (!ok || pcm->pcm.isEmpty() || !pcm->format.isValid()) {
            done(std::nullopt);
            return;
        }
        pcm->envelope = DecodedSample::envelopeOf(pcm->pcm, pcm->format);
        done(std::move(*pcm));
    };
    connect(decoder, &QAudioDecoder::bufferReady, this, [decoder, pcm] {
        const QAudioBuffer buffer = decoder->read();
        if (!buffer.isValid()) return;
        pcm->format = buffer.format();
        pcm->pcm.append(buffer.constData<char>(), buffer.byteCount());
    });
    connect(decoder, &QAudioDecoder::finished, this, [finish] { finish(true); });
    connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this,
            [finish](QAudioDecoder::Error) { finish(false); });
    decoder->start();
}

bool SystemVoiceSampleAudio::play(const DecodedSample& sample, std::function<void()> ended) {
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(sample.format)) return false;
    playing_ = sample.pcm;
    auto* output = new QBuffer(&playing_, this);
    output->open(QIODevice::ReadOnly);
    auto* sink = new QAudioSink(device, sample.format, this);
    connect(sink, &QAudioSink::stateChanged, this, [this, sink, ended](QAudio::State state) {
        if (state != QAudio::IdleState || sink_ != sink) return;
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

void SystemVoiceSampleAudio::stop() {
    if (sink_) {
        QAudioSink* sink = sink_;
        sink_ = nullptr;
        sink->disconnect(this);
        sink->stop();
        sink->deleteLater();
    }
    if (output_) output_->deleteLater();
}

qint64 SystemVoiceSampleAudio::playedMs() const { return sink_ ? sink_->processedUSecs() / 1000 : 0; }
