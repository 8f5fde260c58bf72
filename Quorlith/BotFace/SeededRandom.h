#pragma once

// A small deterministic generator (SplitMix64) and the draws a bot's motion makes from it. A given
// seed always yields the same draws, whether a view steps the motion live or a bake samples it.

#include <QtGlobal>

// A closed range lower ... upper of doubles (lower <= upper).
struct DoubleRange {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const DoubleRange&, const DoubleRange&) = default;
};

struct SeededRandom {
    quint64 state = 0;

    // One SplitMix64 step; advances `state`.
    quint64 next();

    // A uniform double in [range.lower, range.upper]; the upper bound is reachable.
    double draw(DoubleRange range);
    double draw(double lower, double upper) { return draw(DoubleRange{lower, upper}); }
    // A uniform double in [0, 1].
    double unit();
    // A fair coin from one step: true when bit 17 of the value is 0.
    bool coin();

    // Standard uniform random bit generator, so std:: routines can be given it.
    using result_type = quint64;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type(0); }
    result_type operator()() { return next(); }
};

// A uniform integer in 0 ..< n (n > 0) by multiply-high with rejection (no bias). One step in nearly
// every case; reproducibility depends on drawing exactly this way.
quint64 randomBelow(quint64 n, SeededRandom& generator);

// The same from the system's random source: not reproducible.
[[nodiscard]] quint64 systemRandomBelow(quint64 n);
