/*
 * Cuts PCM into 20 ms windows and gives the RMS loudness of each in dBFS, or an empty list when
 * the format makes no sense.
 */
#include "Quorlith/Bots/rows/VoiceSampleAudio.h"

#include <cmath>
#include <limits>

std::vector<float> DecodedSample::envelopeOf(const QByteArray& pcm, const PcmFormat& format) {
    std::vector<float> envelope;
    const int frameBytes = format.bytesPerFrame();
    const int sampleBytes = format.bytesPerSample();
    if (frameBytes <= 0 || sampleBytes <= 0 || format.sampleRate <= 0) return envelope;
    const qsizetype frames = pcm.size() / frameBytes;
    // At 48000 Hz a window is 960 frames. The minimum of 1 matters below 50 Hz, where the division
    // gives 0 and the loop would never advance.
    const qsizetype step = qMax<qsizetype>(1, qsizetype(format.sampleRate) * envelopeStepMs / 1000);
    envelope.reserve(size_t((frames + step - 1) / step));
    for (qsizetype start = 0; start < frames; start += step) {
        const qsizetype end = qMin(frames, start + step);
        double sum = 0;
        for (qsizetype frame = start; frame < end; ++frame) {
            const float value = format.normalizedSampleValue(pcm.constData() + frame * frameBytes);
            sum += double(value) * double(value);
        }
        // The last window may be short, so the sum is divided by its real length. An RMS of 0.1
        // gives -20 dBFS.
        const double rms = std::sqrt(sum / double(end - start));
        envelope.push_back(rms > 0 ? float(20.0 * std::log10(rms)) : -std::numeric_limits<float>::infinity());
    }
    return envelope;
}
