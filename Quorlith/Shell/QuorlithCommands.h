#pragma once

#include "Quorlith/Navigation/MacPlace.h"

#include <QString>
#include <QUrl>
#include <functional>

class MacUpdater;
class Notices;
class QMenu;
class QMenuBar;
class QWidget;

// The application's own menu entries. Each command only posts a notice; the main view and the chat
// screen listen and act, so with the main window closed the commands change nothing visible.
//
//   File      New Chat (Ctrl+N), Quit quorlith (Ctrl+Q)
//   Edit      Cut, Copy, Paste, Select All (on the focused field), Search Chats (Shift+Ctrl+F),
//             Settings… (Ctrl+,)
//   Go        Go to Anything (Ctrl+K), then one entry per place with a shortcut (Ctrl+1 … Ctrl+9)
//   Help      quorlith Help (the product's web site), Check for Updates…
class QuorlithCommands final {
public:
    struct Hooks {
        std::function<void()> openSettings;
        std::function<void()> requestQuit;
    };

    // Adds the menus to the bar; the commands post to `notices`, which outlives the bar.
    static void install(QMenuBar& bar, MacUpdater& updater, Notices& notices, Hooks hooks);

    // The clipboard commands of the Edit menu, on the focused text field or view.
    enum class EditCommand { cut, copy, paste, selectAll };
    [[nodiscard]] static bool canRunEditCommand(QWidget* focus, EditCommand command);
    static void runEditCommand(QWidget* focus, EditCommand command);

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

private:
    static void addEditCommands(QMenu& edit);
};
