/*
 * Places a list of items in one line or in a stack, choosing afresh from the width it is given.
 * fitsSideBySide makes that choice for both heightForWidth and setGeometry, so the height asked
 * for and the arrangement drawn follow the same test. The owner can replace the test and can be
 * told the outcome, which lets it restyle items before they are placed.
 */
#include "Quorlith/Cards/A2UIFitLayout.h"

#include <QWidget>

A2UIFitLayout::A2UIFitLayout(int sideSpacing, int stackedSpacing, QWidget* parent)
    : QLayout(parent), sideSpacing_(sideSpacing), stackedSpacing_(stackedSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the items only; a widget inside one belongs to its parent widget.
A2UIFitLayout::~A2UIFitLayout() { qDeleteAll(items_); }

void A2UIFitLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* A2UIFitLayout::takeAt(int index) {
    // Null past the end is what stops a loop that takes index 0 until nothing is left. A taken
    // item belongs to the caller.
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

// Looks through this layout's own items only, not nested layouts. The old item is returned for the
// caller to delete, and its widget is neither hidden nor deleted here.
QLayoutItem* A2UIFitLayout::replaceWidget(QWidget* from, QWidget* to, Qt::FindChildOptions) {
    if (!from || !to || from == to) return nullptr;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_.at(i);
        if (item->widget() != from) continue;
        addChildWidget(to);
        auto* replacement = new QWidgetItem(to);
        replacement->setAlignment(item->alignment());
        items_[i] = replacement;
        invalidate();
        return item;
    }
    return nullptr;
}

// The hint is for the single line: 100x20 and 60x30 with side spacing 8 and no margins give
// 168x30.
QSize A2UIFitLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = qMax(height, hint.height());
    }
    if (!items_.isEmpty()) width += sideSpacing_ * int(items_.size() - 1);
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

// As narrow as the widest item's minimum, with the height the items need at that width.
QSize A2UIFitLayout::minimumSize() const {
    int width = 0;
    for (QLayoutItem* item : items_) width = qMax(width, item->minimumSize().width());
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

bool A2UIFitLayout::fitsSideBySide(int width) const {
    // The owner's test replaces the sum below entirely. By that sum, hints of 100 and 60 with
    // spacing 8 fit at 168 and stack at 167.
    if (test_) return test_(width);
    int needed = 0;
    for (QLayoutItem* item : items_) needed += item->sizeHint().width();
    if (!items_.isEmpty()) needed += sideSpacing_ * int(items_.size() - 1);
    return needed <= width;
}

int A2UIFitLayout::itemHeight(QLayoutItem* item, int width) const {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

int A2UIFitLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // The width comes in with margins, while the test and the items work without them. Stacked
    // heights of 18 and 22 with spacing 2 and margins of 12 above and below give 66.
    const int inner = width - m.left() - m.right();
    int height = 0;
    if (fitsSideBySide(inner)) {
        for (QLayoutItem* item : items_) height = qMax(height, itemHeight(item, item->sizeHint().width()));
    } else {
        for (QLayoutItem* item : items_) height += itemHeight(item, inner);
        if (!items_.isEmpty()) height += stackedSpacing_ * int(items_.size() - 1);
    }
    return height + m.top() + m.bottom();
}

void A2UIFitLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const bool side = fitsSideBySide(inner.width());
    // The owner is told before anything is measured, because its callback may change fonts or
    // alignment and so the hints read below.
    if (arranged_) arranged_(side);
    if (side) {
        // Side by side: the spare width goes to the items that may grow, the rest keep their hint.
        int spare = inner.width() - sizeHint().width() + contentsMargins().left() + contentsMargins().right();
        int growing = 0;
        for (QLayoutItem* item : items_)
            if (item->expandingDirections() & Qt::Horizontal) ++growing;
        int x = inner.left();
        for (QLayoutItem* item : items_) {
            int width = item->sizeHint().width();
            // At an inner width of 300, hints of 100 and 60 with spacing 8 leave 132 spare: one
            // growing item takes it all, two take 66 each.
            if (growing > 0 && (item->expandingDirections() & Qt::Horizontal)) width += spare / growing;
            const int height = qMin(inner.height(), itemHeight(item, width));
            item->setGeometry(QRect(x, inner.top() + (inner.height() - height) / 2, width, height));
            x += width + sideSpacing_;
        }
        return;
    }
    int y = inner.top();
    for (QLayoutItem* item : items_) {
        const int height = itemHeight(item, inner.width());
        // In the stack a growing item fills the line, while another keeps its hint, cut to the
        // line if wider.
        const int width = (item->expandingDirections() & Qt::Horizontal)
                              ? inner.width()
                              : qMin(inner.width(), item->sizeHint().width());
        item->setGeometry(QRect(inner.left(), y, width, height));
        y += height + stackedSpacing_;
    }
}

#include "moc_A2UIFitLayout.cpp"
