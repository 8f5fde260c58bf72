#pragma once

#include <QHash>
#include <QHashFunctions>

#include <cstddef>
#include <optional>

// Hashing a record member by member: an absent optional hashes apart from every present value.
template <class T>
[[nodiscard]] size_t qHashOptional(const std::optional<T>& value, size_t seed) {
    return value ? qHash(*value, seed) : qHash(-1, seed);
}
