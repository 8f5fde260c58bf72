/*
 * Keeps the tips' state entirely in Preferences: one switch, one shown record per tip and a reset
 * flag that resetAll() sets and configure() acts on at the next launch.
 */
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
    // Without an id, shownKey gives the prefix the tips' records share, so the switch and the
    // reset flag stay out of this removal.
    for (const QString& key : preferences.keys(shownKey({}))) preferences.remove(key);
    SpiritTip::resetStore(preferences);
    // Consumed: the launch after this one keeps what the owner does with the tips from now on.
    preferences.setFlag(resetNextLaunchKey, false);
}

bool QLTips::on(const Preferences& preferences) { return preferences.flag(showKey).value_or(true); }

bool QLTips::wasShown(const Preferences& preferences, const QString& id) { return preferences.flag(shownKey(id)).value_or(false); }

void QLTips::markShown(Preferences& preferences, const QString& id) {
    if (!wasShown(preferences, id)) preferences.setFlag(shownKey(id), true);
}

const QLTip* QLTips::current(const Preferences& preferences, const QList<QLTip>& group) {
    if (!on(preferences)) return nullptr;
    // The result points into the caller's list, which must stay alive and unchanged while the
    // pointer is used.
    for (const QLTip& tip : group)
        if (!wasShown(preferences, tip.id)) return &tip;
    return nullptr;
}

QList<QLTip> QLTips::composerTips() { return {QLTip::voice(), QLTip::model()}; }
