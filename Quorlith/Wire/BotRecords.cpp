/*
 * Turns the service's JSON for bots, their logged actions, notes and identity overrides into plain
 * value records, and writes those records back to JSON. A fromJson wraps the value in a
 * JsonReader, whose opt calls let a key be absent while the plain calls require it; the matching
 * toJson names the same keys to a JsonWriter. Records nest through each other's fromJson, so a
 * thread detail reads its thread, which in turn reads its last event. The hash functions at the
 * end chain the fields, the result of one being the seed of the next.
 */
#include "Quorlith/Wire/BotRecords.h"

#include "Quorlith/Wire/RecordHash.h"

#include <QHash>

AgentGuard AgentGuard::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The braces fill the members by position, so the reads must keep the order in which the
    // struct declares them; tripped and text share a type, and swapping them would still compile.
    // Since each field is optional, an empty object reads as a guard with nothing set, which is
    // not equal to an absent guard.
    return {r.optString(QStringLiteral("tripped")), r.optNumber(QStringLiteral("actionsToday")),
            r.optNumber(QStringLiteral("maxActionsPerDay")), r.optString(QStringLiteral("text"))};
}

QJsonObject AgentGuard::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("tripped"), tripped)
        .set(QStringLiteral("actionsToday"), actionsToday)
        .set(QStringLiteral("maxActionsPerDay"), maxActionsPerDay)
        .set(QStringLiteral("text"), text)
        .object();
}

// Only id, name and status are required. An absent number or flag stays absent instead of turning
// into 0 or false, so a bot with no spentMonthUsd can be told from one that spent 0.
Agent Agent::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    Agent a;
    a.id = r.string(QStringLiteral("id"));
    a.name = r.string(QStringLiteral("name"));
    a.job = r.optString(QStringLiteral("job"));
    a.lane = r.optString(QStringLiteral("lane"));
    a.status = r.string(QStringLiteral("status"));
    a.lastRunAt = r.optString(QStringLiteral("lastRunAt"));
    a.lastRunSummary = r.optString(QStringLiteral("lastRunSummary"));
    a.claimedToday = r.optNumber(QStringLiteral("claimedToday"));
    a.verifiedToday = r.optNumber(QStringLiteral("verifiedToday"));
    a.verifiedRecorded = r.optBool(QStringLiteral("verifiedRecorded"));
    a.budgetMonthlyUsd = r.optNumber(QStringLiteral("budgetMonthlyUsd"));
    a.spentMonthUsd = r.optNumber(QStringLiteral("spentMonthUsd"));
    a.spendKnown = r.optBool(QStringLiteral("spendKnown"));
    a.role = r.optString(QStringLiteral("role"));
    a.schedule = r.optString(QStringLiteral("schedule"));
    // The JSON key is "guard" although the member is guard_. A guard that is present but
    // unreadable fails the whole agent, not just this field.
    a.guard_ = r.optRecord<AgentGuard>(QStringLiteral("guard"));
    a.kind = r.optString(QStringLiteral("kind"));
    return a;
}

QJsonObject Agent::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("job"), job)
        .set(QStringLiteral("lane"), lane)
        .set(QStringLiteral("status"), status)
        .set(QStringLiteral("lastRunAt"), lastRunAt)
        .set(QStringLiteral("lastRunSummary"), lastRunSummary)
        .set(QStringLiteral("claimedToday"), claimedToday)
        .set(QStringLiteral("verifiedToday"), verifiedToday)
        .set(QStringLiteral("verifiedRecorded"), verifiedRecorded)
        .set(QStringLiteral("budgetMonthlyUsd"), budgetMonthlyUsd)
        .set(QStringLiteral("spentMonthUsd"), spentMonthUsd)
        .set(QStringLiteral("spendKnown"), spendKnown)
        .set(QStringLiteral("role"), role)
        .set(QStringLiteral("schedule"), schedule)
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("guard"), guard_)
        .object();
}

// Holds the same 17 names that toJson writes, so a key added to one must be added to the other.
// The list is built on the first call and lives until the program ends, which keeps the returned
// reference valid.
const QStringList& Agent::codingKeys() {
    static const QStringList keys{
        QStringLiteral("id"),          QStringLiteral("name"),           QStringLiteral("job"),
        QStringLiteral("lane"),        QStringLiteral("status"),         QStringLiteral("lastRunAt"),
        QStringLiteral("lastRunSummary"), QStringLiteral("claimedToday"), QStringLiteral("verifiedToday"),
        QStringLiteral("verifiedRecorded"), QStringLiteral("budgetMonthlyUsd"), QStringLiteral("spentMonthUsd"),
        QStringLiteral("spendKnown"),  QStringLiteral("role"),           QStringLiteral("schedule"),
        QStringLiteral("kind"),        QStringLiteral("guard")};
    return keys;
}

