#pragma once

#include <QList>
#include <QString>

class Preferences;
struct QLTip;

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

    // The tips' one switch ("quorlith.tips.show"; absent, or not a yes/no, means on).
    [[nodiscard]] static bool on(const Preferences& preferences);
    // Each tip shows once: the record that it was on screen, kept until a reset and the launch after it.
    [[nodiscard]] static QString shownKey(const QString& id) { return QStringLiteral("quorlith.tips.shown.") + id; }
    [[nodiscard]] static bool wasShown(const Preferences& preferences, const QString& id);
    static void markShown(Preferences& preferences, const QString& id);
    // The tip an ordered group offers now: its first member not shown yet, none while the tips are off.
    [[nodiscard]] static const QLTip* current(const Preferences& preferences, const QList<QLTip>& group);
    // The chat composer's group: the microphone's tip, then the model's.
    [[nodiscard]] static QList<QLTip> composerTips();

    static inline const QString resetNextLaunchKey = QStringLiteral("quorlith.tips.resetNextLaunch");
    static inline const QString showKey = QStringLiteral("quorlith.tips.show");

private:
    Preferences& preferences_;
};
