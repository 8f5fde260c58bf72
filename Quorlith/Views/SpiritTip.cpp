/*
 * Decides from two preference flags, read afresh on each call, whether the tip shows; invalidate
 * and resetStore touch just the done flag.
 */
#include "Quorlith/Views/SpiritTip.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Views/QLTip.h"

bool SpiritTip::shouldShow() const {
    return preferences_.flag(showKey).value_or(true) && !preferences_.flag(doneKey).value_or(false);
}

void SpiritTip::invalidate() { preferences_.setFlag(doneKey, true); }

void SpiritTip::resetStore(Preferences& preferences) { preferences.remove(doneKey); }

QLTip SpiritTip::tip() {
    return {QStringLiteral("spirit"), title, message};
}
