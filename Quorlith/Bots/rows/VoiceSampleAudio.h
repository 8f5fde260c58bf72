#pragma once

#include "Quorlith/Platform/PcmFormat.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

// A sample decoded in memory: its PCM, the PCM's format, and its loudness in dBFS for every 20 ms of
// the first channel, made once so that reading a level while it plays costs a lookup.
struct DecodedSample {
    QByteArray pcm;
    PcmFormat format;
    std::vector<float> envelope;

    static constexpr int envelopeStepMs = 20;
    // The loudness of the first channel per 20 ms, in dBFS (-inf for silence).
    [[nodiscard]] static std::vector<float> envelopeOf(const QByteArray& pcm, const PcmFormat& format);
};

// Where the voice sample player decodes and plays a sample. The application's decodes with the
// system's decoder and plays on the default output; tests give their own.
class VoiceSampleAudio {
public:
    virtual ~VoiceSampleAudio() = default;
    // Decodes the bytes in memory, then calls `done` on the GUI thread with the sample, or with none when
    // the bytes are no audio the system can read. A later decode or stop() drops an earlier one.
    virtual void decode(QByteArray bytes, std::function<void(std::optional<DecodedSample>)> done) = 0;
    // Starts playing; false when it cannot (no output device). `ended` is called on the GUI thread when
    // the sample has played to its end, not after stop().
    virtual bool play(const DecodedSample& sample, std::function<void()> ended) = 0;
    virtual void stop() = 0;
    // How far the playing sample has got, in milliseconds. Must not allocate.
    [[nodiscard]] virtual qint64 playedMs() const = 0;
};
