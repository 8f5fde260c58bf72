#pragma once

#include <QString>

class Preferences;

// The tips shown here and there in the app. Bringing them back is two preference writes: the tips are
// shown again, and the record of the tips already seen is wiped at the next launch.
class QLTips final {
public:
    explicit QLTips(Preferences& preferences);

    // Every tip shows again (the seen ones from the next launch on).
    void resetAll();

    // Run once at start-up, before any screen reads a tip: after "Show tips again" it wipes the record of
    // the tips already acted on, once.
    static void configure(Preferences& preferences);

    static inline const QString resetNextLaunchKey = QStringLiteral("quorlith.tips.resetNextLaunch");
    static inline const QString showKey = QStringLiteral("quorlith.tips.show");

private:
    Preferences& preferences_;
};
