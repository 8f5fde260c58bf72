/*
 * Lays tiles out in equal columns, row by row. One routine, arrange, both measures and places:
 * asked for a height it only adds up the rows, and given a rectangle to fill it also moves the
 * items. The answer to heightForWidth therefore agrees with the layout drawn at that width.
 */
#include "Quorlith/Business/TileFlowLayout.h"

#include <QWidget>
#include <algorithm>

TileFlowLayout::TileFlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

TileFlowLayout::~TileFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TileFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* TileFlowLayout::takeAt(int index) {
    // Null past the end is what stops the destructor's loop.
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

void TileFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize TileFlowLayout::minimumSize() const { return QSize(minimumTile, items_.isEmpty() ? 0 : 60); }

std::pair<int, int> TileFlowLayout::columns(int width) {
    // One gap is added to the width because n tiles need only n - 1 gaps. Width 700 gives 712 /
    // 232 = 3 columns of (700 - 24) / 3 = 225; width 450 gives one column, capped at 320.
    const int count = std::max(1, (width + gap) / (minimumTile + gap));
    const int tile = std::min(maximumTile, std::max(1, (width - gap * (count - 1)) / count));
    return {count, tile};
}

int TileFlowLayout::arrange(const QRect& rect, bool apply) const {
    const auto [count, tile] = columns(rect.width());
    int y = rect.y();
    for (qsizetype start = 0; start < items_.size(); start += count) {
        const qsizetype end = std::min<qsizetype>(items_.size(), start + count);
        int height = 0;
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem* item = items_.at(i);
            height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(tile) : item->sizeHint().height());
        }
        if (apply) {
            // The row centred in the width, the way a centred grid of fixed columns sits.
            const int rowWidth = int(end - start) * tile + int(end - start - 1) * gap;
            const int fullWidth = count * tile + (count - 1) * gap;
            int x = rect.x() + (rect.width() - fullWidth) / 2 + (rowWidth < fullWidth ? 0 : 0);
            for (qsizetype i = start; i < end; ++i) {
                items_.at(i)->setGeometry(QRect(x, y, tile, height));
                x += tile + gap;
            }
        }
        y += height + gap;
    }
    // Takes off the gap added after the last row: rows of 60 and 80 give 152.
    return items_.isEmpty() ? 0 : y - gap - rect.y();
}
