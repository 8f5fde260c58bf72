#pragma once

#include "Quorlith/BotFace/BotBakeCache.h"
#include "Quorlith/BotFace/FaceStore.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Platform/Preferences.h"

#include <memory>

// A UI kit of a test's own: the desktop's settings in their plain state, no power daemon, and the
// faces timed on `time` when one is given.
inline std::unique_ptr<UiKit> makeTestKit(FrameClock::Time time = {}) {
    return std::make_unique<UiKit>(appPreferences(),
                                   UiKit::Options{QStringList{QStringLiteral("Quorlith")}, std::move(time), false});
}
