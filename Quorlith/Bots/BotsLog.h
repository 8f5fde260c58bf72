#pragma once

#include <QLoggingCategory>

// The log of the bots' screens (the list and a bot's own page). Its debug lines say where their
// controls sit on the display and what a page's header shows; the end-to-end scenarios read them.
Q_DECLARE_LOGGING_CATEGORY(lcBots)
