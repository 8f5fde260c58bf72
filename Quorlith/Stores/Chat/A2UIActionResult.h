#pragma once

#include "Quorlith/Wire/CardActionRecords.h"

#include <QString>

// How one card answer went, for the card view.
struct A2UIActionResult {
    enum class Kind { ok, answeredElsewhere, expired, failed };
    Kind kind = Kind::ok;
    QString words;  // for `failed`: the sentence shown beside the retry

    static A2UIActionResult ok() { return {Kind::ok, {}}; }
    static A2UIActionResult answeredElsewhere() { return {Kind::answeredElsewhere, {}}; }
    static A2UIActionResult expired() { return {Kind::expired, {}}; }
    static A2UIActionResult failed(QString words) { return {Kind::failed, std::move(words)}; }
    friend bool operator==(const A2UIActionResult&, const A2UIActionResult&) = default;
};
