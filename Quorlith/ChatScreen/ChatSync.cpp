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
    const bool background = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    store_->setForeground(!background);
    if (state != Qt::ApplicationActive) return;
    // Started, not awaited: each store keeps its own staleness rules and reports its own failures.
    [](QPointer<AskStore> store) -> QCoro::Task<> {
        if (store) co_await store->refreshThread();
    }(store_);
    [](QPointer<ServerChats> chats) -> QCoro::Task<> {
        if (chats) co_await chats->load();
    }(chats_);
}

#include "moc_ChatSync.cpp"
