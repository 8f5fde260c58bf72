#pragma once

#include <QPointer>
#include <QWidget>

class QTabWidget;
class WindowController;

// The settings window (Ctrl+,): two tabs around pages other areas build, "General" (the settings page
// of the account and workspace) and "This Mac" (this computer as a computer for the bots). Fixed at
// 620 by 680 whatever the tab; it opens on "General". It reads the process-wide models, so a change
// made here shows at once in the main window and the tray, and the other way round. The pages belong
// to the signed-in account: a sign-in or a sign-out makes them again, on the tab that was chosen.
class MacSettingsWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 620;
    static constexpr int fixedHeight = 680;

    explicit MacSettingsWindow(WindowController& window, QWidget* parent = nullptr);

    // Shows the one settings window kept in `window` (the application's slot), making it when none is
    // open, and brings it to the front. The window is released when it closes.
    static MacSettingsWindow* open(QPointer<MacSettingsWindow>& window, WindowController& controller);

    [[nodiscard]] QTabWidget* tabs() const { return tabs_; }

private:
    void makePages();

    WindowController& window_;
    QTabWidget* tabs_;
};
