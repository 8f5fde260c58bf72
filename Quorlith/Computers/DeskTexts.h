#pragma once

#include <QString>
#include <QStringList>

// The words the This Mac screens share. The permission rows say what gates each permission on this
// desktop: an X11 session lets any program see the screen and send input, a Wayland session gives no
// standing grant, and the files row says what of this computer a job can read.
namespace DeskTexts {
inline const QString screenTitle = QStringLiteral("Screen Recording");
inline const QString screenDetail = QStringLiteral(
    "Lets me see this screen while I work, and lets you watch live. An X11 session allows it; a Wayland session does "
    "not yet.");
inline const QString accessibilityTitle = QStringLiteral("Accessibility");
inline const QString accessibilityDetail = QStringLiteral(
    "Lets me click and type in the apps you allow, after your approval. An X11 session allows it; a Wayland session "
    "does not yet.");
inline const QString filesTitle = QStringLiteral("Files and folders");
// What a job can read of this computer, as the fence lends it (Platform/Fence).
inline const QString filesDetail = QStringLiteral(
    "A job reads only the folders you allow (and changes them only when it may edit), the AI tool's own program, "
    "and your git settings. The rest of your home folder, your keys, passwords, browser data and histories stay "
    "hidden from it.");

inline const QString allow = QStringLiteral("Allow");
inline const QString allowed = QStringLiteral("Allowed");
inline const QString waiting = QStringLiteral("Waiting for your desktop");
inline const QString notAllowed = QStringLiteral("Not allowed");
inline const QString openSettings = QStringLiteral("Open desktop settings");

inline const QString launchAtLogin = QStringLiteral("Open quorlith at login");
inline const QString launchAtLoginDetail =
    QStringLiteral("Your bots can work on this computer only while quorlith is running.");

// The desktop's settings pages, by the anchors the model knows.
inline const QString screenPane = QStringLiteral("Privacy_ScreenCapture");
inline const QString accessibilityPane = QStringLiteral("Privacy_Accessibility");
inline const QString filesPane = QStringLiteral("Privacy_AllFiles");

// The sentence the This Mac screens show for the missing permissions' names
// (DeskModel::missingPermissionNames).
inline QString permissionsSentence(const QStringList& names) {
    if (names.isEmpty()) return QStringLiteral("All allowed");
    if (names.size() == 1) return names.first() + QStringLiteral(" needs you");
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last() +
           QStringLiteral(" need you");
}
}
