#pragma once

#include "Quorlith/Platform/MediaKit.h"

#include <QAudioFormat>
#include <QObject>
#include <QPointer>

class QAudioDecoder;
class QAudioSink;
class QBuffer;

// Sound files decoded in memory with QAudioDecoder, PCM played with QAudioSink on the default output.
// No output device (a headless machine) means nothing can play.
class SampleOutput final : public QObject, public MediaKit::SampleAudio {
public:
    SampleOutput() = default;
    ~SampleOutput() override;

    void decode(QByteArray bytes, std::function<void(std::optional<MediaKit::Pcm>)> done) override;
    bool play(const MediaKit::Pcm& pcm, std::function<void()> ended) override;
    void stop() override;
    [[nodiscard]] qint64 playedMs() const override;

    // Between Qt Multimedia's format and ours; an unknown sample kind on either side is invalid.
    [[nodiscard]] static PcmFormat pcmFormatOf(const QAudioFormat& format);
    [[nodiscard]] static QAudioFormat audioFormatOf(const PcmFormat& format);

private:
    void endDecode();

    QPointer<QAudioDecoder> decoder_;
    QPointer<QBuffer> source_;
    QPointer<QAudioSink> sink_;
    QPointer<QBuffer> output_;
    QByteArray playing_;
};