// An empty role counts as no role, but the text is not trimmed, so a role of one space is used as
// it is. Role "Ops" gives "ops" whatever the id; without a role, id "Bot-7" gives "bot-7".
// Overrides are filed under this key, so a change here would detach them from their bots.
QString Agent::roleKey() const {
    return role && !role->isEmpty() ? role->toLower() : id.toLower();
}

// The time and the outcome are kept as the texts that came, without a look at their content: an
// unparsable time or a new outcome word passes here and has to be handled by whoever uses it.
AgentEvent AgentEvent::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    AgentEvent e;
    e.id = r.string(QStringLiteral("id"));
    e.at = r.string(QStringLiteral("at"));
    e.agentId = r.string(QStringLiteral("agentId"));
    e.actionClass = r.string(QStringLiteral("actionClass"));
    e.summary = r.string(QStringLiteral("summary"));
    e.outcome = r.string(QStringLiteral("outcome"));
    e.evidenceUrl = r.optString(QStringLiteral("evidenceUrl"));
    e.estimatedCostUsd = r.optNumber(QStringLiteral("estimatedCostUsd"));
    e.durationMs = r.optNumber(QStringLiteral("durationMs"));
    e.detail = r.optStrings(QStringLiteral("detail"));
    e.handoffTo = r.optString(QStringLiteral("handoffTo"));
    return e;
}

QJsonObject AgentEvent::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("at"), at)
        .set(QStringLiteral("agentId"), agentId)
        .set(QStringLiteral("actionClass"), actionClass)
        .set(QStringLiteral("summary"), summary)
        .set(QStringLiteral("outcome"), outcome)
        .set(QStringLiteral("evidenceUrl"), evidenceUrl)
        .set(QStringLiteral("estimatedCostUsd"), estimatedCostUsd)
        .set(QStringLiteral("durationMs"), durationMs)
        .set(QStringLiteral("detail"), detail)
        .set(QStringLiteral("handoffTo"), handoffTo)
        .object();
}

// All four values are required texts filled by position, so the compiler would not notice two of
// them trading places; the order is id, by, at, text.
StaffNote StaffNote::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("by")), r.string(QStringLiteral("at")),
            r.string(QStringLiteral("text"))};
}

QJsonObject StaffNote::toJson() const {
    return JsonWriter().set(QStringLiteral("id"), id).set(QStringLiteral("by"), by).set(QStringLiteral("at"), at)
        .set(QStringLiteral("text"), text).object();
}

// A bot that has done nothing yet simply has no lastEvent. The count and the unread flag must be
// present: the defaults 0 and false in the struct serve records built in code and do not stand in
// for missing keys.
AgentThread AgentThread::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    AgentThread t;
    t.agentId = r.string(QStringLiteral("agentId"));
    t.lastEvent = r.optRecord<AgentEvent>(QStringLiteral("lastEvent"));
    t.pendingApprovals = r.integer(QStringLiteral("pendingApprovals"));
    t.unread = r.boolean(QStringLiteral("unread"));
    return t;
}

QJsonObject AgentThread::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("agentId"), agentId)
        .set(QStringLiteral("lastEvent"), lastEvent)
        .set(QStringLiteral("pendingApprovals"), pendingApprovals)
        .set(QStringLiteral("unread"), unread)
        .object();
}

AgentThreadDetail AgentThreadDetail::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    AgentThreadDetail d;
    d.thread = r.record<AgentThread>(QStringLiteral("thread"));
    d.events = r.list<AgentEvent>(QStringLiteral("events"));
    d.approvals = r.list<Approval>(QStringLiteral("approvals"));
    // Notes are the one optional part of the detail, so an absent list stays distinct from an
    // empty one. A present list must still decode whole, and one unreadable note fails the detail.
    d.notes = r.optList<StaffNote>(QStringLiteral("notes"));
    return d;
}

// The required thread and lists are turned into JSON before they are set, while the optional notes
// go to the writer as they are, leaving the absent case to it.
QJsonObject AgentThreadDetail::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("thread"), thread.toJson())
        .set(QStringLiteral("events"), Json::encodeList(events))
        .set(QStringLiteral("approvals"), Json::encodeList(approvals))
        .set(QStringLiteral("notes"), notes)
        .object();
}

