/*
 * Keeps the widget's fixed height equal to the sum of its rows. Model changes and width changes
 * both lead to refit, which measures through contentHeight, stores the result for sizeHint and
 * tells the layout. Since the list has nothing to scroll, currentChanged moves the surrounding
 * scroll area instead, and wheel events are left for the parent.
 */
#include "Quorlith/Bots/FullHeightListView.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QWheelEvent>

FullHeightListView::FullHeightListView(QWidget* parent) : QListView(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Reached with Tab only: a click on a row keeps the focus where it was, as before.
    setFocusPolicy(Qt::TabFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void FullHeightListView::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
    QListView::setModel(model);
    if (model) {
        // Any change of the rows changes the height.
        connect(model, &QAbstractItemModel::modelReset, this, &FullHeightListView::refit);
        connect(model, &QAbstractItemModel::rowsInserted, this, &FullHeightListView::refit);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &FullHeightListView::refit);
        connect(model, &QAbstractItemModel::layoutChanged, this, &FullHeightListView::refit);
        connect(model, &QAbstractItemModel::dataChanged, this, &FullHeightListView::refit);
    }
    // Also runs for a null model, whose content height is 0.
    refit();
}

// Asks for the size hint of each row, so the cost grows with the row count. Three rows of 40
// without a frame give 120; a frame of 1 would make it 122.
int FullHeightListView::contentHeight() const {
    if (!model()) return 0;
    int total = 0;
    const int rows = model()->rowCount(rootIndex());
    for (int row = 0; row < rows; ++row) total += sizeHintForIndex(model()->index(row, 0, rootIndex())).height();
    return total + 2 * frameWidth();
}

QSize FullHeightListView::sizeHint() const { return {QListView::sizeHint().width(), height_}; }

void FullHeightListView::refit() {
    const int height = contentHeight();
    // Stops the cycle in which setFixedHeight resizes the view and the resize asks for another
    // fit.
    if (height == height_ && minimumHeight() == height) return;
    // Stored before updateGeometry, because the layout then asks sizeHint, which returns this
    // value.
    height_ = height;
    setFixedHeight(height);
    updateGeometry();
}

void FullHeightListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Row heights can depend on the width, as with wrapped text. A resize that changes only the
    // height, such as the one refit causes, needs no new measuring.
    if (event->size().width() != lastWidth_) {
        lastWidth_ = event->size().width();
        refit();
    }
}

void FullHeightListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    // Without the focus, a change of the current row must not move the page under the reader.
    if (!current.isValid() || !hasFocus()) return;
    // The list is as tall as its rows: the page around it is what scrolls the row into sight.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* page = qobject_cast<QScrollArea*>(up)) {
            const QRect row = visualRect(current);
            // The row's place is needed in the coordinates of the scrolled content, which is an
            // ancestor of this viewport.
            const QPoint centre = viewport()->mapTo(page->widget(), row.center());
            // The margin reaches from the row's centre past its edge: a row 40 high gives 20 + 8 =
            // 28, so the whole row shows with 8 to spare.
            page->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
            return;
        }
    }
}

// The page around the list scrolls; the list never does.
void FullHeightListView::wheelEvent(QWheelEvent* event) { event->ignore(); }
