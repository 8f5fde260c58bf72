#pragma once

#include <QString>
#include <QStringList>

// Open at login, the desktop's way: an XDG autostart entry ("quorlith.desktop" in the user's autostart
// folder) whose command starts this executable with the launch argument "--autostart". A start that
// carries that argument is a start at login: the application then shows no window and lives in the
// tray.
//
// The entry is ours alone: it is written whole, and turning open-at-login off removes it. An entry the
// user turned off in the desktop's settings (Hidden=true, or X-GNOME-Autostart-enabled=false) counts
// as off.
class LoginItem final {
public:
    // The launch argument that marks a start at login.
    static inline const QString launchArgument = QStringLiteral("--autostart");

    // `autostartFolder` empty: the user's autostart folder ($XDG_CONFIG_HOME/autostart).
    explicit LoginItem(QString autostartFolder = {});

    [[nodiscard]] QString entryPath() const;
    // Whether the entry exists and is not turned off.
    [[nodiscard]] bool isEnabled() const;
    // Writes the entry for `executable` (this process's executable when empty) or removes it. Returns
    // whether the entry is now as asked.
    bool setEnabled(bool enabled, const QString& executable = {});

    // Whether these launch arguments mark a start at login.
    [[nodiscard]] static bool launchedAsLoginItem(const QStringList& arguments);
    // Whether this process was started at login.
    [[nodiscard]] static bool launchedAsLoginItem();

    // The entry's Exec= value: the executable quoted as desktop entries require, then the argument.
    [[nodiscard]] static QString execLine(const QString& executable);
    // The whole entry's text.
    [[nodiscard]] static QString entryText(const QString& executable);

private:
    QString folder_;
};
