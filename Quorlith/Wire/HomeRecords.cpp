/*
 * Decodes the home answer and the records inside it, encodes those inner records back to JSON, and
 * hashes the money line and the insights. An inner decoder lets a DecodingError pass to its
 * caller, so one bad field fails the records around it. The home decoder stops that error at the
 * border of each part: the part stays absent and the others are still read. It then compares the
 * keys that were sent with the parts that were filled to list failures.
 */
#include "Quorlith/Wire/HomeRecords.h"

#include "Quorlith/Wire/RecordHash.h"

WorldState WorldState::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // Filled by position: the order here must stay that of the struct's members.
    return {r.boolean(QStringLiteral("enabled")), r.list<Agent>(QStringLiteral("agents")),
            r.optBool(QStringLiteral("established"))};
}

QJsonObject WorldState::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("enabled"), enabled)
        .set(QStringLiteral("agents"), Json::encodeList(agents))
        .set(QStringLiteral("established"), established)
        .object();
}

StripeMoneyLine StripeMoneyLine::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    StripeMoneyLine m;
    m.state = r.string(QStringLiteral("state"));
    // The text and the figures are optional, so a state and a label are enough for a valid record.
    m.line = r.optString(QStringLiteral("line"));
    m.label = r.string(QStringLiteral("label"));
    m.chargesCents = r.optNumber(QStringLiteral("chargesCents"));
    m.mrrCents = r.optNumber(QStringLiteral("mrrCents"));
    m.stale = r.optBool(QStringLiteral("stale"));
    return m;
}

QJsonObject StripeMoneyLine::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("line"), line)
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("chargesCents"), chargesCents)
        .set(QStringLiteral("mrrCents"), mrrCents)
        .set(QStringLiteral("stale"), stale)
        .object();
}

BriefInsight::Action BriefInsight::Action::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("label")), r.string(QStringLiteral("prompt"))};
}

QJsonObject BriefInsight::Action::toJson() const {
    return JsonWriter().set(QStringLiteral("label"), label).set(QStringLiteral("prompt"), prompt).object();
}

BriefInsight BriefInsight::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    BriefInsight i;
    i.id = r.string(QStringLiteral("id"));
    i.agentId = r.optString(QStringLiteral("agentId"));
    i.mood = r.string(QStringLiteral("mood"));
    i.title = r.string(QStringLiteral("title"));
    i.why = r.string(QStringLiteral("why"));
    // An insight may come without an action, and then there is no prompt to hand on.
    i.action = r.optRecord<Action>(QStringLiteral("action"));
    return i;
}

QJsonObject BriefInsight::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("agentId"), agentId)
        .set(QStringLiteral("mood"), mood)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("why"), why)
        .set(QStringLiteral("action"), action)
        .object();
}

Brief Brief::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    Brief b;
    b.date = r.string(QStringLiteral("date"));
    b.moneyLine = r.optString(QStringLiteral("moneyLine"));
    // The optional around the list lets an absent list stay distinct from an empty one.
    b.risks = r.optStrings(QStringLiteral("risks"));
    b.asOf = r.optString(QStringLiteral("asOf"));
    b.inProgress = r.optInteger(QStringLiteral("inProgress"));
    b.runningNow = r.optInteger(QStringLiteral("runningNow"));
    b.runningIds = r.optStrings(QStringLiteral("runningIds"));
    b.needsYouCount = r.optInteger(QStringLiteral("needsYouCount"));
    b.parkedCount = r.optInteger(QStringLiteral("parkedCount"));
    b.headline = r.optString(QStringLiteral("headline"));
    b.stripe = r.optRecord<StripeMoneyLine>(QStringLiteral("stripe"));
    b.insights = r.optList<BriefInsight>(QStringLiteral("insights"));
    return b;
}

QJsonObject Brief::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("date"), date)
        .set(QStringLiteral("moneyLine"), moneyLine)
        .set(QStringLiteral("risks"), risks)
        .set(QStringLiteral("asOf"), asOf)
        .set(QStringLiteral("inProgress"), inProgress)
        .set(QStringLiteral("runningNow"), runningNow)
        .set(QStringLiteral("runningIds"), runningIds)
        .set(QStringLiteral("needsYouCount"), needsYouCount)
        .set(QStringLiteral("parkedCount"), parkedCount)
        .set(QStringLiteral("headline"), headline)
        .set(QStringLiteral("stripe"), stripe)
        .set(QStringLiteral("insights"), insights)
        .object();
}

