#pragma once

#include <QLoggingCategory>

// The chat screen's log (defined with the screen). Its info lines name what the screen shows and where
// its controls sit on the display; the end-to-end scenarios read them.
Q_DECLARE_LOGGING_CATEGORY(lcChatScreen)
