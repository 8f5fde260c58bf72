/*
 * Turns the routing rules into records and back, keeping map entries, and members of rules and
 * targets, that this client does not understand. Reading goes from the whole rule set down to one
 * target, and an error thrown for an entry travels up to readMap, which keeps that entry as raw
 * JSON instead of failing the set. Writing merges the raw entries with the read ones again. The
 * view around the rules is only read; it has no way back to JSON.
 */
#include "Quorlith/Wire/RoutingRecords.h"

namespace {

// The members of an object other than the known ones.
QJsonObject unknownMembers(const QJsonObject& object, std::initializer_list<QLatin1String> known) {
    QJsonObject extra = object;
    for (const QLatin1String& key : known) extra.remove(key);
    return extra;
}

// Writes the unknown members first, so the known ones always hold this client's values.
QJsonObject withExtra(const QJsonObject& extra, const QJsonObject& known) {
    QJsonObject object = extra;
    for (auto it = known.begin(); it != known.end(); ++it) object.insert(it.key(), it.value());
    return object;
}

DecodingError notReadable(const QString& reason) { return DecodingError(QStringLiteral("$"), reason); }

// A map of rules: the entries that read go to `read`, the others to `other` as they came. A value that
// is not an object (or is missing) gives two empty maps.
template <class Rule>
void readMap(const QJsonObject& object, const QString& key, QMap<QString, Rule>& read, QMap<QString, QJsonValue>& other) {
    // A missing key gives an undefined value, which is not an object, so this one test covers both
    // cases.
    const QJsonValue value = object.value(key);
    if (!value.isObject()) return;
    const QJsonObject members = value.toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        try {
            // fromJson runs before the insert, so a throw leaves nothing behind in `read` and each
            // key ends up in exactly one of the two maps.
            read.insert(it.key(), Rule::fromJson(it.value()));
        } catch (const DecodingError&) {
            other.insert(it.key(), it.value());
        }
    }
}

// Joins the two maps readMap filled. The kept entries go in first and the read ones second, since
// a later insert under the same key replaces the earlier: a rule edited under "a" wins over an
// unread entry "a".
template <class Rule>
QJsonObject writeMap(const QMap<QString, Rule>& read, const QMap<QString, QJsonValue>& other) {
    QJsonObject members;
    for (auto it = other.begin(); it != other.end(); ++it) members.insert(it.key(), it.value());
    for (auto it = read.begin(); it != read.end(); ++it) members.insert(it.key(), it.value().toJson());
    return members;
}

}  // namespace

RoutingTarget RoutingTarget::fromJson(const QJsonValue& json) {
    // A bare text is the engine id, whole: a ":" in it is part of the id.
    if (json.isString()) return RoutingTarget{json.toString(), std::nullopt};
    if (!json.isObject()) throw notReadable(QStringLiteral("expected a target"));
    const JsonReader reader(json);
    RoutingTarget target;
    target.engine = reader.string(QStringLiteral("engine"));
    target.model = reader.looseString(QStringLiteral("model"));
    target.extra = unknownMembers(reader.object(), {QLatin1String("engine"), QLatin1String("model")});
    return target;
}

QJsonObject RoutingTarget::toJson() const {
    return withExtra(extra, JsonWriter().set(QStringLiteral("engine"), engine).set(QStringLiteral("model"), model).object());
}

RoutingRule RoutingRule::fromJson(const QJsonValue& json) {
    RoutingRule rule;
    // The short form: ["a", "b", "c"] gives primary a and backups b and c, and an empty array
    // gives a rule with neither. There is no catch here, so one bad element fails the rule and
    // readMap keeps the whole array.
    if (json.isArray()) {
        const QJsonArray targets = json.toArray();
        for (qsizetype i = 0; i < targets.size(); ++i) {
            RoutingTarget target = RoutingTarget::fromJson(targets.at(i));
            if (i == 0)
                rule.primary = std::move(target);
            else
                rule.fallbacks.append(std::move(target));
        }
        return rule;
    }
    if (!json.isObject()) throw notReadable(QStringLiteral("expected a rule"));
    const QJsonObject object = json.toObject();
    // A primary that is there but cannot be read fails the rule, so the whole entry is kept as it came
    // rather than saved back without its primary.
    const QJsonValue primary = object.value(QStringLiteral("primary"));
    if (!primary.isUndefined() && !primary.isNull()) rule.primary = RoutingTarget::fromJson(primary);
    const QJsonValue fallbacks = object.value(QStringLiteral("fallbacks"));
    if (fallbacks.isArray()) {
        // One backup that does not read leaves the rule without backups, not with the others moved up.
        try {
            for (const QJsonValue& element : fallbacks.toArray()) rule.fallbacks.append(RoutingTarget::fromJson(element));
        } catch (const DecodingError&) {
            // Targets before the bad one were already appended. With ["a", 5, "b"], a is in the
            // list when 5 throws; the list is cleared and all three elements are kept in
            // unreadFallbacks.
            rule.fallbacks.clear();
            rule.unreadFallbacks = fallbacks.toArray();
        }
    }
    rule.extra = unknownMembers(object, {QLatin1String("primary"), QLatin1String("fallbacks")});
    return rule;
}

