#include "Quorlith/Wire/AskWire.h"

namespace AskWire {

QJsonObject StopBody::toJson() const { return JsonWriter().set(QStringLiteral("answerId"), answerId).object(); }

QJsonObject FollowUpBody::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("replyId"), replyId)
        .set(QStringLiteral("message"), message)
        .set(QStringLiteral("clientId"), clientId)
        .set(QStringLiteral("attachments"), attachments)
        .object();
}

Took Took::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optBool(QStringLiteral("accepted")), r.optRecord<AskThreadMessage>(QStringLiteral("userMessage"))};
}

D D::fromJson(const QJsonValue& json) { return {JsonReader(json).string(QStringLiteral("text"))}; }

B B::fromJson(const QJsonValue& json) { return {JsonReader(json).string(QStringLiteral("body"))}; }

F F::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("state")), r.optString(QStringLiteral("body"))};
}

}
