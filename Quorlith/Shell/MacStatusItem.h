#pragma once

#include "Quorlith/Shell/MenuBarView.h"

#include <QIcon>
#include <QObject>

class QSystemTrayIcon;
class QuorlithMacApp;

// The application's item in the desktop's tray (a status-notifier item), there for as long as the
// application runs, also with every window closed and after a start at login. Clicking it opens its
// menu (MenuBarView). The icon is the same in every state; the state shows only in the menu. Desktops
// without a status-notifier host (GNOME without its AppIndicator extension) show no item: the
// application stays reachable by starting it again, which brings the main window back.
class MacStatusItem final : public QObject {
    Q_OBJECT
public:
    MacStatusItem(DeskStatus& desk, MacUpdater& updater, MenuBarView::Hooks hooks, QObject* parent = nullptr);
    ~MacStatusItem() override;

    [[nodiscard]] MenuBarView& menu() const { return *menu_; }
    [[nodiscard]] QSystemTrayIcon& tray() const { return *tray_; }

    // The tray image: "MenuBarIcon" from the resources, else the "circle" symbol, 18 high with its
    // proportions kept (width = round(width / max(height, 1) x 18)), in one colour.
    [[nodiscard]] static QIcon menuBarIcon();
    [[nodiscard]] static QSize iconSize(const QSizeF& source);

private:
    MenuBarView* menu_;
    QSystemTrayIcon* tray_;
};

// Puts the shell's chrome on the application: the command palette of the main view, the menu
// commands on the main window, the tray item, the settings window behind "Settings…", the quick-ask
// panel with its global key and the "--quick-ask" hand-off, and starts the updater. Called once, after
// the application is made and before its launch work.
void installShellChrome(QuorlithMacApp& app);
// The same in two halves, for a launch that paints its window first. The window's half (the palette,
// the menus and settings, quick ask and its "--quick-ask" hand-off) comes before the launch work; the
// desktop's half (the tray item, quick ask's global key and the updater) may follow once the window
// shows its first screen. Each is called once.
void installWindowChrome(QuorlithMacApp& app);
void installDesktopChrome(QuorlithMacApp& app);
