/*
 * Decodes the setup snapshot, the receivables and the library's page list, and encodes the
 * receivables and page cards. Nested records are read by their own fromJson, and nothing here
 * catches an error, so a fault in the innermost record reaches the outermost caller. The encoders
 * build their objects directly and leave out the key of an absent optional instead of writing
 * null.
 */
#include "Quorlith/Wire/HomeStartRecords.h"

#include <QJsonArray>

SetupSnapshot::Playbook SetupSnapshot::Playbook::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // An absent percent stays absent here; counting it as 0 is left to the code that uses the
    // record.
    return {r.optNumber(QStringLiteral("percent")), r.optString(QStringLiteral("words"))};
}

SetupSnapshot::Quick::Page SetupSnapshot::Quick::Page::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("title")), r.string(QStringLiteral("summary"))};
}

SetupSnapshot::Quick::Job SetupSnapshot::Quick::Job::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // Five strings stand in a row and are matched by position alone, so two swapped keys would
    // compile and mix up the fields.
    return {r.string(QStringLiteral("id")),          r.string(QStringLiteral("title")),       r.string(QStringLiteral("gets")),
            r.string(QStringLiteral("agent")),       r.string(QStringLiteral("state")),       r.optNumber(QStringLiteral("progress")),
            r.optString(QStringLiteral("step"))};
}

SetupSnapshot::Quick SetupSnapshot::Quick::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // Only the website may be missing; a quick start without pages or tasks must still send both
    // lists.
    return {r.string(QStringLiteral("business")), r.optString(QStringLiteral("website")), r.string(QStringLiteral("read")),
            r.string(QStringLiteral("startedAt")), r.list<Page>(QStringLiteral("pages")), r.list<Job>(QStringLiteral("tasks"))};
}

SetupSnapshot SetupSnapshot::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // All three are optional, so an empty object is a valid snapshot. Once "quickStart" is sent,
    // its own required keys apply.
    return {r.optRecord<Playbook>(QStringLiteral("playbook")), r.optString(QStringLiteral("finish")),
            r.optRecord<Quick>(QStringLiteral("quickStart"))};
}

ReceivablesRead::Line ReceivablesRead::Line::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // Amounts stay whole cents in 64 bits, which avoids rounding: 1250 stands for 12.50.
    return {r.string(QStringLiteral("id")),        r.optString(QStringLiteral("number")), r.optString(QStringLiteral("client")),
            r.integer(QStringLiteral("amountCents")), r.optString(QStringLiteral("dueDate")), r.boolean(QStringLiteral("overdue")),
            r.boolean(QStringLiteral("draft"))};
}

QJsonObject ReceivablesRead::Line::toJson() const {
    // The required fields come first, and the optional ones are added only when set, since reading
    // an empty optional is undefined. A line with just a client gives five keys.
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("amountCents"), amountCents},
                     {QStringLiteral("overdue"), overdue},
                     {QStringLiteral("draft"), draft}};
    if (number) json.insert(QStringLiteral("number"), *number);
    if (client) json.insert(QStringLiteral("client"), *client);
    if (dueDate) json.insert(QStringLiteral("dueDate"), *dueDate);
    return json;
}

ReceivablesRead::Inv ReceivablesRead::Inv::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The totals are taken as sent, not summed from the lines. Four integers in a row make their
    // order matter.
    return {r.integer(QStringLiteral("owedCents")), r.integer(QStringLiteral("overdueCents")), r.integer(QStringLiteral("draftCents")),
            r.integer(QStringLiteral("paid30Cents")), r.list<Line>(QStringLiteral("lines"))};
}

QJsonObject ReceivablesRead::Inv::toJson() const {
    // An empty `lines` is written too, because fromJson requires the key.
    return {{QStringLiteral("owedCents"), owedCents},
            {QStringLiteral("overdueCents"), overdueCents},
            {QStringLiteral("draftCents"), draftCents},
            {QStringLiteral("paid30Cents"), paid30Cents},
            {QStringLiteral("lines"), Json::encodeList(lines)}};
}

ReceivablesRead::InvPart ReceivablesRead::InvPart::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The state is required even when no rows come with it.
    return {r.string(QStringLiteral("state")), r.optRecord<Inv>(QStringLiteral("rows"))};
}

QJsonObject ReceivablesRead::InvPart::toJson() const {
    QJsonObject json{{QStringLiteral("state"), state}};
    if (rows) json.insert(QStringLiteral("rows"), rows->toJson());
    return json;
}

ReceivablesRead::Recurring ReceivablesRead::Recurring::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("state")), r.optInteger(QStringLiteral("cents"))};
}

QJsonObject ReceivablesRead::Recurring::toJson() const {
    QJsonObject json{{QStringLiteral("state"), state}};
    // This tests presence, not value: a known figure of 0 is written as 0, and only an unknown one
    // is left out.
    if (cents) json.insert(QStringLiteral("cents"), *cents);
    return json;
}

ReceivablesRead ReceivablesRead::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optRecord<InvPart>(QStringLiteral("invoices")), r.optRecord<Recurring>(QStringLiteral("recurring"))};
}

QJsonObject ReceivablesRead::toJson() const {
    QJsonObject json;
    // With neither part set the result is an empty object, which fromJson accepts again.
    if (invoices) json.insert(QStringLiteral("invoices"), invoices->toJson());
    if (recurring) json.insert(QStringLiteral("recurring"), recurring->toJson());
    return json;
}

QLPageCard QLPageCard::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")),   r.string(QStringLiteral("title")),     r.string(QStringLiteral("summary")),
            r.string(QStringLiteral("kind")), r.string(QStringLiteral("by")),        r.string(QStringLiteral("updatedAt")),
            r.boolean(QStringLiteral("shared"))};
}

QJsonObject QLPageCard::toJson() const {
    // No field of a card is optional, so all seven keys are written without a check.
    return {{QStringLiteral("id"), id},   {QStringLiteral("title"), title},         {QStringLiteral("summary"), summary},
            {QStringLiteral("kind"), kind}, {QStringLiteral("by"), by},             {QStringLiteral("updatedAt"), updatedAt},
            {QStringLiteral("shared"), shared}};
}

QLPageList QLPageList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // One card without a required key, even the unshown "shared", fails the whole list.
    return {r.list<QLPageCard>(QStringLiteral("pages"))};
}
