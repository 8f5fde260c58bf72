#pragma once

#include "Quorlith/Computers/DeskHooks.h"
#include "Quorlith/Computers/MacComputerPage.h"

class QWidget;
class ScreenRegistry;
class WindowController;

// Registers this computer's screens: the connect sheet (the registry's connect-sheet maker, which the
// root view opens on "quorlith.connectThisMac" and after a sign-in), the Computer place (the Computer
// page) and the settings window's "This Mac" page. They share one engine search for the process.
namespace ComputersScreens {

struct Hooks {
    DeskHooks desk;                      // the models' area: routing editor, add-your-AI, AI check
    MacComputerPage::Root computerRoot;  // the Computer screen (none: ComputerView)
};

// The Computer screen of a window, for the places that show it outside the Computer place (the live
// screen's "Machines and runs").
using ComputerScreen = std::function<QWidget*(WindowController& window, QWidget* parent)>;

// Returns the maker of the Computer screen, built with the same search and hooks as the place's.
[[nodiscard]] ComputerScreen install(ScreenRegistry& registry, Hooks hooks = {});

}
