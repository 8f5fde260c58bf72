#pragma once

#include <QString>

class Preferences;
struct QLTip;

// The in-app tip at the top of a spirit and memory pane: "Give your bot a Spirit". Shown while tips are
// on ("quorlith.tips.show", missing counts as on) and until the owner first presses "Edit Spirit".
// The tips reset ("Show tips again") sets "quorlith.tips.resetNextLaunch"; the next launch's tips
// set-up calls resetStore, so the tip shows again.
class SpiritTip final {
public:
    explicit SpiritTip(Preferences& preferences) : preferences_(preferences) {}

    [[nodiscard]] bool shouldShow() const;
    // The owner acted on it: it does not show again until the tips are reset.
    void invalidate();
    // Forgets that the tip was acted on.
    static void resetStore(Preferences& preferences);
    // The tip as the app's inline tip card shows it.
    [[nodiscard]] static QLTip tip();

    static inline const QString title = QStringLiteral("Give your bot a Spirit");
    static inline const QString message = QStringLiteral("Edit how it talks and what it remembers about you.");
    static inline const QString doneKey = QStringLiteral("quorlith.tips.shown.spirit");
    static inline const QString showKey = QStringLiteral("quorlith.tips.show");

private:
    Preferences& preferences_;
};
