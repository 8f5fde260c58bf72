#include "Quorlith/Design/KeyedRows.h"

#include "Quorlith/Design/QLRow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QSet>

namespace {

// The popups a widget owns that are on screen now (menus, pickers, tooltips of its own).
QList<QWidget*> openPopupsOf(QWidget* widget) {
    QList<QWidget*> open;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (child->isWindow() && child->isVisible()) open.append(child);
    return open;
}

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

void retireWidget(QWidget* gone, QWidget* heir) {
    if (!gone) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == gone || gone->isAncestorOf(focus))) {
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
    list.reserve(keys_.size());
    for (const QString& key : keys_) list.append(rows_.value(key));
    return list;
}

void KeyedRows::clear() {
    sync({}, [](qsizetype) -> QWidget* { return nullptr; }, [](QWidget*, qsizetype) {});
}

void KeyedRows::sync(const QStringList& keys, const std::function<QWidget*(qsizetype)>& make,
                     const std::function<void(QWidget*, qsizetype)>& update) {
    QStringList nextKeys;
    QList<QWidget*> next;
    QSet<QWidget*> fresh;
    QHash<QString, QWidget*> nextRows;
    nextKeys.reserve(keys.size());
    next.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = keys.at(i);
        if (nextRows.contains(key)) continue;
        QWidget* row = rows_.value(key);
        if (row) {
            update(row, i);
        } else {
            row = make(i);
            if (!row) continue;
            ++made_;
            row->setParent(this);
            fresh.insert(row);
        }
        nextKeys.append(key);
        next.append(row);
        nextRows.insert(key, row);
    }

    // The rows that go, after the new ones exist, so the keyboard can move to a neighbour.
    for (qsizetype i = 0; i < keys_.size(); ++i)
        if (!nextRows.contains(keys_.at(i))) retire(rows_.value(keys_.at(i)), i, next);

    const bool sameOrder = nextKeys == keys_;
    const QStringList oldKeys = keys_;
    keys_ = nextKeys;
    rows_ = nextRows;
    if (sameOrder) return;
    // Showing a child of a shown widget lays the parent out there and then; with the layout off while
    // rows and dividers are placed and shown, the column is laid out once per refresh, not once per
    // row (which made a first fill of a thousand rows quadratic in text layouts).
    QLayout* box = layout();
    box->setEnabled(false);
    relayout(next);
    // A new row shows unless its maker hid it on purpose.
    for (QWidget* row : std::as_const(fresh))
        if (!(row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide))) row->show();
    box->setEnabled(true);
    box->activate();
    // Tab follows the rows' order on the page where rows take the keyboard themselves; only rows whose
    // neighbour changed are touched.
    QHash<QString, qsizetype> oldPlace;
    oldPlace.reserve(oldKeys.size());
    for (qsizetype i = 0; i < oldKeys.size(); ++i) oldPlace.insert(oldKeys.at(i), i);
    for (qsizetype i = 1; i < nextKeys.size(); ++i) {
        const qsizetype was = oldPlace.value(nextKeys.at(i), -1);
        if (was > 0 && oldKeys.at(was - 1) == nextKeys.at(i - 1)) continue;
        QWidget::setTabOrder(next.at(i - 1), next.at(i));
    }
}

void KeyedRows::retire(QWidget* row, qsizetype oldIndex, const QList<QWidget*>& next) {
    if (!row) return;
    QWidget* heir = nullptr;
    if (!next.isEmpty()) heir = next.at(std::min<qsizetype>(oldIndex, next.size() - 1));
    retireWidget(row, heir);
}

void KeyedRows::relayout(const QList<QWidget*>& next) {
    QLayout* box = layout();
    // Out of the layout without deleting anything: the rows stay where they are in the widget tree.
    while (QLayoutItem* item = box->takeAt(0)) delete item;

    const bool divided = dividerInset_ >= 0;
    const qsizetype dividersNeeded = divided ? std::max<qsizetype>(0, next.size() - 1) : 0;
    while (dividers_.size() > dividersNeeded) {
        QLRowDivider* spare = dividers_.takeLast();
        spare->hide();
        spare->setParent(nullptr);
        spare->deleteLater();
    }
    while (dividers_.size() < dividersNeeded) dividers_.append(new QLRowDivider(dividerInset_, this));

    auto* boxLayout = qobject_cast<QBoxLayout*>(box);
    for (qsizetype i = 0; i < next.size(); ++i) {
        box->addWidget(next.at(i));
        if (divided && i + 1 < next.size()) {
            if (boxLayout) boxLayout->addWidget(dividers_.at(i));
            dividers_.at(i)->show();
        }
    }
}

#include "moc_KeyedRows.cpp"
