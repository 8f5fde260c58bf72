#pragma once

#include "Quorlith/Navigation/MacPlace.h"

#include <QString>
#include <QUrl>
#include <functional>

class MacUpdater;
class Notices;
class QMenuBar;

// The application's own menu entries. Each command only posts a notice; the main view and the chat
// screen listen and act, so with the main window closed the commands change nothing visible.
//
//   quorlith  Check for Updates…, Settings… (Ctrl+,), Quit quorlith (Ctrl+Q)
//   File      New Chat (Ctrl+N)
//   Edit      Search Chats (Shift+Ctrl+F)
//   Go        Go to Anything (Ctrl+K), then one entry per place with a shortcut (Ctrl+1 … Ctrl+9)
//   Help      quorlith Help (the product's web site)
class QuorlithCommands final {
public:
    struct Hooks {
        std::function<void()> openSettings;
        std::function<void()> requestQuit;
    };

    // Adds the menus to the bar; the commands post to `notices`, which outlives the bar.
    static void install(QMenuBar& bar, MacUpdater& updater, Notices& notices, Hooks hooks);

    // "New Chat" and "Search Chats": show the chat place now, post the notice 0.15 s later.
    static void chatCommand(Notices& notices, const QString& notice);
    // A place entry: post "quorlith.mac.go" with the place's raw value.
    static void goTo(Notices& notices, MacPlace place);
    // "Go to Anything".
    static void openPalette(Notices& notices);

    // The address "quorlith Help" opens.
    [[nodiscard]] static QUrl helpURL();

    static constexpr int noticeDelayMs = 150;
    // The notices of the Go menu; the main view follows them.
    static inline const QString goNotice = QStringLiteral("quorlith.mac.go");
    static inline const QString paletteNotice = QStringLiteral("quorlith.mac.palette");
};
