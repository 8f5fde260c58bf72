/*
 * Mixes a stepped 64-bit state into values and narrows them to bounded integers, which the unit
 * and range draws scale to doubles; order matters, as every draw advances the state.
 */
#include "Quorlith/BotFace/SeededRandom.h"

#include <QRandomGenerator>

namespace {

constexpr quint64 golden = 0x9E3779B97F4A7C15ULL;
constexpr quint64 twoTo53 = quint64(1) << 53;
constexpr double twoToMinus53 = 1.0 / double(twoTo53);

// Multiply-high with rejection over any source of 64-bit values.
template <typename Source>
quint64 below(quint64 n, Source&& source) {
    using u128 = unsigned __int128;
    u128 m = u128(source()) * n;
    // Only a low half below n can be biased, so other draws skip the division. For n = 3 the
    // threshold is 2^64 mod 3 = 1, so only a low half of 0 draws again.
    if (quint64(m) < n) {
        const quint64 threshold = (0 - n) % n;  // (2^64 - n) mod n
        while (quint64(m) < threshold) m = u128(source()) * n;
    }
    return quint64(m >> 64);
}

}  // namespace

quint64 SeededRandom::next() {
    state += golden;
    quint64 z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double SeededRandom::draw(DoubleRange range) {
    const quint64 r = randomBelow(twoTo53 + 1, *this);
    if (r == twoTo53) return range.upper;
    return range.lower + (range.upper - range.lower) * (double(r) * twoToMinus53);
}

double SeededRandom::unit() { return double(randomBelow(twoTo53 + 1, *this)) * twoToMinus53; }

bool SeededRandom::coin() { return ((next() >> 17) & 1) == 0; }

quint64 randomBelow(quint64 n, SeededRandom& generator) {
    return below(n, [&generator] { return generator.next(); });
}

quint64 systemRandomBelow(quint64 n) {
    return below(n, [] { return QRandomGenerator::system()->generate64(); });
}
