/*
 * Keeps the newest samples in a circular buffer and hands them out as flat copies. write() moves
 * the write position, filled count and running total together; the readers count back from that
 * position and leave the wrap to copyOut().
 */
#include "Quorlith/VoiceCore/Input/SampleRing.h"

#include <algorithm>
#include <cstring>

SampleRing::SampleRing(int capacity) : buffer_(std::size_t(std::max(1, capacity)), 0.0f) {}

void SampleRing::write(const float* samples, int count) {
    if (!samples || count <= 0) return;
    const int capacity = int(buffer_.size());
    const int k = std::min(count, capacity);
    // A block longer than the ring loses its oldest part: with capacity 4 and 6 samples, the first
    // 2 are skipped. total_ still counts all 6, so absolute positions keep matching the stream.
    const float* from = samples + (count - k);
    int done = 0;
    while (done < k) {
        const int piece = std::min(k - done, capacity - writeIndex_);
        std::memcpy(buffer_.data() + writeIndex_, from + done, std::size_t(piece) * sizeof(float));
        writeIndex_ = (writeIndex_ + piece) % capacity;
        done += piece;
    }
    filled_ = int(std::min<long long>(filled_ + (long long)count, capacity));
    total_ += count;
}

// Needs `start` inside the buffer and `count` no larger than it, so one wrap is enough.
void SampleRing::copyOut(int start, int count, float* out) const {
    const int capacity = int(buffer_.size());
    const int first = std::min(count, capacity - start);
    std::memcpy(out, buffer_.data() + start, std::size_t(first) * sizeof(float));
    if (count > first) std::memcpy(out + first, buffer_.data(), std::size_t(count - first) * sizeof(float));
}

SampleRing::Block SampleRing::latest(int count) const {
    Block block;
    block.rate = rate_;
    const int m = std::clamp(count, 0, filled_);
    if (m == 0) return block;
    const int capacity = int(buffer_.size());
    block.samples.resize(std::size_t(m));
    copyOut(((writeIndex_ - m) % capacity + capacity) % capacity, m, block.samples.data());
    return block;
}

std::optional<std::vector<float>> SampleRing::samples(long long end, int count) const {
    const long long back = total_ - end;
    if (back < 0 || count <= 0 || filled_ < count + back) return std::nullopt;
    const long long capacity = (long long)buffer_.size();
    // With capacity 8, total 20 and write index 4, asking for 3 samples ending at 18 gives back =
    // 2 and start = -1, wrapped to 7: slots 7, 0 and 1 hold samples 15 to 17.
    const long long start = (((writeIndex_ - back - count) % capacity) + capacity) % capacity;
    std::vector<float> out(static_cast<std::size_t>(count));
    copyOut(int(start), count, out.data());
    return out;
}

// Old samples stay in memory but cannot be read, as filled_ is 0. The rate is kept.
void SampleRing::reset() {
    writeIndex_ = 0;
    filled_ = 0;
    total_ = 0;
}

void SampleRing::reset(double rate) {
    reset();
    rate_ = rate;
}
