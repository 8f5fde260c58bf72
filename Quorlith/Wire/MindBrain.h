#pragma once

#include "Quorlith/Wire/Json.h"

#include <QString>
#include <optional>

// The brain summary that the Mind page shows: how many notes the shared memory holds (and whether
// that number is only a lower bound), as of when it is current, how many skills there are, and the
// rules text. Read leniently: each of "totals", "counts", "rules" and "freshness" is taken or dropped
// as a whole, and only a top level that is not an object fails.
struct MindBrain {
    struct Freshness {
        std::optional<QString> asOf;
        std::optional<QString> revision;
        std::optional<qint64> needsLook;
        static Freshness fromJson(const QJsonValue& value);
        friend bool operator==(const Freshness&, const Freshness&) = default;
    };

    std::optional<qint64> factCount;
    // The count is a lower bound: a count from "counts" that is a positive multiple of 1000 (the
    // service stops counting there). Never for a count from "totals".
    bool capped = false;
    std::optional<QString> rules;
    // The freshness time, else the newest note's time, else when the rules changed.
    std::optional<QString> newestAt;
    std::optional<qint64> skillCount;
    std::optional<Freshness> freshness;

    static MindBrain fromJson(const QJsonValue& value);
    friend bool operator==(const MindBrain&, const MindBrain&) = default;
};
