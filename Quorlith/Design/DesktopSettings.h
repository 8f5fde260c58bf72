#pragma once

#include "Quorlith/Platform/SystemMotion.h"

#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <optional>

// The desktop's appearance and motion settings that Qt 6.4 does not report: dark or light appearance,
// increased contrast and reduced motion, read from the desktop portal's settings over D-Bus and
// followed live. Without a portal the appearance falls back to the lightness of the application
// palette, contrast is standard and motion is not reduced. Changes repaint every widget.
//
// What it finds is handed to the application, where the kit's free helpers read it while painting
// and animating: the appearance as the application palette (the adaptive colours follow the
// palette's lightness), reduced motion as a property of the application object. One object of this
// class per process (the UI kit's) keeps them; without one, colours follow the palette and nothing
// is reduced.
class DesktopSettings final : public QObject {
    Q_OBJECT
public:
    // The application properties the motion helpers read: the desktop's reduce-motion setting, and
    // the launch argument "-QLReduceMotion" (a bool each).
    static constexpr const char* systemReduceMotionProperty = SystemMotion::reduceMotionProperty;
    static constexpr const char* launchReduceMotionProperty = "quorlith.launchReduceMotion";

    // `launchArguments` are the process's arguments (the gallery and tests pass their own); the
    // portal is watched once the event loop runs.
    explicit DesktopSettings(const QStringList& launchArguments, QObject* parent = nullptr);
    ~DesktopSettings() override;

    // Dark appearance now (an override wins, then the portal, then the palette's lightness).
    [[nodiscard]] bool dark() const;
    // The desktop's reduce-motion setting now (an override wins, then the portal).
    [[nodiscard]] bool reduceMotion() const;
    // Whether the desktop asks for higher contrast now (an override wins, then the portal).
    [[nodiscard]] bool increasedContrast() const;

    // Forces a value (the gallery, screenshots and tests); nothing restores the desktop's value.
    void setDarkOverride(std::optional<bool> dark);
    void setReduceMotionOverride(std::optional<bool> reduce);
    void setIncreasedContrastOverride(std::optional<bool> increased);

public Q_SLOTS:
    // Applies one portal setting as it arrives (namespace, key, value), also used by tests to play
    // the portal's part.
    void applyPortalSetting(const QString& group, const QString& key, const QVariant& value);

private Q_SLOTS:
    // The portal's SettingChanged signal, taken whole (namespace, key, value in a variant): a slot of
    // typed arguments is matched against the signal's types, which a variant value fails.
    void portalSettingChanged(const QDBusMessage& message);

Q_SIGNALS:
    void appearanceChanged(bool dark);
    void reduceMotionChanged(bool reduce);

private:
    void watchPortal();
    void publishReduceMotion();
    void readPortal(const QString& group, const QString& key);
    void setPortalDark(std::optional<bool> dark);
    void setPortalReduceMotion(std::optional<bool> reduce);
    void setPortalContrast(std::optional<bool> increased);
    void announceAppearance(bool before);
    void announceReduceMotion(bool before);
    void announceContrast(bool before);

    // -1 none, 0 false, 1 true; atomics because the colours may be read while painting off the GUI thread.
    std::atomic<int> darkOverride_{-1};
    std::atomic<int> portalDark_{-1};
    std::atomic<int> reduceOverride_{-1};
    std::atomic<int> portalReduce_{-1};
    std::atomic<int> contrastOverride_{-1};
    std::atomic<int> portalContrast_{-1};
};
