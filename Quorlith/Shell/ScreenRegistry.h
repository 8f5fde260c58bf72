#pragma once

#include "Quorlith/Navigation/MacPlace.h"
#include "Quorlith/Navigation/Route.h"

#include <QHash>
#include <functional>
#include <qcoro/qcorotask.h>

class AppModel;
class Navigator;
class QDialog;
class QWidget;
class WebAuthSession;
class WindowController;

// What the command palette can ask of the main view.
struct PaletteActions {
    std::function<void(MacPlace)> go;      // closes the palette, then shows the place
    std::function<void()> newChat;         // closes it, shows the chat, posts "quorlith.newChat" 0.15 s later
    std::function<void()> searchChats;     // the same with "quorlith.searchChats"
};

// The first run's flow as the root view drives it. Until the first-run screens exist the hooks stay
// empty: the first run never fills the window and a pending setup is kept untouched.
struct FirstRunHooks {
    std::function<bool(WindowController&)> active;             // the first run fills the window
    std::function<void(WindowController&)> start;              // starts it (signed-in mode) at once
    std::function<void(WindowController&)> closeIfUnstarted;   // ends it while still on its first screen
    std::function<QCoro::Task<>(WindowController&)> moveIn;    // sends the pending setup to the workspace
    std::function<void(WindowController&)> clearPendingFiles;  // deletes the pending setup's copied files
    std::function<QWidget*(WindowController& window, QWidget* parent)> makeView;
    // The signed-out screen (the welcome flow); none: the sign-in screen.
    std::function<QWidget*(WindowController& window, WebAuthSession& web, QWidget* parent)> makeSignedOut;
};

// Where each place's screen and every route's page or sheet come from. One per process, owned by the
// shell beside the context (main.cpp; AppWorld in tests) and filled once at start (registerScreens);
// every window builds its screens through it, handing the maker its own controller. A place without a
// maker shows its title and an empty state.
class ScreenRegistry final {
public:
    using ScreenMaker = std::function<QWidget*(WindowController& window, QWidget* parent)>;
    // Makes the palette sheet over `parent`; the main view opens it window-modal and deletes it when it
    // closes (none: "quorlith.mac.palette" only records the wish).
    using PaletteMaker = std::function<QDialog*(AppModel& model, PaletteActions actions, QWidget* parent)>;

    // Another area's page or sheet, by route kind: a page is pushed on the asking screen's stack (or put
    // in a sheet when presented); a sheet may hand back a result through `done`.
    using PageMaker = std::function<QWidget*(Navigator& window, const Route& route, QWidget* parent)>;
    using RouteSheetMaker = std::function<QDialog*(Navigator& window, const Route& route,
                                                   std::function<void(const QString& result)> done, QWidget* parent)>;

    void addScreen(MacPlace place, ScreenMaker maker);
    [[nodiscard]] bool hasScreen(MacPlace place) const;
    // The place's screen, or null when none is registered.
    [[nodiscard]] QWidget* makeScreen(MacPlace place, WindowController& window, QWidget* parent) const;

    void addPage(Route::Kind kind, PageMaker maker);
    void addSheet(Route::Kind kind, RouteSheetMaker maker);
    [[nodiscard]] bool hasPage(Route::Kind kind) const;
    [[nodiscard]] bool hasSheet(Route::Kind kind) const;
    // The route's page or sheet, or null when no maker is registered for its kind (or it made none).
    [[nodiscard]] QWidget* makePage(Navigator& window, const Route& route, QWidget* parent) const;
    [[nodiscard]] QDialog* makeSheet(Navigator& window, const Route& route, std::function<void(const QString&)> done,
                                     QWidget* parent) const;

    void setPalette(PaletteMaker maker) { palette_ = std::move(maker); }
    [[nodiscard]] const PaletteMaker& palette() const { return palette_; }
    void setFirstRun(FirstRunHooks hooks) { firstRun_ = std::move(hooks); }
    [[nodiscard]] const FirstRunHooks& firstRun() const { return firstRun_; }
    // The settings window's "This Mac" page (none: the tab shows its title).
    void setThisMacPage(ScreenMaker maker) { thisMacPage_ = std::move(maker); }
    [[nodiscard]] const ScreenMaker& thisMacPage() const { return thisMacPage_; }
    // The settings window's "General" page (none: the tab shows its title).
    void setGeneralPage(ScreenMaker maker) { generalPage_ = std::move(maker); }
    [[nodiscard]] const ScreenMaker& generalPage() const { return generalPage_; }

private:
    QHash<int, ScreenMaker> screens_;
    QHash<int, PageMaker> pages_;
    QHash<int, RouteSheetMaker> sheets_;
    PaletteMaker palette_;
    FirstRunHooks firstRun_;
    ScreenMaker thisMacPage_;
    ScreenMaker generalPage_;
};

// The route table: the shell's own entries (the command palette) and every screen area's part of it
// (Shell/Routes/AreaRoutes.h).
void registerScreens(ScreenRegistry& registry);
