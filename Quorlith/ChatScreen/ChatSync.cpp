#include "Quorlith/ChatScreen/ChatSync.h"

#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ServerChats.h"

#include <QGuiApplication>

ChatSync::ChatSync(AskStore& store, ServerChats& chats, QObject* parent)
    : QObject(parent), store_(&store), chats_(&chats) {
    connect(&window_, &WindowOnScreen::changed, this, &ChatSync::apply);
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
    window_.watch(window);
    apply();
}

void ChatSync::apply() {
    const bool windowBackground = window_.window() && !window_.onScreen();
    if (store_) store_->setForeground(!applicationBackground_ && !windowBackground);
}

#include "moc_ChatSync.cpp"
