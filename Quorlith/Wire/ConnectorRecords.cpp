/*
 * Turns connector records into C++ values and back, and hashes the two that define equality. For
 * the records that go both ways, the reader and the writer name the same JSON keys, so a key
 * renamed in one must be renamed in the other. Words such as the state and the kind stay raw text;
 * connectorStageWords later reads them from a ConnectorStatus and treats an absent optional
 * differently from a present one, so absence has to survive the reading.
 */
#include "Quorlith/Wire/ConnectorRecords.h"

#include "Quorlith/Wire/RecordHash.h"

ConnectorField ConnectorField::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The braces fill the members in declaration order: key, label, secret, placeholder, help.
    // Swapping two of the same type, here or in the struct, still compiles and puts the text in
    // the wrong member.
    return {r.string(QStringLiteral("key")), r.string(QStringLiteral("label")), r.boolean(QStringLiteral("secret")),
            r.optString(QStringLiteral("placeholder")), r.optString(QStringLiteral("help"))};
}

QJsonObject ConnectorField::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("key"), key)
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("secret"), secret)
        .set(QStringLiteral("placeholder"), placeholder)
        .set(QStringLiteral("help"), help)
        .object();
}

ConnectorStatus ConnectorStatus::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ConnectorStatus c;
    c.id = r.string(QStringLiteral("id"));
    c.name = r.string(QStringLiteral("name"));
    c.category = r.string(QStringLiteral("category"));
    c.kind = r.string(QStringLiteral("kind"));
    c.summary = r.string(QStringLiteral("summary"));
    c.state = r.string(QStringLiteral("state"));
    c.lastError = r.optString(QStringLiteral("lastError"));
    c.detail = r.optString(QStringLiteral("detail"));
    c.fields = r.list<ConnectorField>(QStringLiteral("fields"));
    c.docsUrl = r.optString(QStringLiteral("docsUrl"));
    c.keyUrl = r.optString(QStringLiteral("keyUrl"));
    c.access = r.optString(QStringLiteral("access"));
    c.note = r.optString(QStringLiteral("note"));
    // Absence counts here: connectorStageWords falls back on state only without a workspace word.
    // With state "connected" and no word the stage is connected; with an unlisted word such as
    // "pending" and kind "oauth" it ends as needsSignIn.
    c.workspaceState = r.optString(QStringLiteral("workspaceState"));
    c.workspaceWords = r.optString(QStringLiteral("workspaceWords"));
    c.rank = r.optInteger(QStringLiteral("rank"));
    // Three cases, not two: only an explicit false makes the first stage rule fire, so a missing
    // key must not be defaulted to false.
    c.available = r.optBool(QStringLiteral("available"));
    c.public_ = r.optBool(QStringLiteral("public"));
    return c;
}

QJsonObject ConnectorStatus::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("category"), category)
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("summary"), summary)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("lastError"), lastError)
        .set(QStringLiteral("detail"), detail)
        .set(QStringLiteral("fields"), Json::encodeList(fields))
        .set(QStringLiteral("docsUrl"), docsUrl)
        .set(QStringLiteral("keyUrl"), keyUrl)
        .set(QStringLiteral("access"), access)
        .set(QStringLiteral("note"), note)
        .set(QStringLiteral("workspaceState"), workspaceState)
        .set(QStringLiteral("workspaceWords"), workspaceWords)
        .set(QStringLiteral("rank"), rank)
        .set(QStringLiteral("available"), available)
        .set(QStringLiteral("public"), public_)
        .object();
}

QJsonObject ConnectBody::toJson() const {
    return JsonWriter().set(QStringLiteral("values"), std::optional(values)).object();
}

OAuthTicket OAuthTicket::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The expiry stays text; it is neither parsed nor compared with the clock here.
    return {r.string(QStringLiteral("url")), r.optString(QStringLiteral("expiresAt")),
            r.optString(QStringLiteral("returnTo"))};
}

QJsonObject OAuthTicket::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("url"), url)
        .set(QStringLiteral("expiresAt"), expiresAt)
        .set(QStringLiteral("returnTo"), returnTo)
        .object();
}

size_t qHash(const ConnectorField& f, size_t seed) noexcept {
    return qHashOptional(f.help, qHashOptional(f.placeholder, qHashMulti(seed, f.key, f.label, f.secret)));
}

size_t qHash(const ConnectorStatus& c, size_t seed) noexcept {
    // The seed is threaded through each step, so a field's place in the chain affects the result.
    // Only fields that equality compares may be added, or equal records could hash apart.
    seed = qHashMulti(seed, c.id, c.name, c.category, c.kind, c.summary, c.state);
    seed = qHashOptional(c.detail, qHashOptional(c.lastError, seed));
    seed = qHashRange(c.fields.begin(), c.fields.end(), seed);
    seed = qHashOptional(c.note, qHashOptional(c.access, qHashOptional(c.keyUrl, qHashOptional(c.docsUrl, seed))));
    seed = qHashOptional(c.rank, qHashOptional(c.workspaceWords, qHashOptional(c.workspaceState, seed)));
    return qHashOptional(c.public_, qHashOptional(c.available, seed));
}
