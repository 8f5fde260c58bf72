#pragma once

#include <QHash>
#include <QHashFunctions>

#include <cstddef>
#include <optional>

// Hashing a record member by member: an optional is hashed with a mark of its presence first, so
// an absent value never hashes as a present one would (an absent count and a count of -1, say).
template <class T>
[[nodiscard]] size_t qHashOptional(const std::optional<T>& value, size_t seed) {
    return value ? qHash(*value, qHash(1, seed)) : qHash(0, seed);
}
