#pragma once

#include "Quorlith/Platform/PamOwnerCheck.h"

// The owner's password prompt in the kit's look: the reason, what to type, the password field and its
// problem, Cancel and Confirm, shown over the active window through the window's sheet handling.
OwnerPrompt makeOwnerPrompt(const QString& reason);
