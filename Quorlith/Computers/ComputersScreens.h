#pragma once

#include "Quorlith/Computers/DeskHooks.h"
#include "Quorlith/Computers/MacComputerPage.h"

class ScreenRegistry;

// Registers this computer's screens: the connect sheet (the registry's connect-sheet maker, which the
// root view opens on "quorlith.connectThisMac" and after a sign-in), the Computer place (the Computer
// page) and the settings window's "This Mac" page. They share one engine search for the process.
namespace ComputersScreens {

struct Hooks {
    DeskHooks desk;                      // the models' area: routing editor, add-your-AI, AI check
    MacComputerPage::Root computerRoot;  // the Computer screen (none: ComputerView)
};

void install(ScreenRegistry& registry, Hooks hooks = {});

}