QJsonObject RoutingRule::toJson() const {
    return withExtra(extra, JsonWriter()
                                .set(QStringLiteral("primary"), primary)
                                .set(QStringLiteral("fallbacks"), fallbacks.isEmpty() && !unreadFallbacks.isEmpty()
                                                                      ? unreadFallbacks
                                                                      : Json::encodeList(fallbacks))
                                .object());
}

RoutingComputerRule RoutingComputerRule::fromJson(const QJsonValue& json) {
    // A computer rule has no short form: anything but an object throws, and readMap then keeps the
    // entry in otherComputers.
    if (!json.isObject()) throw notReadable(QStringLiteral("expected a computer rule"));
    const JsonReader reader(json);
    return RoutingComputerRule{reader.strings(QStringLiteral("engines")), unknownMembers(reader.object(), {QLatin1String("engines")})};
}

QJsonObject RoutingComputerRule::toJson() const {
    return withExtra(extra, JsonWriter().set(QStringLiteral("engines"), QJsonArray::fromStringList(engines)).object());
}

RoutingRules RoutingRules::fromJson(const QJsonValue& json) {
    // A rule set that is not an object fails outright, while a missing map inside it only reads as
    // empty.
    if (!json.isObject()) throw notReadable(QStringLiteral("expected the routing rules"));
    const QJsonObject object = json.toObject();
    RoutingRules rules;
    readMap(object, QStringLiteral("bots"), rules.bots, rules.otherBots);
    readMap(object, QStringLiteral("kinds"), rules.kinds, rules.otherKinds);
    readMap(object, QStringLiteral("computers"), rules.computers, rules.otherComputers);
    const JsonReader reader(json);
    rules.updatedAt = reader.looseString(QStringLiteral("updatedAt"));
    rules.updatedBy = reader.looseString(QStringLiteral("updatedBy"));
    return rules;
}

QJsonObject RoutingRules::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("bots"), writeMap(bots, otherBots))
        .set(QStringLiteral("kinds"), writeMap(kinds, otherKinds))
        .set(QStringLiteral("computers"), writeMap(computers, otherComputers))
        .object();
}

RoutingView::Engine RoutingView::Engine::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    Engine engine;
    engine.id = reader.string(QStringLiteral("id"));
    engine.provider = reader.optString(QStringLiteral("provider"));
    engine.machine = reader.optString(QStringLiteral("machine"));
    engine.ready = reader.optBool(QStringLiteral("ready"));
    engine.reason = reader.optString(QStringLiteral("reason"));
    engine.models = reader.optStrings(QStringLiteral("models"));
    return engine;
}

RoutingView::Computer RoutingView::Computer::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    Computer computer;
    computer.name = reader.string(QStringLiteral("name"));
    computer.online = reader.optBool(QStringLiteral("online"));
    computer.engines = reader.optStrings(QStringLiteral("engines"));
    return computer;
}

RoutingView RoutingView::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    RoutingView view;
    // The rules inside are still read entry by entry through readMap, so an unreadable map entry
    // does not fail the view.
    view.routing = reader.record<RoutingRules>(QStringLiteral("routing"));
    view.engines = reader.optList<Engine>(QStringLiteral("engines"));
    view.computers = reader.optList<Computer>(QStringLiteral("computers"));
    view.taskKinds = reader.optStrings(QStringLiteral("taskKinds"));
    return view;
}

QStringList RoutingView::kinds() const {
    // A list that is present but empty is returned as it is; the four kinds below stand in only
    // for an absent one.
    if (taskKinds) return *taskKinds;
    return {QStringLiteral("chat"), QStringLiteral("scheduled"), QStringLiteral("computer"), QStringLiteral("voice")};
}

// The four names are compared exactly, before any change of case: "scheduled" gives "Scheduled
// work", but "Scheduled" misses the table and comes out of the loop as "Scheduled".
QString routingKindTitle(const QString& kind) {
    if (kind == QLatin1String("chat")) return QStringLiteral("Chat");
    if (kind == QLatin1String("scheduled")) return QStringLiteral("Scheduled work");
    if (kind == QLatin1String("computer")) return QStringLiteral("Computer jobs");
    if (kind == QLatin1String("voice")) return QStringLiteral("Voice");
    // Words are separated by white space only: "long-task" gives "Long-task".
    QString title = kind.toLower();
    // True at the start, so the first letter is raised without a space before it: "night REVIEW"
    // has been lowered to "night review" and becomes "Night Review".
    bool wordStart = true;
    for (QChar& c : title) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            // The first character that is not a space ends the word start even if it has no upper
            // case, so "2nd run" gives "2nd Run".
            c = c.toUpper();
            wordStart = false;
        }
    }
    return title;
}
