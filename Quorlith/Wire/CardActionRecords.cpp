/*
 * Reads the few facts the chat needs from a card's JSON, writes the user's answer to a card, and
 * decodes the service's reply. The reply is read loosely throughout, so a damaged key costs only
 * its own part.
 */
#include "Quorlith/Wire/CardActionRecords.h"

#include "Quorlith/Wire/A2UISurface.h"

std::optional<QString> cardSurfaceId(const JSONValue& surface) {
    // toObject() gives an empty object for anything else, so a missing level ends as an undefined
    // value and fails the string test below.
    const QJsonValue id = surface.json().toObject().value(QStringLiteral("createSurface")).toObject().value(QStringLiteral("surfaceId"));
    if (!id.isString() || id.toString().isEmpty()) return std::nullopt;
    return id.toString();
}

bool cardIsOpen(const JSONValue& surface) {
    // Compares type and exact text: "Open", true or a missing state are all unequal.
    return surface.json().toObject().value(QStringLiteral("state")) == QJsonValue(QStringLiteral("open"));
}

QJsonObject A2UIActionRequest::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("messageId"), messageId)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("sourceComponentId"), sourceComponentId)
        .set(QStringLiteral("timestamp"), timestamp)
        .set(QStringLiteral("context"), context)
        .set(QStringLiteral("clientId"), clientId)
        .object();
}

size_t qHash(const A2UIActionRequest& request, size_t seed) noexcept {
    // surfaceId counts here although toJson leaves it out: the same answer to two cards is two
    // requests.
    return qHashMulti(seed, request.messageId, request.name, request.sourceComponentId, request.timestamp,
                      request.context, request.clientId, request.surfaceId);
}

A2UIActionResponse A2UIActionResponse::fromJson(const QJsonValue& json, const QString& catalogId) {
    const JsonReader r(json);
    A2UIActionResponse answer;
    // Only an explicit false reports the action as not stored.
    answer.stored = r.looseBool(QStringLiteral("stored")).value_or(true);
    answer.note = r.looseString(QStringLiteral("note"));
    answer.userMessage = r.looseRecord<AskThreadMessage>(QStringLiteral("userMessage"));
    answer.assistantMessage = r.looseRecord<AskThreadMessage>(QStringLiteral("assistantMessage"));
    answer.cursor = r.looseInteger(QStringLiteral("cursor"));
    const QJsonValue surface = r.value(QStringLiteral("surface"));
    // A copy this client cannot draw counts as absent: the card the chat holds stays as it is.
    if (surface.isObject() && A2UISurface::tryDecode(surface, catalogId)) answer.surface = JSONValue(surface);
    return answer;
}
