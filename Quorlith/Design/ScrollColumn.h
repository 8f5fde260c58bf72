#pragma once

#include <QMargins>
#include <Qt>

class QScrollArea;
class QVBoxLayout;
class QWidget;

// How a page that scrolls up and down is laid out: the frameless area, the widget it scrolls and the
// column of that widget.
struct ScrollColumnLook {
    // Where the column stands across the area once the area is wider than `maximumWidth`.
    enum class Place {
        left,          // at the left; the area's own background shows to its right
        centred,       // in the middle, the area placing it
        centredInRow,  // in the middle of a full-width row, between two stretches
        leftInRow,     // at the left of a full-width row, a stretch to its right
    };

    QMargins margins;
    int spacing = -1;  // below 0: the style's own
    // Most pages leave the keyboard to their controls and only scroll. A page with nothing to press
    // takes it itself, to be read and scrolled with the arrow and page keys.
    bool takesFocus = false;
    Qt::ScrollBarPolicy horizontalBar = Qt::ScrollBarAsNeeded;
    int maximumWidth = 0;  // 0: as wide as the area
    Place place = Place::left;
    // In a row: the share of the spare width each side takes, against the column's 100, while the
    // column is narrower than its maximum.
    int sideStretch = 0;
    // Whether the area and the widget it scrolls leave what is behind them to show.
    bool clearViewport = false;
    bool clearContent = false;
};

struct ScrollColumn {
    QScrollArea* area = nullptr;
    QWidget* content = nullptr;  // the column's widget (inside its row, for the row places)
    QVBoxLayout* column = nullptr;
};

ScrollColumn makeScrollColumn(QWidget* parent, const ScrollColumnLook& look = {});
