#pragma once

class DeskModel;
class QWidget;

// The pickers of what this computer grants the bots: a folder, or one or more applications (desktop
// entries). Each asks over `parent` and hands what was chosen to the desk model.
namespace GrantPickers {
void addFolder(DeskModel& desk, QWidget* parent);
void addApps(DeskModel& desk, QWidget* parent);
}
