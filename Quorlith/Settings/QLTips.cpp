/*
 * Asks for a reset of the tips by raising two flags in the preferences.
 */
#include "Quorlith/Settings/QLTips.h"

#include "Quorlith/Platform/Preferences.h"

QLTips::QLTips(Preferences& preferences) : preferences_(preferences) {}

void QLTips::resetAll() {
    preferences_.setFlag(resetNextLaunchKey, true);
    preferences_.setFlag(showKey, true);
}
