#include "Quorlith/Views/QLTips.h"

#include "Quorlith/Views/QLTip.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Views/SpiritTip.h"

QLTips::QLTips(Preferences& preferences) : preferences_(preferences) {}

void QLTips::resetAll() {
    preferences_.setFlag(resetNextLaunchKey, true);
    preferences_.setFlag(showKey, true);
}

void QLTips::configure(Preferences& preferences) {
    if (!preferences.flag(resetNextLaunchKey).value_or(false)) return;
    SpiritTip::resetStore(preferences);
    QLTipRow::resetClosed(preferences);
    // Consumed: the launch after this one keeps what the owner does with the tips from now on.
    preferences.remove(resetNextLaunchKey);
}
