#pragma once

#include <QObject>
#include <QPointer>

class AskStore;
class ServerChats;

// Keeps the chat store in step with the application: the store polls only while the application is
// in the foreground, and coming back to the front catches the chat and the chat list up. It follows
// the application's state from the start; the state it starts in is not a change, so opening the
// chat screen starts no extra refresh.
class ChatSync final : public QObject {
    Q_OBJECT
public:
    ChatSync(AskStore& store, ServerChats& chats, QObject* parent = nullptr);

    // A change of the application's state: the store's foreground becomes false only when hidden or
    // suspended; becoming active refreshes the open chat and reloads the chat list (neither awaited,
    // nor cancelled: a second activation starts a second refresh).
    void stateChanged(Qt::ApplicationState state);

private:
    QPointer<AskStore> store_;
    QPointer<ServerChats> chats_;
};
