/*
 * Drains a layout from the front until takeAt(0) returns null, recursing into nested layouts.
 */
#include "Quorlith/Design/LayoutRefill.h"

#include <QLayout>
#include <QWidget>

void clearForRefill(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* gone = item->widget()) {
            gone->hide();
            gone->setParent(nullptr);
            gone->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearForRefill(inner);
        }
        // takeAt passed ownership here; for a nested layout, the item is that layout itself.
        delete item;
    }
}
