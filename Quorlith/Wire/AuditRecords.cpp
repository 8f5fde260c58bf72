#include "Quorlith/Wire/AuditRecords.h"

QLAuditQuestion QLAuditQuestion::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("key")), r.string(QStringLiteral("question")), r.string(QStringLiteral("hint"))};
}

QJsonObject QLAuditQuestion::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("key"), key)
        .set(QStringLiteral("question"), question)
        .set(QStringLiteral("hint"), hint)
        .object();
}

QLAuditAnswer QLAuditAnswer::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("key")), r.string(QStringLiteral("question")), r.optString(QStringLiteral("answer")),
            r.string(QStringLiteral("at"))};
}

QJsonObject QLAuditAnswer::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("key"), key)
        .set(QStringLiteral("question"), question)
        .set(QStringLiteral("answer"), answer)
        .set(QStringLiteral("at"), at)
        .object();
}

QLChecklistSection QLChecklistSection::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("title")), r.strings(QStringLiteral("items"))};
}

QJsonObject QLChecklistSection::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("items"), QJsonArray::fromStringList(items))
        .object();
}

QLAudit QLAudit::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLAudit a;
    a.id = r.string(QStringLiteral("id"));
    a.process = r.string(QStringLiteral("process"));
    a.state = r.string(QStringLiteral("state"));
    a.answers = r.list<QLAuditAnswer>(QStringLiteral("answers"));
    a.checklist = r.optList<QLChecklistSection>(QStringLiteral("checklist"));
    a.next = r.optRecord<QLAuditQuestion>(QStringLiteral("next"));
    a.asked = r.integer(QStringLiteral("asked"));
    a.total = r.integer(QStringLiteral("total"));
    a.createdAt = r.string(QStringLiteral("createdAt"));
    return a;
}

QJsonObject QLAudit::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("process"), process)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("answers"), Json::encodeList(answers))
        .set(QStringLiteral("checklist"), checklist)
        .set(QStringLiteral("next"), next)
        .set(QStringLiteral("asked"), asked)
        .set(QStringLiteral("total"), total)
        .set(QStringLiteral("createdAt"), createdAt)
        .object();
}

QLAuditList QLAuditList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.list<QLAudit>(QStringLiteral("audits"))};
}

QJsonObject QLAuditList::toJson() const { return JsonWriter().set(QStringLiteral("audits"), Json::encodeList(audits)).object(); }

QJsonObject AuditStepPayload::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("answer"), answer)
        .set(QStringLiteral("skip"), skip)
        .set(QStringLiteral("finish"), finish)
        .object();
}
