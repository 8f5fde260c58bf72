#pragma once

#include "Quorlith/Computers/DeskHooks.h"

// What the models' area hands to the This Mac screens that show or change the workspace's AIs
// without including it: the routing editor, the add-your-AI sheet and the AI check.
namespace ModelHooks {

// The This Mac screens' neighbours from the models' area.
[[nodiscard]] DeskHooks desk();

}
