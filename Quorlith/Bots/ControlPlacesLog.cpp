/*
 * Layout events on the watched widgets lead to schedule, which queues one write for a whole burst.
 * write then gathers the buttons, puts filters on those it finds, and logs when the list differs
 * from the last one.
 */
#include "Quorlith/Bots/ControlPlacesLog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

// The root is also the QObject parent, so this object is deleted with it.
ControlPlacesLog::ControlPlacesLog(QWidget* root, QString what, QString place, const QLoggingCategory& (*category)())
    : QObject(root), root_(root), what_(std::move(what)), place_(std::move(place)), category_(category) {
    // Tested once: if debug output is turned on later, the root has no filter and the first line
    // needs a call to schedule.
    if (category_().isDebugEnabled()) root->installEventFilter(this);
}

void ControlPlacesLog::schedule() {
    if (scheduled_ || !root_ || !category_().isDebugEnabled()) return;
    scheduled_ = true;
    // After the layouts settle: geometry changes arrive in bursts, one line serves them all.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before write, so a change that comes during the writing can queue another round.
        scheduled_ = false;
        write();
    }, Qt::QueuedConnection);
}

bool ControlPlacesLog::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest: schedule(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void ControlPlacesLog::watch(QWidget* widget) {
    // The button and every widget between it and the root: a scroll moves the scrolled widget only.
    // Installing a filter twice keeps one.
    for (QWidget* w = widget; w && w != root_; w = w->parentWidget()) w->installEventFilter(this);
}

void ControlPlacesLog::write() {
    if (!root_ || !root_->isVisible()) return;
    QStringList places;
    for (QAbstractButton* button : root_->findChildren<QAbstractButton*>()) {
        if (button->objectName().isEmpty()) continue;
        // Watched before the visibility test, so a button that is hidden or scrolled away now
        // still reports when it comes into view.
        watch(button);
        const QPoint centre = button->rect().center();
        if (!button->isVisible() || !button->visibleRegion().contains(centre)) continue;
        const QPoint at = button->mapToGlobal(centre);
        places.append(QStringLiteral("\"%1\" at %2 %3").arg(button->objectName()).arg(at.x()).arg(at.y()));
    }
    const QString line = places.join(QStringLiteral(", "));
    if (line == last_) return;
    last_ = line;
    qCDebug(category_).noquote() << QStringLiteral("%1 controls in %2: %3").arg(what_, place_, line);
}
