#include "Quorlith/Platform/Permissions.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

DesktopPermissions::DesktopPermissions(QString home) : home_(std::move(home)) {}

bool DesktopPermissions::screenCapture() const { return session() == Session::x11; }

bool DesktopPermissions::accessibility() const { return session() == Session::x11; }

bool DesktopPermissions::filesReadable() const {
    return protectedFoldersReadable(home_.isEmpty() ? QDir::homePath() : home_);
}

bool DesktopPermissions::canOpenSettings() const { return !settingsCommand(QString()).isEmpty(); }

bool DesktopPermissions::openSettings(const QString& anchor) {
    QStringList command = settingsCommand(anchor);
    if (command.isEmpty()) return false;
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command);
}

DesktopPermissions::Session DesktopPermissions::session() {
    const QString type = qEnvironmentVariable("XDG_SESSION_TYPE").toLower();
    const bool wayland = type == QLatin1String("wayland") ||
                         (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (wayland) return Session::wayland;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) return Session::x11;
    return Session::none;
}

bool DesktopPermissions::protectedFoldersReadable(const QString& home) {
    for (const char* name : {"Desktop", "Documents", "Downloads"}) {
        const QFileInfo folder(home + QLatin1Char('/') + QLatin1String(name));
        // A folder that is not there holds nothing back.
        if (folder.exists() && !(folder.isReadable() && folder.isExecutable())) return false;
    }
    return true;
}

QStringList DesktopPermissions::settingsCommand(const QString& anchor) {
    // GNOME's settings open at a panel by name; KDE's System Settings opens at its start page.
    const QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (!gnome.isEmpty()) {
        const QString panel = anchor == QLatin1String("Privacy_ScreenCapture") ? QStringLiteral("sharing")
                                                                                : QStringLiteral("privacy");
        return {gnome, panel};
    }
    const QString kde = QStandardPaths::findExecutable(QStringLiteral("systemsettings"));
    if (!kde.isEmpty()) return {kde};
    return {};
}
