#pragma once

class AppModel;
class BotLoading;
class QWidget;
class UiKit;

// The loading face of a screen: the main bot as `model` names it now, and again each time the model
// changes, so a face made before the workspace's bots are read becomes the main bot once they are.
[[nodiscard]] BotLoading* makeMainBotLoading(UiKit& kit, const AppModel& model, double size, QWidget* parent);
