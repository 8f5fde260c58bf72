#pragma once

#include <functional>

class DeskModel;
class EngineScan;
class Navigator;
class QWidget;

// What every This Mac screen is built with: the one desk model and engine search of the process, and
// the window it shows in (the signed-in account, sheets, and the other areas' pages by route: the
// routing editor, the add-your-AI sheet).
struct DeskNeeds {
    DeskModel& desk;
    EngineScan& engines;
    Navigator& window;
    // The running-now list of the automations, placed on the Computer page (none: the page has none).
    std::function<QWidget*(QWidget* parent)> runningNow = {};
};
