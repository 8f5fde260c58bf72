/*
 * Converts proposed fixes of failed runs between JSON and records, and hashes them for lookup. A
 * list decodes its proposals, each proposal decodes its nested fix, and the encoders write the
 * same keys back. The hashes cover the fields that the defaulted equality compares, so equal
 * records hash alike.
 */
#include "Quorlith/Wire/HealRecords.h"

#include <QHashFunctions>

QLHealFix QLHealFix::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The values fill the members by position, so they must follow the order of declaration;
    // swapping the two strings would still compile.
    return {r.string(QStringLiteral("kind")), r.string(QStringLiteral("words")), r.optString(QStringLiteral("prompt"))};
}

QJsonObject QLHealFix::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("words"), words)
        .set(QStringLiteral("prompt"), prompt)
        .object();
}

QLHealProposal QLHealProposal::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLHealProposal p;
    p.id = r.string(QStringLiteral("id"));
    p.jobId = r.string(QStringLiteral("jobId"));
    p.taskId = r.optString(QStringLiteral("taskId"));
    p.jobKind = r.string(QStringLiteral("jobKind"));
    p.jobTitle = r.string(QStringLiteral("jobTitle"));
    p.failedError = r.string(QStringLiteral("failedError"));
    p.cause = r.string(QStringLiteral("cause"));
    // The fix is read as a required record, unlike the optional fields around it.
    p.fix = r.record<QLHealFix>(QStringLiteral("fix"));
    p.by = r.string(QStringLiteral("by"));
    p.diagnoseState = r.string(QStringLiteral("diagnoseState"));
    p.model = r.optString(QStringLiteral("model"));
    p.state = r.string(QStringLiteral("state"));
    p.note = r.optString(QStringLiteral("note"));
    p.fixJobId = r.optString(QStringLiteral("fixJobId"));
    p.open = r.optString(QStringLiteral("open"));
    return p;
}

QJsonObject QLHealProposal::toJson() const {
    // These keys must match those in fromJson. A new field belongs in the struct, both conversions
    // and the hash.
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("jobId"), jobId)
        .set(QStringLiteral("taskId"), taskId)
        .set(QStringLiteral("jobKind"), jobKind)
        .set(QStringLiteral("jobTitle"), jobTitle)
        .set(QStringLiteral("failedError"), failedError)
        .set(QStringLiteral("cause"), cause)
        .set(QStringLiteral("fix"), fix.toJson())
        .set(QStringLiteral("by"), by)
        .set(QStringLiteral("diagnoseState"), diagnoseState)
        .set(QStringLiteral("model"), model)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("note"), note)
        .set(QStringLiteral("fixJobId"), fixJobId)
        .set(QStringLiteral("open"), open)
        .object();
}

QLHealList QLHealList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.list<QLHealProposal>(QStringLiteral("proposals"))};
}

QJsonObject QLHealList::toJson() const {
    return JsonWriter().set(QStringLiteral("proposals"), Json::encodeList(proposals)).object();
}

namespace {
// An absent value also stirs the seed, so the same text in `note` or in `fixJobId` normally gives
// different hashes.
size_t healHashOpt(const std::optional<QString>& v, size_t seed) { return v ? qHash(*v, seed) : qHash(-1, seed); }
}  // namespace

size_t qHash(const QLHealFix& f, size_t seed) noexcept { return healHashOpt(f.prompt, qHashMulti(seed, f.kind, f.words)); }

size_t qHash(const QLHealProposal& p, size_t seed) noexcept {
    seed = qHashMulti(seed, p.id, p.jobId);
    seed = healHashOpt(p.taskId, seed);
    // `p.fix` goes in through its own qHash overload above.
    seed = qHashMulti(seed, p.jobKind, p.jobTitle, p.failedError, p.cause, p.fix, p.by, p.diagnoseState);
    seed = healHashOpt(p.model, seed);
    seed = qHash(p.state, seed);
    // The innermost call runs first: note, then fixJobId, then open.
    return healHashOpt(p.open, healHashOpt(p.fixJobId, healHashOpt(p.note, seed)));
}
