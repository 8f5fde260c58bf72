#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class DeskModel;
class EngineScan;
class WindowController;

// What the This Mac screens open of their neighbours' work: the routing editor, the add-your-AI sheet
// and the workspace's model check belong to the models' area. An empty hook means that part is not in
// this build: the routing sheet says so, "Add your AI" stays disabled and the connect sheet counts only
// the signed-in command-line tools as an AI.
struct DeskHooks {
    // The routing editor for the "Which AI runs where" sheet; it loads and saves the routing itself.
    std::function<QWidget*(WindowController& window, QWidget* parent)> routingEditor;
    // The add-your-AI sheet over `parent`; `changed` runs after the owner saved an AI through it.
    std::function<QDialog*(WindowController& window, std::function<void()> changed, QWidget* parent)> addYourAI;
    // Reloads the workspace's models and says whether some AI can run for it. Never throws.
    std::function<QCoro::Task<bool>(WindowController& window)> connectedAI;
};

// What every This Mac screen is built with: the one desk model and engine search of the process, the
// window it shows in (the signed-in account's requests, sheets) and the neighbours' hooks.
struct DeskNeeds {
    DeskModel& desk;
    EngineScan& engines;
    WindowController& window;
    DeskHooks hooks;
};
