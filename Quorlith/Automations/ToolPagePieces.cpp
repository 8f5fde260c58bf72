/*
 * Builds the scroll area, page and width-limited holder around a column layout, which the caller
 * fills; owner must not have a layout yet.
 */
#include "Quorlith/Automations/ToolPagePieces.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ToolPagePieces {

QVBoxLayout* scrollingColumn(QWidget* owner, int top, const QString& name) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(name);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* placed = new QHBoxLayout(page);
    placed->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(page);
    // The limit includes the column's side margins: 720 less 20 on each side leaves 680 for the
    // rows.
    holder->setMaximumWidth(680 + 40);
    placed->addWidget(holder, 1, Qt::AlignTop | Qt::AlignLeft);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(20, top, 20, 24);
    return column;
}

}  // namespace ToolPagePieces
