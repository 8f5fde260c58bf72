#pragma once

class DeskModel;
class EngineScan;
class Navigator;

// What every This Mac screen is built with: the one desk model and engine search of the process, and
// the window it shows in (the signed-in account, sheets, and the other areas' pages by route: the
// routing editor, the add-your-AI sheet).
struct DeskNeeds {
    DeskModel& desk;
    EngineScan& engines;
    Navigator& window;
};
