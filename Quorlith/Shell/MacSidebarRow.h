#pragma once
// The sidebar's row as it is shown, shared by the files that list the rows and build them.

#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/BotFace/BotLook.h"

#include <QString>

// One row as it is shown; the list is rebuilt only when these change.
struct MacSidebar::Row {
    enum class Kind { header, mainBot, place, bot, make, chat, renaming, note, thisMac };
    Kind kind = Kind::header;
    QString link;         // empty: not selectable
    QString identifier;   // the row's object name
    QString title;
    QString detail;
    QString symbol;
    int badge = 0;
    bool dot = false;
    BotLook look;
    QString key;
    bool on = false;
    friend bool operator==(const Row&, const Row&) = default;
};