// The order is color, shape, name, head. All four are optional texts, so a read out of place would
// compile and show up only as, say, a shape used as a colour.
AgentIdentityOverride AgentIdentityOverride::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("color")), r.optString(QStringLiteral("shape")),
            r.optString(QStringLiteral("name")), r.optString(QStringLiteral("head"))};
}

QJsonObject AgentIdentityOverride::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("color"), color)
        .set(QStringLiteral("shape"), shape)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("head"), head)
        .object();
}

// One unreadable override fails the whole view. A view without overrides differs from one whose
// map is empty, just as stored can be true, false or absent.
AgentIdentityView AgentIdentityView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optBool(QStringLiteral("stored")), r.optMap<AgentIdentityOverride>(QStringLiteral("overrides")),
            r.optString(QStringLiteral("note"))};
}

QJsonObject AgentIdentityView::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("stored"), stored)
        .set(QStringLiteral("overrides"), overrides)
        .set(QStringLiteral("note"), note)
        .object();
}

// The key "template" is a reserved word in C++, hence the member template_. It is the only
// required value; absent tools and an empty tools list remain two different prefills.
BotPrefill BotPrefill::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("template")), r.optString(QStringLiteral("scheduleId")),
            r.optStrings(QStringLiteral("tools")), r.optInteger(QStringLiteral("actionsPerDay"))};
}

QJsonObject BotPrefill::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("template"), template_)
        .set(QStringLiteral("scheduleId"), scheduleId)
        .set(QStringLiteral("tools"), tools)
        .set(QStringLiteral("actionsPerDay"), actionsPerDay)
        .object();
}

size_t qHash(const BotPrefill& prefill, size_t seed) {
    return qHashMulti(seed, prefill.template_, prefill.scheduleId.value_or(QString()), prefill.scheduleId.has_value(),
                      prefill.tools.value_or(QStringList()), prefill.tools.has_value(), prefill.actionsPerDay.value_or(0),
                      prefill.actionsPerDay.has_value());
}

// The innermost call runs first, so the fields are mixed in the order tripped, actionsToday,
// maxActionsPerDay, text.
size_t qHash(const AgentGuard& g, size_t seed) noexcept {
    return qHashOptional(g.text, qHashOptional(g.maxActionsPerDay, qHashOptional(g.actionsToday, qHashOptional(g.tripped, seed))));
}

// Equal agents must hash alike, so only fields that equality compares may enter here, and a new
// field should be added as well to keep unequal agents apart. The guard is mixed in through its
// own overload.
size_t qHash(const Agent& a, size_t seed) noexcept {
    seed = qHashMulti(seed, a.id, a.name, a.status);
    seed = qHashOptional(a.job, qHashOptional(a.lane, qHashOptional(a.lastRunAt, qHashOptional(a.lastRunSummary, seed))));
    seed = qHashOptional(a.claimedToday, qHashOptional(a.verifiedToday, qHashOptional(a.verifiedRecorded, seed)));
    seed = qHashOptional(a.budgetMonthlyUsd, qHashOptional(a.spentMonthUsd, qHashOptional(a.spendKnown, seed)));
    return qHashOptional(a.role, qHashOptional(a.schedule, qHashOptional(a.guard_, qHashOptional(a.kind, seed))));
}

size_t qHash(const AgentEvent& e, size_t seed) noexcept {
    seed = qHashMulti(seed, e.id, e.at, e.agentId, e.actionClass, e.summary, e.outcome);
    seed = qHashOptional(e.evidenceUrl, qHashOptional(e.estimatedCostUsd, qHashOptional(e.durationMs, seed)));
    return qHashOptional(e.detail, qHashOptional(e.handoffTo, seed));
}

size_t qHash(const StaffNote& n, size_t seed) noexcept {
    return qHashMulti(seed, n.id, n.by, n.at, n.text);
}

// The required fields are mixed first and their result seeds the hash of the optional last event,
// which covers all of that event's fields.
size_t qHash(const AgentThread& t, size_t seed) noexcept {
    return qHashOptional(t.lastEvent, qHashMulti(seed, t.agentId, t.pendingApprovals, t.unread));
}

size_t qHash(const AgentIdentityOverride& o, size_t seed) noexcept {
    return qHashOptional(o.head, qHashOptional(o.name, qHashOptional(o.shape, qHashOptional(o.color, seed))));
}
