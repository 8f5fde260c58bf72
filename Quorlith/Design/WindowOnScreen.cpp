/*
 * Reports one window's comings and goings through two hooks, an event filter for exposure and a
 * connection for visibility, both ending in `changed`.
 */
#include "Quorlith/Design/WindowOnScreen.h"

#include <QEvent>

WindowOnScreen::WindowOnScreen(QObject* parent) : QObject(parent) {}

void WindowOnScreen::watch(QWindow* window) {
    // Watching the same window again must not connect twice, or one change would be reported
    // twice.
    if (window == window_) return;
    if (window_) {
        // The old window loses both hooks before `window_` is replaced, or it would go on
        // reporting.
        window_->removeEventFilter(this);
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        connect(window_, &QWindow::visibilityChanged, this, &WindowOnScreen::changed);
    }
}

bool WindowOnScreen::isOnScreen(const QWindow* window) {
    if (!window || !window->isExposed()) return false;
    const QWindow::Visibility shown = window->visibility();
    return shown != QWindow::Hidden && shown != QWindow::Minimized;
}

bool WindowOnScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Expose)
        QMetaObject::invokeMethod(this, &WindowOnScreen::changed, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

#include "moc_WindowOnScreen.cpp"
