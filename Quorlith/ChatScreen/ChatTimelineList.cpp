// The chat timeline's list: its Tab order through the rows' own controls, its place kept while rows
// change, and its rows' repaint on a streamed token.
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/StatusNote.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/ChatScreen/ChatKeys.h"
#include "Quorlith/ChatScreen/ChatRowDelegate.h"
#include "Quorlith/ChatScreen/ChatScreenLog.h"
#include "Quorlith/ChatScreen/ChatSkeleton.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"

#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/ChatScreen/SpokenTimeline.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Views/MainBotLoading.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QSet>

namespace {

// Marks a control of a row that the list keeps in its own Tab order, and a hidden part of a row that
// shows while the keyboard is in it.
const char* const timelineStopProperty = "timelineTabStop";
const char* const showsOnFocusProperty = "timelineShowsOnFocus";

}  // namespace

// --- The list --------------------------------------------------------------------------------------

ChatTimelineList::ChatTimelineList(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("chat.timeline"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setMouseTracking(true);
    // Reached with Tab, never taken by a click: a click on a row leaves the focus in the composer.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Conversation"));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setViewportMargins(0, 0, 0, bottomPadding);
}

bool ChatTimelineList::atBottom() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - 4;
}

void ChatTimelineList::scrollToEnd() {
    // A layout still to come would move the end.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatTimelineList::followEnd() {
    if (!keepsPlace_) scrollToEnd();
}

void ChatTimelineList::layOutSoon() { scheduleDelayedItemsLayout(); }

void ChatTimelineList::dataChanged(const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
    ++layouts_;
    // A streamed token repaints only its row. The list view of Qt lays every row out again on any
    // change; that is needed only when a row's height changed (its text took a new line).
    // The changed row is measured, not guessed: its new height is the one it shows.
    auto* rowDelegate = qobject_cast<ChatRowDelegate*>(itemDelegate());
    bool grown = false;
    for (int row = top.row(); row <= bottom.row() && !grown; ++row) {
        const QModelIndex at = model()->index(row, 0);
        const QRect shown = visualRect(at);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = shown;
        if (rowDelegate) rowDelegate->measure(option, at);
        grown = itemDelegateForIndex(at)->sizeHint(option, at).height() != shown.height();
    }
    if (!grown) {
        QAbstractItemView::dataChanged(top, bottom, roles);
        return;
    }
    const bool follow = atBottom();
    QListView::dataChanged(top, bottom, roles);
    if (follow) QMetaObject::invokeMethod(this, &ChatTimelineList::followEnd, Qt::QueuedConnection);
}

void ChatTimelineList::resizeEvent(QResizeEvent* event) {
    const bool wasAtBottom = atBottom();
    QListView::resizeEvent(event);
    if (wasAtBottom) followEnd();
}

void ChatTimelineList::updateGeometries() {
    // The offset the list clamps to while it lays out is no place of the person's.
    laying_ = true;
    QListView::updateGeometries();
    alignToBottom();
    laying_ = false;
    restorePlace();
}

void ChatTimelineList::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    if (!laying_ && !restoring_) notePlace();
    // Rows that came into view with a guessed height get their own before they are painted.
    if (!measuring_) settleShown();
}

void ChatTimelineList::paintEvent(QPaintEvent* event) {
    // A row brought into view by a move the list did not follow gets its own height before it shows.
    if (!measuring_ && measured_ != measuredNow()) {
        settleShown();
        measured_ = measuredNow();
    }
    QListView::paintEvent(event);
}

ChatTimelineList::Measured ChatTimelineList::measuredNow() const {
    return {verticalOffset(), viewport()->size(), model() ? model()->rowCount(rootIndex()) : 0, layouts_};
}

void ChatTimelineList::doItemsLayout() {
    ++layouts_;
    {
        const QScopedValueRollback<bool> measuring(measuring_, true);
        QListView::doItemsLayout();
    }
    if (!measuring_) settleShown();
}

