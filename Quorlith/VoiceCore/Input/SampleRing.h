#pragma once

#include <mutex>
#include <optional>
#include <vector>

// The newest samples of one channel, allocated once. The ring never locks for itself: every caller
// holds `lock` around each operation, and a write (the audio thread's) is at most two copies.
class SampleRing {
public:
    explicit SampleRing(int capacity);

    // Stores the newest min(count, capacity) samples of the block.
    void write(const float* samples, int count);
    // The newest min(count, filled) samples in time order, with the rate.
    struct Block {
        std::vector<float> samples;
        double rate = 0;
    };
    [[nodiscard]] Block latest(int count) const;
    // The `count` samples that end at absolute position `end` (samples written since the last reset),
    // or none for a position in the future or samples already overwritten.
    [[nodiscard]] std::optional<std::vector<float>> samples(long long end, int count) const;
    void reset();
    void reset(double rate);

    [[nodiscard]] int capacity() const { return int(buffer_.size()); }
    [[nodiscard]] int filled() const { return filled_; }
    [[nodiscard]] long long total() const { return total_; }
    [[nodiscard]] double rate() const { return rate_; }

    mutable std::mutex lock;

private:
    void copyOut(int start, int count, float* out) const;

    std::vector<float> buffer_;
    int writeIndex_ = 0;
    int filled_ = 0;
    long long total_ = 0;
    double rate_ = 0;
};
