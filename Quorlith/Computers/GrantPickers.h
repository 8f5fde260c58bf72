#pragma once

class DeskModel;
class QFileDialog;
class QWidget;

// The pickers of what this computer grants the bots: a folder, or one or more applications (desktop
// entries). Each opens its picker over `parent` (window-modal, without waiting) and hands what was
// chosen to the desk model when it is answered; the picker is returned, open.
namespace GrantPickers {
QFileDialog* addFolder(DeskModel& desk, QWidget* parent);
QFileDialog* addApps(DeskModel& desk, QWidget* parent);
}
