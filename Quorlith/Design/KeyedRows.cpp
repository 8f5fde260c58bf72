#include "Quorlith/Design/KeyedRows.h"

#include "Quorlith/Design/DesignLog.h"
#include "Quorlith/Design/QLRow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QSet>

#include <limits>

QList<QWidget*> openPopupsOf(QWidget* widget) {
    QList<QWidget*> open;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (child->isWindow() && child->isVisible()) open.append(child);
    return open;
}

bool holdsFocus(const QWidget* widget) {
    const QWidget* focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

QAbstractScrollArea* scrollAreaAround(const QWidget* widget) {
    for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(at);
        if (area && area->viewport()->isAncestorOf(widget)) return area;
    }
    return nullptr;
}

namespace {

// Deletes a retired widget once none of its popups shows any more.
class DeleteAfterPopups final : public QObject {
public:
    DeleteAfterPopups(QWidget* gone, const QList<QWidget*>& popups) : QObject(gone), gone_(gone) {
        for (QWidget* popup : popups) {
            popup->installEventFilter(this);
            connect(popup, &QObject::destroyed, this, &DeleteAfterPopups::check, Qt::QueuedConnection);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            // Checked once the popup's own hide (and the action it triggered) has run.
            QMetaObject::invokeMethod(this, &DeleteAfterPopups::check, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void check() {
        if (gone_ && openPopupsOf(gone_).isEmpty()) gone_->deleteLater();
    }
    QPointer<QWidget> gone_;
};

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(widget->window()) && widget->isEnabled();
}

// The widget that finally takes the keyboard for `widget`, if it hands it on.
QWidget* deepestProxy(const QWidget* widget) {
    QWidget* proxy = widget->focusProxy();
    while (proxy && proxy->focusProxy()) proxy = proxy->focusProxy();
    return proxy;
}

// Whether QWidget::setTabOrder can move `widget` without taking other widgets along. One that hands its
// focus to a child of its own moves with the stretch of the chain from it to that child and on through
// its children there: only its own widgets while they follow it. Otherwise it stays where it is (Tab
// passes over a widget that hands its focus on).
bool movesWhole(QWidget* widget) {
    QWidget* proxy = deepestProxy(widget);
    if (!proxy || !widget->isAncestorOf(proxy)) return true;
    for (QWidget* at = widget->nextInFocusChain(); at != proxy; at = at->nextInFocusChain())
        if (at == widget || !widget->isAncestorOf(at)) return false;
    return true;
}

// setTabOrder leaves a widget without a focus policy where it is: the row's holders, labels and nested
// columns are lent one while they move, so a row moves whole (and a column nested in it stays its rows'
// entrance). A policy passes on along the widget's focus proxies: theirs are kept and given back too.
class LentFocus final {
public:
    LentFocus() = default;
    LentFocus(const LentFocus&) = delete;
    LentFocus& operator=(const LentFocus&) = delete;
    ~LentFocus() {
        // Giving a widget its policy back passes it on to its proxies again; they take theirs on a later
        // pass (one pass per link of the longest proxy chain).
        for (bool again = !saved_.isEmpty(); again;) {
            again = false;
            for (auto it = saved_.cbegin(); it != saved_.cend(); ++it)
                if (it.key()->focusPolicy() != it.value()) {
                    it.key()->setFocusPolicy(it.value());
                    again = true;
                }
        }
    }
    void lend(QWidget* widget) {
        if (widget->focusPolicy() != Qt::NoFocus) return;
        for (QWidget* at = widget; at; at = at->focusProxy())
            if (!saved_.contains(at)) saved_.insert(at, at->focusPolicy());
        widget->setFocusPolicy(Qt::TabFocus);
    }

private:
    QHash<QWidget*, Qt::FocusPolicy> saved_;
};

// A row's widgets on its page in the order the focus chain holds them, the row first. `whole`: they
// follow one another there, as a row's do once placed, or just made (it joins the chain in one piece).
QList<QWidget*> chainOfRow(QWidget* row, bool& whole) {
    qsizetype total = 1;
    const QList<QWidget*> inside = row->findChildren<QWidget*>();
    // Popups of the row's own are windows with chains of their own.
    for (const QWidget* child : inside)
        if (child->window() == row->window()) ++total;
    QList<QWidget*> order{row};
    order.reserve(total);
    QWidget* at = row->nextInFocusChain();
    while (order.size() < total && at != row && row->isAncestorOf(at)) {
        order.append(at);
        at = at->nextInFocusChain();
    }
    whole = order.size() == total;
    // Scattered (a widget the row made once on the page joined the end of the chain): the rest in the
    // order the chain holds them, from the row on.
    for (; !whole && order.size() < total && at != row; at = at->nextInFocusChain())
        if (row->isAncestorOf(at)) order.append(at);
    return order;
}

// Puts `widget` with the widgets inside it, in their order, in the focus chain right after `previous`
// (none: where it is), and leaves `previous` at its last widget. A widget already in its place is only
// looked at.
void chainWhole(LentFocus& lent, QWidget*& previous, QWidget* widget) {
    bool whole = false;
    const QList<QWidget*> order = chainOfRow(widget, whole);
    if (whole && previous && widget->previousInFocusChain() == previous) {
        for (auto it = order.crbegin(); it != order.crend(); ++it)
            if (movesWhole(*it)) {
                previous = *it;
                break;
            }
        return;
    }
    for (QWidget* inside : order) {
        if (!movesWhole(inside)) continue;
        if (previous && inside->previousInFocusChain() != previous) {
            lent.lend(previous);
            lent.lend(inside);
            QWidget::setTabOrder(previous, inside);
        }
        previous = inside;
    }
}

// Every item out of `layout`, by the widget each holds (others are deleted). From the end, so no item
// moves up; the widgets stay where they are in the widget tree.
QHash<QWidget*, QLayoutItem*> takeItems(QLayout* layout) {
    QHash<QWidget*, QLayoutItem*> taken;
    taken.reserve(layout->count());
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(layout->count() - 1);
        if (item->widget() && !taken.contains(item->widget()))
            taken.insert(item->widget(), item);
        else
            delete item;
    }
    return taken;
}

}  // namespace

bool focusInto(QWidget* target) {
    if (!target || !target->isEnabled()) return false;
    if (takesTab(target)) {
        target->setFocus(Qt::OtherFocusReason);
        return true;
    }
    QWidget* proxy = target->focusProxy();
    if (proxy && takesTab(proxy)) {
        proxy->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // The first control inside, in the order Tab visits them.
    for (QWidget* next = target->nextInFocusChain(); next && next != target; next = next->nextInFocusChain()) {
        if (!target->isAncestorOf(next)) continue;
        if (takesTab(next)) {
            next->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

namespace {

// The leave a widget was given of its own, kept as its child.
class OwnLeave final : public QObject {
public:
    OwnLeave(QWidget* widget, std::function<void(QWidget*, std::function<void()>)> leave)
        : QObject(widget), leave_(std::move(leave)) {
        setObjectName(QStringLiteral("ql.ownLeave"));
    }
    [[nodiscard]] const std::function<void(QWidget*, std::function<void()>)>& leave() const { return leave_; }

private:
    std::function<void(QWidget*, std::function<void()>)> leave_;
};

OwnLeave* ownLeaveOf(const QWidget* widget) {
    for (QObject* child : widget->children())
        if (auto* own = dynamic_cast<OwnLeave*>(child)) return own;
    return nullptr;
}

}  // namespace

void setOwnLeave(QWidget* widget, std::function<void(QWidget*, std::function<void()>)> leave) {
    if (!widget) return;
    delete ownLeaveOf(widget);
    if (leave) new OwnLeave(widget, std::move(leave));
}

void retireWidget(QWidget* gone, QWidget* heir) {
    if (!gone) return;
    if (const OwnLeave* own = ownLeaveOf(gone); own && sendOffRow(gone, own->leave())) return;
    QWidget* const focus = QApplication::focusWidget();
    if (holdsFocus(gone)) {
        bool handed = heir && focusInto(heir);
        // Along the focus chain: the next control outside the widget that is going.
        for (QWidget* next = gone->nextInFocusChain(); !handed && next && next != gone; next = next->nextInFocusChain()) {
            if (next != gone && !gone->isAncestorOf(next) && takesTab(next) && next->window() == gone->window()) {
                next->setFocus(Qt::OtherFocusReason);
                handed = true;
            }
        }
        if (!handed) focus->clearFocus();
    }
    gone->hide();
    if (QLayout* layout = gone->parentWidget() ? gone->parentWidget()->layout() : nullptr) layout->removeWidget(gone);
    const QList<QWidget*> popups = openPopupsOf(gone);
    if (popups.isEmpty()) {
        // Off the page at once (no screen reader or search of the page finds it beside the new rows);
        // deleted once control returns, as the click that retired it may be its own. It still goes with
        // the page it left if that page goes first: its row may hold what the page's owner frees next
        // (an account's objects, a kit's clock), before control returns.
        QWidget* former = gone->parentWidget();
        gone->setParent(nullptr);
        if (former) QObject::connect(former, &QObject::destroyed, gone, [gone] { delete gone; });
        gone->deleteLater();
    } else {
        // Kept, hidden, in its place in the tree: its popup's actions may still reach it.
        new DeleteAfterPopups(gone, popups);
    }
}

void chainAfter(QWidget* anchor, QWidget* widget) {
    if (!anchor || !widget || anchor->window() != widget->window()) return;
    // The end of the anchor's own stretch of the chain (widgets it made later may stand elsewhere, a
    // column's dividers at the window's end, say: they take no keyboard).
    QWidget* previous = movesWhole(anchor) ? anchor : nullptr;
    for (QWidget* at = anchor->nextInFocusChain(); at != anchor && anchor->isAncestorOf(at); at = at->nextInFocusChain())
        if (movesWhole(at)) previous = at;
    LentFocus lent;
    chainWhole(lent, previous, widget);
}

KeyedRows::KeyedRows(QWidget* parent) : KeyedRows(Look{}, parent) {}

KeyedRows::KeyedRows(const Look& look, QWidget* parent) : QWidget(parent), dividerInset_(look.dividerInset) {
    auto* box = new QBoxLayout(look.orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(look.spacing);
}

KeyedRows::KeyedRows(QLayout* layout, QWidget* parent) : QWidget(parent) {
    setLayout(layout);
}

QList<QWidget*> KeyedRows::rows() const {
    QList<QWidget*> list;
    list.reserve(rows_.size());
    for (const QString& key : keys_) list.append(rows_.value(key));
    return list;
}

void KeyedRows::clear() {
    sync({}, [](qsizetype) -> QWidget* { return nullptr; }, [](QWidget*, qsizetype) {});
}

void KeyedRows::sync(const QStringList& keys, const std::function<QWidget*(qsizetype)>& make,
                     const std::function<void(QWidget*, qsizetype)>& update) {
    // Showing a child of a shown widget lays the parent out there and then; with the layout off while
    // rows and dividers are made, placed and shown, the column is laid out once per refresh, not once
    // per row (which made a first fill of a thousand rows quadratic in text layouts).
    QLayout* box = layout();
    box->setEnabled(false);
    const bool firstFill = made_ == 0;
    // Where the rows showed, for the ones that stay to glide from.
    const QHash<QWidget*, int> was = glide_ && !firstFill ? shownTops() : QHash<QWidget*, int>{};
    QStringList nextKeys;
    QList<QWidget*> next;
    QSet<QWidget*> fresh;
    QHash<QString, QWidget*> nextRows;
    nextKeys.reserve(keys.size());
    next.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = keys.at(i);
        if (nextRows.contains(key)) {
            qCWarning(lcDesign, "rows \"%s\": the key \"%s\" came more than once; only its first item shows",
                      qUtf8Printable(objectName()), qUtf8Printable(key));
            continue;
        }
        QWidget* row = rows_.value(key);
        if (row) {
            update(row, i);
        } else {
            row = make(i);
            if (!row) continue;
            ++made_;
            row->setParent(this);
            // A new row shows unless its maker hid it on purpose.
            if (!(row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide))) row->show();
            fresh.insert(row);
        }
        nextKeys.append(key);
        next.append(row);
        nextRows.insert(key, row);
    }

    QList<QWidget*> before;
    before.reserve(rows_.size());
    for (const QString& key : std::as_const(keys_)) before.append(rows_.value(key));
    const bool same = next == before;
    const bool retiring = next.size() - fresh.size() < before.size();
    // Rows only added, the others in their order: the new ones go into their places, and the rows that
    // stay keep their layout items (and the sizes those hold). Otherwise the layout's items are taken
    // out and put back in the new order: each kept row keeps its item, so nothing measures it again.
    bool onlyAdded = !same && !retiring;
    if (onlyAdded) {
        qsizetype kept = 0;
        for (QWidget* row : std::as_const(next))
            if (!fresh.contains(row) && (kept >= before.size() || before.at(kept++) != row)) {
                onlyAdded = false;
                break;
            }
    }
    QHash<QWidget*, QLayoutItem*> taken;
    if (!same && !onlyAdded) taken = takeItems(box);

    // The rows that go, after the new ones exist, so the keyboard can move to a neighbour.
    for (qsizetype place = 0; retiring && place < keys_.size(); ++place) {
        if (nextRows.contains(keys_.at(place))) continue;
        QWidget* gone = before.at(place);
        delete taken.take(gone);
        glides_.remove(gone);
        retire(gone, place, next);
    }

    keys_ = nextKeys;
    rows_ = nextRows;
    if (!same) {
        if (onlyAdded)
            insertFresh(next, fresh);
        else
            relayout(next, taken);
    }
    box->setEnabled(true);
    if (!same) box->activate();
    if (!same && !was.isEmpty()) startGlides(was);
    // A screen reader walks the rows in the order they were made: a row made after rows below it goes
    // under the first of them, which puts it in its place.
    if (!fresh.isEmpty()) {
        QList<QWidget*> keptBelow(next.size(), nullptr);
        for (qsizetype i = next.size() - 2; i >= 0; --i)
            keptBelow[i] = fresh.contains(next.at(i + 1)) ? keptBelow.at(i + 1) : next.at(i + 1);
        for (qsizetype i = 0; i < next.size(); ++i)
            if (fresh.contains(next.at(i)) && keptBelow.at(i)) next.at(i)->stackUnder(keptBelow.at(i));
    }
    // Even a refresh that moved nothing: a kept row may have grown a control since (a field, a button),
    // which joined the chain at the window's end.
    chainForTab(next);
    if (arrival_ && !firstFill)
        for (QWidget* row : std::as_const(next))
            if (fresh.contains(row)) arrival_(row);
}

void KeyedRows::setGlide(std::function<void(QWidget*, std::function<void(qreal, bool)>)> glide) {
    glide_ = std::move(glide);
    // The column's height follows its gliding rows (sizeHint): the layout may not hold it to its own.
    if (glide_) layout()->setSizeConstraint(QLayout::SetNoConstraint);
    Q_ASSERT(!glide_ || qobject_cast<QBoxLayout*>(layout()));
}

QHash<QWidget*, int> KeyedRows::shownTops() const {
    QHash<QWidget*, int> tops;
    tops.reserve(rows_.size());
    for (QWidget* row : rows_)
        if (row->isVisible()) tops.insert(row, row->y());
    return tops;
}

void KeyedRows::startGlides(const QHash<QWidget*, int>& was) {
    const auto* box = qobject_cast<QBoxLayout*>(layout());
    if (!box || box->direction() != QBoxLayout::TopToBottom) return;
    // The stretch of the column the person sees: the scroll area's viewport around it, else its window.
    int top = mapFrom(window(), QPoint(0, 0)).y();
    int bottom = top + window()->height();
    if (const QAbstractScrollArea* area = scrollAreaAround(this)) {
        top = mapFrom(area->viewport(), QPoint(0, 0)).y();
        bottom = top + area->viewport()->height();
    }
    const QPointer<KeyedRows> self(this);
    for (QWidget* row : std::as_const(rows_)) {
        const auto shown = was.constFind(row);
        if (shown == was.cend()) continue;
        const int from = *shown;
        // The layout has just placed it.
        const int to = row->y();
        const int height = row->height();
        const RowGlide glide{from, to, 0};
        const bool held = holdsFocus(row) || !openPopupsOf(row).isEmpty();
        if (from == to || !glide.seen(height, top, bottom) || held) {
            glides_.remove(row);
            continue;
        }
        glides_.insert(row, glide);
        const QPointer<QWidget> alive(row);
        glide_(row, [self, alive](qreal progress, bool done) {
            if (!self || !alive) return;
            const auto glided = self->glides_.find(alive);
            if (glided == self->glides_.end()) return;
            glided->progress = done ? 1.0 : progress;
            if (done) self->glides_.erase(glided);
            self->placeGlides();
            // The column's end goes with its last rows, and what follows it on the page with it: a
            // new layout pass only when that end moved (most frames of a glide inside the column do not).
            if (const int extent = self->glidingExtent(std::numeric_limits<int>::min()); extent != self->glideExtent_) {
                self->glideExtent_ = extent;
                self->updateGeometry();
            }
        });
    }
    placeGlides();
    glideExtent_ = glidingExtent(std::numeric_limits<int>::min());
    updateGeometry();
}

void KeyedRows::placeGlides() {
    auto* box = qobject_cast<QBoxLayout*>(layout());
    if (placingGlides_ || !box) return;
    placingGlides_ = true;
    // Where the layout puts each widget in the column's own height: one under the other from the top
    // (the column may be taller or shorter now, and the layout would spread or squeeze them). A
    // hairline goes with the row above it.
    int y = contentsRect().top() + box->contentsMargins().top();
    int offset = 0;
    for (int i = 0; i < box->count(); ++i) {
        QLayoutItem* item = box->itemAt(i);
        QWidget* widget = item->widget();
        if (!widget || item->isEmpty()) continue;
        const int laidOut = y;
        y += widget->height() + box->spacing();
        const auto glided = glides_.find(widget);
        if (glided != glides_.end()) {
            glided->to = laidOut;
            offset = glided->at() - laidOut;
        } else if (!qobject_cast<QLRowDivider*>(widget)) {
            offset = 0;
        }
        if (widget->y() != laidOut + offset) widget->move(widget->x(), laidOut + offset);
    }
    placingGlides_ = false;
}

int KeyedRows::glidingExtent(int natural) const {
    if (glides_.isEmpty() || keys_.isEmpty()) return natural;
    const int margin = layout()->contentsMargins().bottom();
    int extent = natural;
    if (const auto last = glides_.constFind(rows_.value(keys_.constLast())); last != glides_.cend())
        extent = last->at() + last.key()->height() + margin;
    for (auto it = glides_.cbegin(); it != glides_.cend(); ++it) extent = std::max(extent, it->at() + it.key()->height() + margin);
    return extent;
}

QSize KeyedRows::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    if (!glides_.isEmpty()) hint.setHeight(glidingExtent(hint.height()));
    return hint;
}

QSize KeyedRows::minimumSizeHint() const {
    QSize hint = QWidget::minimumSizeHint();
    if (!glides_.isEmpty()) hint.setHeight(glidingExtent(QWidget::sizeHint().height()));
    return hint;
}

int KeyedRows::heightForWidth(int width) const {
    const int natural = QWidget::heightForWidth(width);
    return natural < 0 || glides_.isEmpty() ? natural : glidingExtent(natural);
}

bool KeyedRows::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The layout has placed the rows again (it handles these first): the gliding ones stay where their
    // glides have them.
    if (!glides_.isEmpty() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) placeGlides();
    return handled;
}

void chainRows(QWidget* column, const QList<QWidget*>& rows) {
    // Tab walks the rows as they show: each row's widgets (in their own order) follow the previous
    // row's, the first row's follow the column itself, where the chain reaches the column from the
    // control before it, and what followed the column follows the last row.
    LentFocus lent;
    QWidget* previous = movesWhole(column) ? column : nullptr;
    for (QWidget* row : rows) chainWhole(lent, previous, row);
}

void KeyedRows::chainForTab(const QList<QWidget*>& rows) { chainRows(this, rows); }

void KeyedRows::retire(QWidget* row, qsizetype oldIndex, const QList<QWidget*>& next) {
    if (!row) return;
    if (sendOff(row)) return;
    QWidget* heir = nullptr;
    if (!next.isEmpty()) heir = next.at(std::min<qsizetype>(oldIndex, next.size() - 1));
    retireWidget(row, heir);
}

bool KeyedRows::sendOff(QWidget* row) { return sendOffRow(row, leave_); }

void leaveThenDelete(QWidget* row, const std::function<void(QWidget*, std::function<void()>)>& leave) {
    row->setFocusPolicy(Qt::NoFocus);
    for (QWidget* inside : row->findChildren<QWidget*>()) inside->setFocusPolicy(Qt::NoFocus);
    row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    row->lower();
    const QPointer<QWidget> alive(row);
    leave(row, [alive] {
        if (!alive) return;
        alive->hide();
        alive->deleteLater();
    });
}

bool sendOffRow(QWidget* row, const std::function<void(QWidget*, std::function<void()>)>& leave) {
    if (!leave || !row->isVisible() || holdsFocus(row) || !openPopupsOf(row).isEmpty()) return false;
    // Out of the layout (its item is gone) but kept where it stands, under the rows that close up over
    // its place as it fades. Tab and the pointer pass it by from now on.
    if (QLayout* layout = row->parentWidget() ? row->parentWidget()->layout() : nullptr; layout && layout->indexOf(row) >= 0)
        layout->removeWidget(row);
    leaveThenDelete(row, leave);
    return true;
}

void KeyedRows::insertFresh(const QList<QWidget*>& next, const QSet<QWidget*>& fresh) {
    auto* boxLayout = qobject_cast<QBoxLayout*>(layout());
    if (!boxLayout) {
        QHash<QWidget*, QLayoutItem*> taken = takeItems(layout());
        relayout(next, taken);
        return;
    }
    // The column holds row, divider, row, ... row: the i-th row stands at 2i with dividers, at i without.
    const bool divided = dividerInset_ >= 0;
    qsizetype shown = next.size() - fresh.size();
    for (qsizetype i = 0; i < next.size(); ++i) {
        QWidget* row = next.at(i);
        if (!fresh.contains(row)) continue;
        if (!divided) {
            boxLayout->insertWidget(int(i), row);
            continue;
        }
        auto* divider = new QLRowDivider(dividerInset_, this);
        dividers_.append(divider);
        if (i < shown) {
            // Before a row already there: the new row, then its divider.
            boxLayout->insertWidget(int(2 * i), row);
            boxLayout->insertWidget(int(2 * i + 1), divider);
        } else if (i > 0) {
            // After the last row: a divider under it, then the new row.
            boxLayout->insertWidget(int(2 * i - 1), divider);
            boxLayout->insertWidget(int(2 * i), row);
        } else {
            // The first row of an empty column needs no divider.
            dividers_.removeLast();
            delete divider;
            boxLayout->insertWidget(0, row);
            ++shown;
            continue;
        }
        divider->show();
        ++shown;
    }
}

void KeyedRows::relayout(const QList<QWidget*>& next, QHash<QWidget*, QLayoutItem*>& taken) {
    QLayout* box = layout();
    const bool divided = dividerInset_ >= 0;
    const qsizetype dividersNeeded = divided ? std::max<qsizetype>(0, next.size() - 1) : 0;
    while (dividers_.size() > dividersNeeded) {
        QLRowDivider* spare = dividers_.takeLast();
        delete taken.take(spare);
        spare->hide();
        spare->setParent(nullptr);
        spare->deleteLater();
    }
    while (dividers_.size() < dividersNeeded) dividers_.append(new QLRowDivider(dividerInset_, this));

    // Each widget goes back in its own item where it has one (addWidget would look for it through the
    // whole layout first, and a new item measures its widget again).
    const auto place = [box, &taken](QWidget* widget) {
        if (QLayoutItem* item = taken.take(widget))
            box->addItem(item);
        else
            box->addWidget(widget);
    };
    for (qsizetype i = 0; i < next.size(); ++i) {
        place(next.at(i));
        if (divided && i + 1 < next.size()) {
            place(dividers_.at(i));
            dividers_.at(i)->show();
        }
    }
    // Whatever else the layout held (a row that left it some other way) stays out of it.
    qDeleteAll(taken);
    taken.clear();
}

#include "moc_KeyedRows.cpp"
