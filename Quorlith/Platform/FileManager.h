#pragma once

#include <QString>

// Shows a saved file in the desktop's file manager: selected, through the file manager's D-Bus interface
// (org.freedesktop.FileManager1) where the session offers one, else its folder opened with xdg-open.
// Asks without waiting; nothing is reported back.
void showInFileManager(const QString& path);
