#pragma once

#include <functional>

class DeskModel;
class EngineScan;
class HomeBaseLoader;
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
    // It shows what the page's own reader of the home base (`loader`, none without an account) reads.
    std::function<QWidget*(QWidget* parent, HomeBaseLoader* loader)> runningNow = {};
    // The routines ("On a schedule") of the automations, placed on the Computer page (none: none there).
    std::function<QWidget*(QWidget* parent)> routines = {};
};
