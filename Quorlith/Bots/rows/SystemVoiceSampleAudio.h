#pragma once

#include "Quorlith/Bots/rows/VoiceSampleAudio.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QAudioDecoder;
class QAudioSink;
class QBuffer;

// The system's sample audio: QAudioDecoder over the bytes in memory, QAudioSink on the default
// output. No output device (a headless machine) means a sample cannot play.
class SystemVoiceSampleAudio final : public QObject, public VoiceSampleAudio {
    Q_OBJECT
public:
    explicit SystemVoiceSampleAudio(QObject* parent = nullptr);
    ~SystemVoiceSampleAudio() override;

    void decode(QByteArray bytes, std::function<void(std::optional<DecodedSample>)> done) override;
    bool play(const DecodedSample& sample, std::function<void()> ended) override;
    void stop() override;
    [[nodiscard]] qint64 playedMs() const override;

private:
    void endDecode();

    QPointer<QAudioDecoder> decoder_;
    QPointer<QBuffer> source_;
    QPointer<QAudioSink> sink_;
    QPointer<QBuffer> output_;
    QByteArray playing_;
};
