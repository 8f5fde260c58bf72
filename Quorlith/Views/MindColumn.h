#pragma once

#include <QVBoxLayout>
#include <QWidget>

// A column of rows that the mind's panes fill again on each load.
namespace MindColumn {
// Takes every row out: the layout's items at once, their widgets through deleteLater().
inline void clear(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
}
}
