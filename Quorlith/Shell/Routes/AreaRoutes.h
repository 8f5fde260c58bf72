#pragma once

class ScreenRegistry;

// The route table, one part per screen area: each registers the places, pages and sheets its area
// shows. registerScreens() calls them all; only the shell includes the screen areas.
void registerChatRoutes(ScreenRegistry& registry);
void registerApprovalRoutes(ScreenRegistry& registry);
void registerComputerRoutes(ScreenRegistry& registry);
void registerModelRoutes(ScreenRegistry& registry);
void registerBotRoutes(ScreenRegistry& registry);
void registerMindRoutes(ScreenRegistry& registry);
void registerWorkRoutes(ScreenRegistry& registry);
