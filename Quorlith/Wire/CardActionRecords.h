#pragma once

#include "Quorlith/Wire/ChatRecords.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

// The answer to one card that a bot put into the chat, as the chat store posts it, and what comes
// back. A card (an agent-to-UI surface) travels as the JSON object the service sent; the store reads
// only its id and its state, the card views read the rest.

// The card's id ("createSurface"."surfaceId"), or nothing when the object has none.
[[nodiscard]] std::optional<QString> cardSurfaceId(const JSONValue& surface);
// Whether the card is still open: its "state" is exactly "open" (anything else reads as closed).
[[nodiscard]] bool cardIsOpen(const JSONValue& surface);

// One answer to a card. `surfaceId` goes into the request path, never into the body.
struct A2UIActionRequest {
    QString messageId;
    QString name;
    QString sourceComponentId;
    QString timestamp;
    QJsonObject context;
    QString clientId;
    QString surfaceId;

    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const A2UIActionRequest&, const A2UIActionRequest&) = default;
};
// Equal requests hash alike, over all seven fields.
[[nodiscard]] size_t qHash(const A2UIActionRequest& request, size_t seed = 0) noexcept;

// The service's answer to a card action. Every key may be missing or mistyped and then takes its
// default; "stored" is true when absent. A "surface" that this client cannot draw (`catalogId` names the
// one catalog it can) counts as absent.
struct A2UIActionResponse {
    bool stored = true;
    std::optional<QString> note;
    std::optional<AskThreadMessage> userMessage;
    std::optional<AskThreadMessage> assistantMessage;
    std::optional<qint64> cursor;
    std::optional<JSONValue> surface;

    static A2UIActionResponse fromJson(const QJsonValue& json, const QString& catalogId);
};
