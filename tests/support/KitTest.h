#pragma once

#include "Quorlith/BotFace/BotBakeCache.h"
#include "Quorlith/BotFace/FaceStore.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/LowPower.h"
#include "tests/support/TestPreferences.h"

#include <memory>

// A UI kit of a test's own: the desktop's settings in their plain state, no power daemon, the faces'
// codes of the test HOME's preferences (read once, when the kit is made), and the faces timed on `time`
// when one is given.
inline std::unique_ptr<UiKit> makeTestKit(FrameClock::Time time = {}) {
    const TestPreferences preferences;
    return std::make_unique<UiKit>(preferences.app(),
                                   UiKit::Options{QStringList{QStringLiteral("Quorlith")}, std::move(time), false});
}
