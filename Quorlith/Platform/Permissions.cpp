#include "Quorlith/Platform/Permissions.h"

DesktopPermissions::DesktopPermissions(QString home) : home_(std::move(home)) {}
bool DesktopPermissions::screenCapture() const { return session() == Session::x11; }
bool DesktopPermissions::accessibility() const { return session() == Session::x11; }
bool DesktopPermissions::filesReadable() const { return protectedFoldersReadable(home_); }
bool DesktopPermissions::canOpenSettings() const { return !settingsCommand(QString()).isEmpty(); }
bool DesktopPermissions::openSettings(const QString&) { return false; }
DesktopPermissions::Session DesktopPermissions::session() { return Session::none; }
bool DesktopPermissions::protectedFoldersReadable(const QString&) { return true; }
QStringList DesktopPermissions::settingsCommand(const QString&) { return {}; }
