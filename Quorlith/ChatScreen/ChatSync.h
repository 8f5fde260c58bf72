#pragma once

#include <QObject>
#include <QPointer>

#include "Quorlith/Design/WindowOnScreen.h"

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
    // The window the chat shows in. The desktop reports no hidden application state when the window
    // is closed to the tray or minimised, so the window's own state counts too: while it is hidden,
    // minimised or not on screen the store is in the background and its polls fetch nothing.
    void watch(QWindow* window);

private:
    void apply();

    QPointer<AskStore> store_;
    QPointer<ServerChats> chats_;
    WindowOnScreen window_;
    bool applicationBackground_ = false;
};
