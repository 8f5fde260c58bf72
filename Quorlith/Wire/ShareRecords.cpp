/*
 * Turns share records from JSON into structs and back, and hashes them for Qt's hash containers.
 * Decoding starts at QLSharesView, whose lists pass each element to the fromJson of its own type,
 * so one unreadable share fails the whole view. Encoding walks the same tree the other way through
 * Json::encodeList. NewSharePayload is only encoded.
 */
#include "Quorlith/Wire/ShareRecords.h"

#include <QHashFunctions>

// Ten keys are required and the two times are optional. access and state stay plain text, so a
// value this code does not know still decodes and goes back out through toJson. The times stay
// text too; nothing here checks that they are dates.
QLShare QLShare::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLShare s;
    s.id = r.string(QStringLiteral("id"));
    s.connector = r.string(QStringLiteral("connector"));
    s.connectorName = r.string(QStringLiteral("connectorName"));
    s.sliceKind = r.string(QStringLiteral("sliceKind"));
    s.sliceName = r.string(QStringLiteral("sliceName"));
    s.granteeEmail = r.string(QStringLiteral("granteeEmail"));
    s.access = r.string(QStringLiteral("access"));
    s.state = r.string(QStringLiteral("state"));
    s.summary = r.string(QStringLiteral("summary"));
    s.createdBy = r.string(QStringLiteral("createdBy"));
    s.approvedAt = r.optString(QStringLiteral("approvedAt"));
    s.expiresAt = r.optString(QStringLiteral("expiresAt"));
    return s;
}

QJsonObject QLShare::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("connector"), connector)
        .set(QStringLiteral("connectorName"), connectorName)
        .set(QStringLiteral("sliceKind"), sliceKind)
        .set(QStringLiteral("sliceName"), sliceName)
        .set(QStringLiteral("granteeEmail"), granteeEmail)
        .set(QStringLiteral("access"), access)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("summary"), summary)
        .set(QStringLiteral("createdBy"), createdBy)
        .set(QStringLiteral("approvedAt"), approvedAt)
        .set(QStringLiteral("expiresAt"), expiresAt)
        .object();
}

QLConnected QLConnected::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The braces fill the members in declaration order. Both are QString, so swapping the two
    // reads would still compile and put the name in id.
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name"))};
}

QJsonObject QLConnected::toJson() const {
    return JsonWriter().set(QStringLiteral("id"), id).set(QStringLiteral("name"), name).object();
}

QJsonObject QLSharesView::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("stored"), stored)
        .set(QStringLiteral("mine"), Json::encodeList(mine))
        .set(QStringLiteral("withMe"), Json::encodeList(withMe))
        .set(QStringLiteral("connected"), Json::encodeList(connected))
        .set(QStringLiteral("note"), note)
        .object();
}

QLSharesView QLSharesView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLSharesView v;
    v.stored = r.boolean(QStringLiteral("stored"));
    v.mine = r.list<QLShare>(QStringLiteral("mine"));
    v.withMe = r.list<QLShare>(QStringLiteral("withMe"));
    v.connected = r.list<QLConnected>(QStringLiteral("connected"));
    v.note = r.optString(QStringLiteral("note"));
    return v;
}

QJsonObject NewSharePayload::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("connector"), connector)
        .set(QStringLiteral("sliceKind"), sliceKind)
        .set(QStringLiteral("sliceName"), sliceName)
        .set(QStringLiteral("granteeEmail"), granteeEmail)
        .set(QStringLiteral("access"), access)
        .object();
}

namespace {
// An absent time hashes as the number -1, not as an empty text, since operator== tells the two
// apart as well.
size_t shareHashOpt(const std::optional<QString>& v, size_t seed) { return v ? qHash(*v, seed) : qHash(-1, seed); }
}  // namespace

// Covers the twelve fields that operator== compares, each result seeding the next call. A field
// hashed here must also count in the comparison, or equal shares could land in different buckets.
size_t qHash(const QLShare& s, size_t seed) noexcept {
    seed = qHashMulti(seed, s.id, s.connector, s.connectorName, s.sliceKind, s.sliceName, s.granteeEmail, s.access, s.state);
    seed = qHashMulti(seed, s.summary, s.createdBy);
    return shareHashOpt(s.expiresAt, shareHashOpt(s.approvedAt, seed));
}

size_t qHash(const QLConnected& c, size_t seed) noexcept { return qHashMulti(seed, c.id, c.name); }
