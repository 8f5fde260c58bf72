#pragma once

#include "Quorlith/Design/DesktopSettings.h"

#include <QString>

// The desktop's appearance switched as its settings portal tells it: dark, or back to light.
inline void switchDesktopTo(DesktopSettings& settings, bool dark) {
    settings.applyPortalSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), dark ? 1u : 2u);
}
