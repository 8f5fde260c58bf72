#include "Quorlith/BotFace/BotPersonality.h"

#include "Quorlith/BotFace/BotLook.h"

BotPersonality BotPersonality::fromHash(quint64 hash) {
    const auto byte = [hash](int i) { return double((hash >> (8 * i)) & 0xFF) / 255.0; };
    BotPersonality traits;
    // Both blink bounds come from the same byte, so a quick blinker is quick at both ends.
    traits.blinkEvery = {2.6 + 2.4 * byte(0), 4.8 + 3.2 * byte(0)};
    traits.glanceEvery = {3.0 + 3.0 * byte(1), 6.5 + 4.0 * byte(2)};
    traits.glanceReach = 0.06 + 0.06 * byte(3);
    traits.doubleBlinkChance = 0.10 + 0.25 * byte(4);
    return traits;
}

BotPersonality BotPersonality::forKey(QStringView key) {
    return fromHash(stableHash(QString(key.toString() + QStringLiteral(".rhythm"))));
}