bool ChatTimelineList::measureShown() {
    auto* rowDelegate = qobject_cast<ChatRowDelegate*>(itemDelegate());
    if (!rowDelegate || !model()) return false;
    const int count = model()->rowCount(rootIndex());
    // The rows in view and those within a screen's height of it (a row that arrives below the view is
    // in it a moment later). The rows stand top down: the first that reaches the area is found by halves.
    const int reach = viewport()->height();
    int first = 0;
    for (int last = count; first < last;) {
        const int middle = first + (last - first) / 2;
        if (visualRect(model()->index(middle, 0, rootIndex())).bottom() < -reach) first = middle + 1;
        else last = middle;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    bool changed = false;
    for (int row = first; row < count; ++row) {
        const QModelIndex at = model()->index(row, 0, rootIndex());
        option.rect = visualRect(at);
        if (option.rect.top() > viewport()->height() + reach) break;
        changed |= rowDelegate->measure(option, at);
    }
    return changed;
}

void ChatTimelineList::settleShown() {
    if (measuring_) return;
    const QScopedValueRollback<bool> measuring(measuring_, true);
    for (int round = 0; round < 4 && measureShown(); ++round) {
        const bool follow = !keepsPlace_ && atBottom();
        QListView::doItemsLayout();
        if (follow) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void ChatTimelineList::setKeepsPlace(bool keeps) {
    if (keepsPlace_ == keeps) return;
    keepsPlace_ = keeps;
    notePlace();
}

void ChatTimelineList::notePlace() {
    placeRow_ = QPersistentModelIndex();
    if (!keepsPlace_ || !model()) return;
    // The first row whose top shows, else the row across the top edge.
    const QModelIndex top = indexAt(QPoint(1, 0));
    if (!top.isValid()) return;
    QModelIndex kept = top;
    if (visualRect(top).top() < 0) {
        const QModelIndex below = model()->index(top.row() + 1, 0, rootIndex());
        if (below.isValid() && visualRect(below).top() < viewport()->height()) kept = below;
    }
    placeRow_ = kept;
    placeTop_ = visualRect(kept).top();
}

void ChatTimelineList::restorePlace() {
    if (!keepsPlace_ || restoring_ || !placeRow_.isValid()) return;
    const int moved = visualRect(placeRow_).top() - placeTop_;
    if (moved == 0) return;
    restoring_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + moved);
    restoring_ = false;
}

void ChatTimelineList::keepTabStops(QWidget* rowWidget) {
    QList<QWidget*> all = rowWidget->findChildren<QWidget*>();
    all.prepend(rowWidget);
    for (QWidget* widget : all) {
        if (!(widget->focusPolicy() & Qt::TabFocus)) continue;
        widget->setProperty(timelineStopProperty, true);
        widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~Qt::TabFocus));
    }
}

void ChatTimelineList::setShowsOnFocus(QWidget* part, bool shows) { part->setProperty(showsOnFocusProperty, shows); }

