#pragma once

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

// A column of rows that a pane fills again on each load.
namespace MindColumn {
// Takes every row out; a row's widget goes on the next turn of the event loop, since the signal that
// asked for the refill may have come from it.
inline void clear(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
}
}
