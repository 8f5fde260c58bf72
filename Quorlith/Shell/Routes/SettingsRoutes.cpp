#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/ChatScreen/ClaudeSessionsView.h"
#include "Quorlith/Settings/ContextSettingsView.h"
#include "Quorlith/Settings/SettingsView.h"
#include "Quorlith/Settings/SignedOutSettingsView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

void registerSettingsRoutes(ScreenRegistry& registry) {
    // One settings page for the sidebar's Settings place and the settings window's "General" tab.
    const ScreenRegistry::ScreenMaker settings = [](WindowController& window, QWidget* parent) -> QWidget* {
        if (!window.account()) return nullptr;
        return new SettingsView(window, parent);
    };
    registry.addScreen(MacPlace::settings, settings);
    // The settings window opens signed out too: its "General" tab then says what it needs.
    registry.setGeneralPage([settings](WindowController& window, QWidget* parent) -> QWidget* {
        if (!window.account()) return new SignedOutSettingsView(parent);
        return settings(window, parent);
    });
    registry.addPage(Route::Kind::sessions, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        auto* view = new ClaudeSessionsView(window.kit(), account->api(), account->model(), parent);
        view->setWindowTitle(QStringLiteral("Sessions"));
        return view;
    });
    // A screen's own settings sheet (the chat's has a route of its own).
    registry.addSheet(Route::Kind::screenSettings, [](Navigator& window, const Route& route, std::function<void(const QString&)>,
                                                      QWidget* parent) -> QDialog* {
        const std::optional<ContextSettingsView::Context> context = ContextSettingsView::contextNamed(route.detail);
        if (!window.account()) return nullptr;
        return ContextSettingsView::sheet(window, context.value_or(ContextSettingsView::Context::computer), {}, parent);
    });
}