QList<ChatTimelineList::Stop> ChatTimelineList::stopsByRow() const {
    QList<Stop> stops;
    if (!model()) return stops;
    // Shown, or hidden only by a part that shows when the keyboard goes into it.
    auto reachable = [](QWidget* widget, QWidget* rowWidget) {
        for (QWidget* up = widget; up; up = up->parentWidget()) {
            if (up->isHidden() && !(up != widget && up->property(showsOnFocusProperty).toBool())) return false;
            if (up == rowWidget) return true;
        }
        return false;
    };
    for (int row = 0; row < model()->rowCount(rootIndex()); ++row) {
        QWidget* rowWidget = indexWidget(model()->index(row, 0, rootIndex()));
        if (!rowWidget) continue;
        QList<QWidget*> candidates = rowWidget->findChildren<QWidget*>();
        candidates.prepend(rowWidget);
        QList<QWidget*> inRow;
        for (QWidget* widget : candidates)
            // A part that hands its focus to another (a date field's own text line) is no stop of its own.
            if (widget->property(timelineStopProperty).toBool() && !widget->focusProxy() && widget->isEnabled() &&
                reachable(widget, rowWidget))
                inRow.append(widget);
        // As the row reads: top down, then leading to trailing.
        std::stable_sort(inRow.begin(), inRow.end(), [rowWidget](QWidget* a, QWidget* b) {
            const QPoint pa = a->mapTo(rowWidget, QPoint(0, 0));
            const QPoint pb = b->mapTo(rowWidget, QPoint(0, 0));
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        for (QWidget* widget : inRow) stops.append({row, widget});
    }
    return stops;
}

void ChatTimelineList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (ChatKeys::opensMenu(event)) {
        if (current.isValid()) Q_EMIT rowMenuRequested(current);
        event->accept();
        return;
    }
    if (ChatKeys::presses(event)) {
        if (current.isValid()) Q_EMIT rowActivated(current);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ChatTimelineList::focusInEvent(QFocusEvent* event) {
    // Reached from the keyboard with no row chosen yet: the newest row, where a chat is read from.
    if (!currentIndex().isValid() && model() && model()->rowCount(rootIndex()) > 0)
        selectionModel()->setCurrentIndex(model()->index(model()->rowCount(rootIndex()) - 1, 0, rootIndex()),
                                          QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
}

bool ChatTimelineList::focusNextPrevChild(bool next) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != this && !isAncestorOf(focus))) return QListView::focusNextPrevChild(next);
    if (focus == this) {
        if (!next) return leave(false);
        tabAnchor_ = currentIndex();
    }
    // Controls a row grew after it was made (a card that arrived with the answer) become the list's
    // stops too, before the order is worked out.
    for (int row = 0; model() && row < model()->rowCount(rootIndex()); ++row)
        if (QWidget* rowWidget = indexWidget(model()->index(row, 0, rootIndex()))) keepTabStops(rowWidget);
    // The stops from the anchor's row down, then those above it.
    const QList<Stop> stops = stopsByRow();
    const int anchor = tabAnchor_.isValid() ? tabAnchor_.row() : 0;
    qsizetype first = 0;
    while (first < stops.size() && stops.at(first).row < anchor) ++first;
    QList<QWidget*> order{this};
    for (qsizetype i = 0; i < stops.size(); ++i) order.append(stops.at((first + i) % stops.size()).widget);
    qsizetype at = order.indexOf(focus);
    // A control that hands its focus on (a date field to its editor) stands for what holds it.
    for (qsizetype i = 1; at < 0 && i < order.size(); ++i)
        if (order.at(i)->isAncestorOf(focus)) at = i;
    const qsizetype to = at + (next ? 1 : -1);
    if (at < 0 || to >= order.size()) return leave(next);
    QWidget* target = order.at(to);
    // A part that shows only with the keyboard in it shows now, so the focus can go into it.
    for (QWidget* up = target->parentWidget(); up && up != viewport(); up = up->parentWidget())
        if (up->isHidden() && up->property(showsOnFocusProperty).toBool()) up->show();
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ChatTimelineList::leave(bool next) {
    // The window's focus chain, without the list's own rows (they may stand anywhere in it).
    QWidget* widget = this;
    for (int step = 0; step < 100000; ++step) {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == this) return false;
        if (isAncestorOf(widget) || widget->window() != window()) continue;
        if ((widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !widget->isVisible() || !widget->isEnabled()) continue;
        widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void ChatTimelineList::alignToBottom() {
    // A short chat sits at the bottom of the visible area, just above the composer: the rows are pushed
    // down by the free height above them.
    const int content = contentsSize().height();
    const int free = std::max(0, viewport()->height() + viewportMargins().top() - content);
    if (viewportMargins().top() != free) setViewportMargins(0, free, 0, bottomPadding);
}

