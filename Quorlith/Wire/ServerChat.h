#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <optional>

// One chat of the workspace as the service lists it (the main chat aside). Also the answer of a new
// chat.
struct ServerChat {
    QString id;
    std::optional<QString> kind;       // "main" marks the workspace's main chat
    QString title;                     // the name shown; the automatic one while the user gave none
    std::optional<QString> userTitle;  // the name the user gave
    std::optional<QString> botKey;
    std::optional<QString> updatedAt;  // ISO-8601 time of the last activity

    static ServerChat fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ServerChat&, const ServerChat&) = default;
};

// The answer of the list of chats; a chat that does not decode is dropped, the others stay.
struct ServerChatList {
    std::optional<bool> stored;
    std::optional<QString> note;
    QList<ServerChat> chats;  // absent reads as empty

    static ServerChatList fromJson(const QJsonValue& json);
};

// The answer of a rename: the chat as stored after it.
struct ServerChatRenamed {
    ServerChat chat;
    static ServerChatRenamed fromJson(const QJsonValue& json);
};
