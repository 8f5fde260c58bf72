#pragma once

#include "Quorlith/Models/MakerModelsPage.h"

class HomeBaseLoader;
class Navigator;
class QWidget;
class ScreenRegistry;
struct OpsTasksView;

// The route table, one part per screen area: each registers the places, pages and sheets its area
// shows. registerScreens() calls them all; only the shell includes the screen areas.
void registerChatRoutes(ScreenRegistry& registry);
void registerApprovalRoutes(ScreenRegistry& registry);
void registerComputerRoutes(ScreenRegistry& registry);
void registerModelRoutes(ScreenRegistry& registry);
void registerBotRoutes(ScreenRegistry& registry);
void registerMindRoutes(ScreenRegistry& registry);
void registerInboxRoutes(ScreenRegistry& registry);
void registerWorkRoutes(ScreenRegistry& registry);
void registerBusinessRoutes(ScreenRegistry& registry);
void registerHomeRoutes(ScreenRegistry& registry);
void registerConnectorRoutes(ScreenRegistry& registry);
void registerToolRoutes(ScreenRegistry& registry);
void registerAutomationRoutes(ScreenRegistry& registry);

// The running-now list of the automations, for the Computer page, following the page's reader of the
// home base (`loader`; none: the list reads for itself); null while signed out.
[[nodiscard]] QWidget* makeRunningNow(Navigator& window, QWidget* parent, HomeBaseLoader* loader);
// The routines section of the automations, for the Computer page.
[[nodiscard]] QWidget* makeRoutines(Navigator& window, QWidget* parent);
// The same list over a task list its host read (Home's working-now page); null while signed out.
[[nodiscard]] QWidget* makeRunningNowList(Navigator& window, const OpsTasksView& ops, QWidget* parent);
void registerSettingsRoutes(ScreenRegistry& registry);
void registerFirstRunRoutes(ScreenRegistry& registry);

// The connect rows of a models' catalog or a maker's page, wherever the page shows: the add-your-AI
// sheet over the page's window; a save reloads the catalog through `onChanged`.
[[nodiscard]] MakerModelsPage::ConnectSheet connectSheetByRoute(Navigator& window);
