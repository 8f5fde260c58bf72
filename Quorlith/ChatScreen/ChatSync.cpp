#include "Quorlith/ChatScreen/ChatSync.h"

#include "Quorlith/Chat/AskStore.h"
#include "Quorlith/Chat/ServerChats.h"

#include <QGuiApplication>

ChatSync::ChatSync(AskStore& store, ServerChats& chats, QObject* parent)
    : QObject(parent), store_(&store), chats_(&chats) {
    // Qt reports only changes, so the state the screen opens in starts nothing.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &ChatSync::stateChanged);
}

void ChatSync::stateChanged(Qt::ApplicationState state) {
    if (!store_) return;
    applicationBackground_ = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    apply();
    if (state != Qt::ApplicationActive) return;
    // Started, not awaited: each store keeps its own staleness rules and reports its own failures.
    [](QPointer<AskStore> store) -> QCoro::Task<> {
        if (store) co_await store->refreshThread();
    }(store_);
    [](QPointer<ServerChats> chats) -> QCoro::Task<> {
        if (chats) co_await chats->load();
    }(chats_);
}

void ChatSync::watch(QWindow* window) {
    if (window == window_) return;
    if (window_) {
        window_->removeEventFilter(this);
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        connect(window_, &QWindow::visibilityChanged, this, &ChatSync::windowChanged);
    }
    windowChanged();
}

bool ChatSync::eventFilter(QObject* watched, QEvent* event) {
    // Whether the window is on screen is known once its exposure has been handled.
    if (watched == window_ && event->type() == QEvent::Expose)
        QMetaObject::invokeMethod(this, &ChatSync::windowChanged, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void ChatSync::windowChanged() {
    const QWindow::Visibility shown = window_ ? window_->visibility() : QWindow::Windowed;
    windowBackground_ = window_ && (shown == QWindow::Hidden || shown == QWindow::Minimized || !window_->isExposed());
    apply();
}

void ChatSync::apply() {
    if (store_) store_->setForeground(!applicationBackground_ && !windowBackground_);
}

#include "moc_ChatSync.cpp"
