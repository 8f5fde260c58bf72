#pragma once

#include <cstring>
#include <limits>

// The layout of decoded PCM in memory: interleaved frames of one sample per channel, in the machine's
// byte order. The executable reads and measures samples through this record so that only the media
// module needs Qt Multimedia (which converts its own format to and from it).
struct PcmFormat {
    enum class SampleKind { unknown, uint8, int16, int32, float32 };

    int sampleRate = 0;
    int channelCount = 0;
    SampleKind sampleKind = SampleKind::unknown;

    [[nodiscard]] int bytesPerSample() const {
        switch (sampleKind) {
        case SampleKind::uint8: return 1;
        case SampleKind::int16: return 2;
        case SampleKind::int32:
        case SampleKind::float32: return 4;
        case SampleKind::unknown: break;
        }
        return 0;
    }
    [[nodiscard]] int bytesPerFrame() const { return bytesPerSample() * channelCount; }
    [[nodiscard]] bool isValid() const { return sampleRate > 0 && channelCount > 0 && bytesPerSample() > 0; }

    // The sample at `data` scaled to -1...1, with the scales Qt Multimedia uses (an unsigned byte
    // divided by 127, less 1), so the loudness of a decoded sample reads as it always has.
    [[nodiscard]] float normalizedSampleValue(const char* data) const {
        switch (sampleKind) {
        case SampleKind::uint8: return float(static_cast<unsigned char>(*data)) / float(std::numeric_limits<signed char>::max()) - 1.0f;
        case SampleKind::int16: return float(read<short>(data)) / float(std::numeric_limits<short>::max());
        case SampleKind::int32: return float(read<int>(data)) / float(std::numeric_limits<int>::max());
        case SampleKind::float32: return read<float>(data);
        case SampleKind::unknown: break;
        }
        return 0.0f;
    }

    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;

private:
    // Frames of a buffer need not be aligned for their sample type.
    template <typename T>
    static T read(const char* data) {
        T value;
        std::memcpy(&value, data, sizeof value);
        return value;
    }
};