std::optional<WorldHome::Key> WorldHome::keyFromString(const QString& text) {
    // Searching through toString keeps the spelling of the keys in one place. The comparison is
    // case-sensitive, so "State" finds nothing. A new key must be added to this list by hand, or
    // it can be written but not found.
    for (const Key key : {Key::state, Key::approvals, Key::brief, Key::ask, Key::events, Key::results})
        if (toString(key) == text) return key;
    return std::nullopt;
}

QString toString(WorldHome::Key key) {
    // Without a default label, compilers can warn about an enumerator that has no case. One left
    // out would be named "results" by the return at the end.
    switch (key) {
    case WorldHome::Key::state: return QStringLiteral("state");
    case WorldHome::Key::approvals: return QStringLiteral("approvals");
    case WorldHome::Key::brief: return QStringLiteral("brief");
    case WorldHome::Key::ask: return QStringLiteral("ask");
    case WorldHome::Key::events: return QStringLiteral("events");
    case WorldHome::Key::results: break;
    }
    return QStringLiteral("results");
}

namespace {

// A part of the home answer: read only when its key was sent (null included); a failure leaves
// it absent.
template <class T, class Read>
std::optional<T> part(const JsonReader& r, WorldHome::Key key, Read read) {
    const QString name = toString(key);
    if (!r.object().contains(name)) return std::nullopt;
    // Only a DecodingError turns into an absent part; any other exception leaves the function.
    try {
        return read(r.value(name));
    } catch (const DecodingError&) {
        // The reason is dropped here. The caller recognises the failure later by a key that was
        // sent and a part that is empty.
        return std::nullopt;
    }
}

}

WorldHome WorldHome::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    WorldHome home;
    // The part's type is spelled out because it appears only in the return type and cannot be
    // deduced from the arguments.
    home.state = part<WorldState>(r, Key::state, &WorldState::fromJson);
    home.approvals = part<QList<Approval>>(r, Key::approvals, &Json::decodeList<Approval>);
    home.brief = part<Brief>(r, Key::brief, &Brief::fromJson);
    home.ask = part<AskThreadView>(r, Key::ask, &AskThreadView::fromJson);
    home.events = part<QList<AgentEvent>>(r, Key::events, &Json::decodeList<AgentEvent>);
    // This part and `ask` are not marked below, so their failure shows only as an absent value.
    home.results = part<JSONValue>(r, Key::results, &JSONValue::fromJson);

    // A part counts as failed only when its key was sent. If "brief" arrives without its required
    // "date" and "approvals" is not sent at all, both are absent, but `failed` holds just "brief".
    const auto markIfFailed = [&](Key key, bool present) {
        if (!present && r.object().contains(toString(key))) home.failed.append(toString(key));
    };
    // The order of these calls is the order of the names in `failed`, which the header promises.
    markIfFailed(Key::state, home.state.has_value());
    markIfFailed(Key::approvals, home.approvals.has_value());
    markIfFailed(Key::brief, home.brief.has_value());
    markIfFailed(Key::events, home.events.has_value());
    return home;
}

size_t qHash(const StripeMoneyLine& l, size_t seed) noexcept {
    // Each inner qHash runs first and its result seeds the outer one, so the fields enter as
    // state, line, label, charges, mrr, stale. A field added to the struct should join this chain.
    seed = qHashOptional(l.line, qHash(l.state, seed));
    seed = qHashOptional(l.chargesCents, qHash(l.label, seed));
    return qHashOptional(l.stale, qHashOptional(l.mrrCents, seed));
}

// The hash of an insight relies on this overload for its optional action.
size_t qHash(const BriefInsight::Action& a, size_t seed) noexcept { return qHashMulti(seed, a.label, a.prompt); }

size_t qHash(const BriefInsight& i, size_t seed) noexcept {
    // The id goes in before the agentId, since the inner call supplies the seed.
    seed = qHashOptional(i.agentId, qHash(i.id, seed));
    return qHashOptional(i.action, qHashMulti(seed, i.mood, i.title, i.why));
}
