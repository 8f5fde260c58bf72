#pragma once

#include <QString>
#include <QStringList>

// What this desktop lets the application do for the computer tools, asked without prompting. The
// design knows three gates: screen capture, input control (accessibility) and the user's protected
// folders. Linux gates them differently:
// - X11: any client may capture the screen and synthesise input (XTest), so both read as allowed.
// - Wayland: there is no standing grant; capture and input go through portal sessions the tools
//   would ask for themselves, so both read as not allowed.
// - Files: nothing like a privacy database exists; the protected folders (Desktop, Documents,
//   Downloads) count as allowed when each of them that exists can be read.
// Asking changes nothing on either session type: the prompt-taking asks only read again.
class Permissions {
public:
    virtual ~Permissions() = default;
    [[nodiscard]] virtual bool screenCapture() const = 0;
    [[nodiscard]] virtual bool accessibility() const = 0;
    [[nodiscard]] virtual bool filesReadable() const = 0;
    // Whether the desktop has a settings window this application can open at a privacy page; when
    // not, the "Open System Settings" buttons are hidden.
    [[nodiscard]] virtual bool canOpenSettings() const = 0;
    // Opens the desktop's settings at the page nearest to the anchor ("Privacy_ScreenCapture",
    // "Privacy_Accessibility", "Privacy_AllFiles"); false when nothing could be started.
    virtual bool openSettings(const QString& anchor) = 0;
};

// The desktop's answers, as the comment above gives them.
class DesktopPermissions final : public Permissions {
public:
    // `home` empty: the user's home folder.
    explicit DesktopPermissions(QString home = QString());
    [[nodiscard]] bool screenCapture() const override;
    [[nodiscard]] bool accessibility() const override;
    [[nodiscard]] bool filesReadable() const override;
    [[nodiscard]] bool canOpenSettings() const override;
    bool openSettings(const QString& anchor) override;

    enum class Session { x11, wayland, none };
    // The session type of this process's environment (XDG_SESSION_TYPE, DISPLAY, WAYLAND_DISPLAY).
    [[nodiscard]] static Session session();
    // Whether each of Desktop, Documents and Downloads under `home` that exists can be read.
    [[nodiscard]] static bool protectedFoldersReadable(const QString& home);
    // The program and arguments that open the desktop's privacy settings, or an empty list.
    [[nodiscard]] static QStringList settingsCommand(const QString& anchor);

private:
    QString home_;
};
