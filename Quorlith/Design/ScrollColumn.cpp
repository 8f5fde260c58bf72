/*
 * Builds a scroll area, the widget it scrolls and a column layout inside, and returns pointers to
 * them; the row places put one more widget between area and column.
 */
#include "Quorlith/Design/ScrollColumn.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

ScrollColumn makeScrollColumn(QWidget* parent, const ScrollColumnLook& look) {
    using Place = ScrollColumnLook::Place;
    ScrollColumn made;
    made.area = new QScrollArea(parent);
    made.area->setWidgetResizable(true);
    made.area->setFrameShape(QFrame::NoFrame);
    made.area->setHorizontalScrollBarPolicy(look.horizontalBar);
    if (!look.takesFocus) made.area->setFocusPolicy(Qt::NoFocus);
    if (look.place == Place::centred) made.area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (look.clearViewport) made.area->viewport()->setAutoFillBackground(false);

    const bool inRow = look.place == Place::centredInRow || look.place == Place::leftInRow;
    QWidget* scrolled = new QWidget(made.area);
    made.content = scrolled;
    if (inRow) {
        auto* row = new QHBoxLayout(scrolled);
        row->setContentsMargins(0, 0, 0, 0);
        made.content = new QWidget(scrolled);
        if (look.place == Place::centredInRow) row->addStretch(look.sideStretch);
        // With a sideStretch of 25 on both sides, a row 900 wide gives the column 100 of 150
        // shares, 600, unless its maximum is lower.
        row->addWidget(made.content, 100);
        row->addStretch(look.sideStretch);
    }
    // The limit sits on the column's widget, so a surrounding row still fills the area.
    if (look.maximumWidth > 0) made.content->setMaximumWidth(look.maximumWidth);
    made.column = new QVBoxLayout(made.content);
    made.column->setContentsMargins(look.margins);
    if (look.spacing >= 0) made.column->setSpacing(look.spacing);
    made.area->setWidget(scrolled);
    // Set after: taking the widget turns its background on.
    if (look.clearContent) scrolled->setAutoFillBackground(false);
    return made;
}
