/*
 * Keeps one maker per place or route kind in hash tables and runs it each time a screen, page or
 * sheet is asked for; nothing built is kept here, so two calls give two widgets. The tables are
 * filled through registerScreens, and lookups before that find nothing and return null.
 */
#include "Quorlith/Shell/ScreenRegistry.h"

#include "Quorlith/Shell/CommandPalette.h"
#include "Quorlith/Shell/Routes/AreaRoutes.h"

// Inserting under a key already present replaces the earlier maker.
void ScreenRegistry::addScreen(MacPlace place, ScreenMaker maker) { screens_.insert(int(place), std::move(maker)); }

bool ScreenRegistry::hasScreen(MacPlace place) const {
    const auto found = screens_.constFind(int(place));
    // An empty std::function stored under the place counts as no screen, matching what makeScreen
    // does.
    return found != screens_.constEnd() && *found;
}

QWidget* ScreenRegistry::makeScreen(MacPlace place, WindowController& window, QWidget* parent) const {
    const auto found = screens_.constFind(int(place));
    if (found == screens_.constEnd() || !*found) return nullptr;
    return (*found)(window, parent);
}

void ScreenRegistry::addPage(Route::Kind kind, PageMaker maker) { pages_.insert(int(kind), std::move(maker)); }

void ScreenRegistry::addSheet(Route::Kind kind, RouteSheetMaker maker) { sheets_.insert(int(kind), std::move(maker)); }

bool ScreenRegistry::hasPage(Route::Kind kind) const {
    const auto found = pages_.constFind(int(kind));
    return found != pages_.constEnd() && *found;
}

bool ScreenRegistry::hasSheet(Route::Kind kind) const {
    const auto found = sheets_.constFind(int(kind));
    // True only says a maker exists: makeSheet can still return null, as the job sheets do without
    // an account.
    return found != sheets_.constEnd() && *found;
}

QWidget* ScreenRegistry::makePage(Navigator& window, const Route& route, QWidget* parent) const {
    const auto found = pages_.constFind(int(route.kind));
    if (found == pages_.constEnd() || !*found) return nullptr;
    return (*found)(window, route, parent);
}

QDialog* ScreenRegistry::makeSheet(Navigator& window, const Route& route, std::function<void(const QString&)> done,
                                   QWidget* parent) const {
    const auto found = sheets_.constFind(int(route.kind));
    // Calling an empty std::function would throw, so it is treated like a missing entry; `done` is
    // then dropped without being called.
    if (found == sheets_.constEnd() || !*found) return nullptr;
    return (*found)(window, route, std::move(done), parent);
}

void registerScreens(ScreenRegistry& registry) {
    // Order matters only where two calls register the same key: the later one wins.
    CommandPalette::install(registry);
    registerChatRoutes(registry);
    registerApprovalRoutes(registry);
    registerComputerRoutes(registry);
    registerModelRoutes(registry);
    registerBotRoutes(registry);
    registerMindRoutes(registry);
    registerInboxRoutes(registry);
    registerWorkRoutes(registry);
    registerBusinessRoutes(registry);
    registerHomeRoutes(registry);
    registerConnectorRoutes(registry);
    registerToolRoutes(registry);
    registerAutomationRoutes(registry);
    registerSettingsRoutes(registry);
    registerFirstRunRoutes(registry);
}
