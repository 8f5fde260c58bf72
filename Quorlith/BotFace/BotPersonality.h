#pragma once

// The timing traits of a bot, derived from its seed text: how often it blinks and glances, how far a
// glance goes and how often a blink comes twice.

#include "Quorlith/BotFace/SeededRandom.h"

#include <QStringView>

struct BotPersonality {
    DoubleRange blinkEvery;          // seconds to the next blink
    DoubleRange glanceEvery;         // seconds to the next glance
    double glanceReach = 0.06;       // gaze units
    double doubleBlinkChance = 0.10; // probability

    // The traits of a seed text: hashes the text with ".rhythm" appended.
    [[nodiscard]] static BotPersonality forKey(QStringView key);
    // The traits read from the low five bytes of a hash.
    [[nodiscard]] static BotPersonality fromHash(quint64 hash);

    friend bool operator==(const BotPersonality&, const BotPersonality&) = default;
};
