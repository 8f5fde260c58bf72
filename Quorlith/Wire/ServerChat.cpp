#include "Quorlith/Wire/ServerChat.h"

ServerChat ServerChat::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ServerChat chat;
    chat.id = r.string(QStringLiteral("id"));
    chat.kind = r.optString(QStringLiteral("kind"));
    chat.title = r.string(QStringLiteral("title"));
    chat.userTitle = r.optString(QStringLiteral("userTitle"));
    chat.botKey = r.optString(QStringLiteral("botKey"));
    chat.updatedAt = r.optString(QStringLiteral("updatedAt"));
    return chat;
}

QJsonObject ServerChat::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("userTitle"), userTitle)
        .set(QStringLiteral("botKey"), botKey)
        .set(QStringLiteral("updatedAt"), updatedAt)
        .object();
}

ServerChatList ServerChatList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optBool(QStringLiteral("stored")), r.optString(QStringLiteral("note")),
            r.elements<ServerChat>(QStringLiteral("chats"))};
}

ServerChatRenamed ServerChatRenamed::fromJson(const QJsonValue& json) {
    return {JsonReader(json).record<ServerChat>(QStringLiteral("chat"))};
}
