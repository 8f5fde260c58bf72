#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/ServerChat.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class ChatClock;

// The workspace's chats as the service keeps them (the main chat aside), shared by every place that
// shows or searches chats: the chat store's conversations, the sidebar and its in-place rename.
//
// Concurrency: every `load` asks the service itself, and of loads that overlap the answer of the one
// asked last stands (an older answer landing after it is dropped); `rename` runs in parallel per call and applies its answer, or its rollback, to the chat found again by id. Nothing
// is cancelled: an answer that comes back after the account or business changed is dropped, and the
// account-changed notice empties the list.
class ServerChats final : public QObject {
    Q_OBJECT
public:
    ServerChats(API api, ChatClock& clock, QObject* parent = nullptr);
    ~ServerChats() override;


    [[nodiscard]] const QList<ServerChat>& chats() const { return chats_; }
    [[nodiscard]] const std::optional<QString>& editing() const { return editing_; }
    void setEditing(std::optional<QString> id);
    // The text of the last failed rename.
    [[nodiscard]] const std::optional<QString>& message() const { return message_; }
    // What a failed rename says when the failure has no words of its own.
    static inline const QString notSaved = QStringLiteral("The name was not saved. Nothing changed.");
    // When a load last succeeded (not observed).
    [[nodiscard]] const std::optional<QDateTime>& loadedAt() const { return loadedAt_; }

    // Reloads the list; never fails outward.
    QCoro::Task<> load();
    // Renames a chat optimistically; a failure puts it back and leaves its text in `message`.
    QCoro::Task<> rename(QString id, QString typed);
    // Puts a chat the service just returned at the top.
    void putFirst(const ServerChat& chat);
    // Records local activity in a listed chat; false when no chat has that id.
    bool noteActivity(const QString& id, const QString& updatedAt, const std::optional<QString>& text);

    // The automatic title made from a message: its first non-empty line with runs of white space
    // collapsed; over 60 characters, the first 57 and "...".
    [[nodiscard]] static QString titleFromMessage(const QString& text);

    static constexpr double timeout = 20;

Q_SIGNALS:
    void changed();

private:
    void setChats(QList<ServerChat> chats);
    void setMessage(std::optional<QString> message);

    API api_;
    ChatClock& clock_;
    QList<ServerChat> chats_;
    std::optional<QString> editing_;
    std::optional<QString> message_;
    std::optional<QDateTime> loadedAt_;
    ReadOrder reads_;
};
