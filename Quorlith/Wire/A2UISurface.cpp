/*
 * Turns the JSON of interactive cards into checked records and reads the loosely kept parts of
 * those records on demand. A message's cards go through decodeAll and tryDecode to decode, which
 * checks version, catalog, size, components, root and tree in that order and throws at the first
 * failure. Component properties stay raw JSON, so actions, checks and bindings are looked up when
 * asked for and come back empty when malformed. The hashes at the end fold in the same fields that
 * equality compares.
 */
#include "Quorlith/Wire/A2UISurface.h"

#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace {

// The position in this list is the numeric value of A2UIKind, and both conversions rely on it:
// "Option" is at 3, as option is in the enum. A new kind must take the same place in both.
const QStringList kindNames = {QStringLiteral("Column"),        QStringLiteral("Row"),
                               QStringLiteral("Text"),          QStringLiteral("Option"),
                               QStringLiteral("ChoicePicker"),  QStringLiteral("DateTimeInput"),
                               QStringLiteral("Button"),        QStringLiteral("DetailRow"),
                               QStringLiteral("Divider")};

// A required key that must be there with the given type; anything else is a decoding error.
QJsonValue required(const QJsonObject& object, const QString& key, QJsonValue::Type type, const QString& where) {
    // An absent key gives an undefined value, which matches none of the types asked for here and
    // is reported as "missing". A JSON null is present, so it is reported as "wrong type".
    const QJsonValue value = object.value(key);
    if (value.type() != type)
        throw DecodingError(where + QLatin1Char('.') + key,
                            value.isUndefined() ? QStringLiteral("missing") : QStringLiteral("wrong type"));
    return value;
}

// Internet date and time, with or without a fraction of a second, always with a zone.
std::optional<QDateTime> internetDate(const QString& text) {
    // The pattern fixes the form, including the zone, before Qt parses the text. Parsing still has
    // to be checked, because a month of 13 fits the pattern but is no valid date.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) return std::nullopt;
    return when;
}

// The tree check. A component may sit below several parents, so the same component can be reached
// along many branches; the walk counts every node it reaches and refuses the card past the budget,
// so a card of 60 components can never cost fan-out to the sixth power.
class TreeCheck {
public:
    // Holds a reference, so the table must outlive the check.
    explicit TreeCheck(const QHash<QString, const A2UIComponent*>& byId) : byId_(byId) {}

    // Visits `id` at `depth` below the root; a cycle, a missing id, a depth past the limit, a visit
    // past the budget or a "children" array too long or naming an id twice refuses.
    void visit(const QString& id, int depth) {
        const A2UIComponent* node = byId_.value(id);
        // The visit is counted before anything else, so the 200th passes and the 201st refuses.
        // The root is at depth 0 and depth 6 is still allowed, which makes seven levels. The null
        // test for an unknown id must stay ahead of the first use of the node below.
        if (++visits_ > A2UISurface::maxVisits || depth > A2UISurface::maxDepth || ancestors_.contains(id) || !node)
            throw A2UIError(QStringLiteral("tree"));
        // A missing or mistyped "children" reads as an empty array. Entries that are not strings
        // count towards the size limit but are otherwise skipped.
        const QJsonArray children = node->props.value(QStringLiteral("children")).toArray();
        if (children.size() > A2UISurface::maxChildren) throw A2UIError(QStringLiteral("tree"));
        QSet<QString> listed;
        for (const QJsonValue& entry : children) {
            if (!entry.isString()) continue;
            if (listed.contains(entry.toString())) throw A2UIError(QStringLiteral("tree"));
            listed.insert(entry.toString());
        }
        // The set holds just the path from the root to this node. The id is taken out again after
        // its branches, so two siblings may share a component while a component below itself is
        // refused.
        ancestors_.insert(id);
        for (const QJsonValue& entry : children)
            if (entry.isString()) visit(entry.toString(), depth + 1);
        // The single "child" is not compared with the "children" list, so an id named in both is
        // visited twice and counts twice.
        const QJsonValue child = node->props.value(QStringLiteral("child"));
        if (child.isString()) visit(child.toString(), depth + 1);
        ancestors_.remove(id);
    }

private:
    const QHash<QString, const A2UIComponent*>& byId_;
    QSet<QString> ancestors_;
    int visits_ = 0;
};

}

std::optional<A2UIKind> a2uiKindFromString(const QString& name) {
    const qsizetype index = kindNames.indexOf(name);
    if (index < 0) return std::nullopt;
    return static_cast<A2UIKind>(index);
}

QString toString(A2UIKind kind) { return kindNames.at(static_cast<int>(kind)); }

QStringList A2UIComponent::childIDs() const {
    QStringList ids;
    const QJsonValue children = props.value(QStringLiteral("children"));
    if (!children.isArray()) return ids;
    for (const QJsonValue& entry : children.toArray())
        if (entry.isString()) ids.append(entry.toString());
    return ids;
}

// Each toObject on a wrong or missing value gives an empty object, so a broken chain ends at the
// event test instead of failing earlier. A missing context becomes an empty object, but a missing
// name means no action.
std::optional<A2UIAction> A2UIComponent::action() const {
    const QJsonValue event = props.value(QStringLiteral("action")).toObject().value(QStringLiteral("event"));
    if (!event.isObject()) return std::nullopt;
    const QJsonValue name = event.toObject().value(QStringLiteral("name"));
    if (!name.isString()) return std::nullopt;
    return A2UIAction{name.toString(), event.toObject().value(QStringLiteral("context")).toObject()};
}

// An entry without a condition object or a string "call" is left out and the rest are kept, so the
// result may be shorter than the wire array.
QList<A2UICheck> A2UIComponent::checks() const {
    QList<A2UICheck> rules;
    for (const QJsonValue& entry : props.value(QStringLiteral("checks")).toArray()) {
        const QJsonValue condition = entry.toObject().value(QStringLiteral("condition"));
        const QJsonValue call = condition.toObject().value(QStringLiteral("call"));
        if (!condition.isObject() || !call.isString()) continue;
        const QJsonValue message = entry.toObject().value(QStringLiteral("message"));
        rules.append({call.toString(), condition.toObject().value(QStringLiteral("args")).toObject(),
                      message.isString() ? message.toString() : QString()});
    }
    return rules;
}

// A literal value, such as a plain string, is no object and therefore gives no path.
std::optional<QString> A2UIComponent::valuePath() const {
    const QJsonValue path = props.value(QStringLiteral("value")).toObject().value(QStringLiteral("@path"));
    if (!path.isString()) return std::nullopt;
    return path.toString();
}

// decode compares catalog ids character by character, so the origin's exact spelling matters.
QString A2UISurface::chatCatalogID(const QString& siteOrigin) {
    return siteOrigin + QStringLiteral("/a2ui/catalogs/chat/v1/catalog.json");
}

A2UISurface A2UISurface::decode(const QJsonValue& json, const QString& catalogId) {
    if (!json.isObject()) throw DecodingError(QStringLiteral("$"), QStringLiteral("not an object"));
    const QJsonObject top = json.toObject();
    if (required(top, QStringLiteral("version"), QJsonValue::String, QStringLiteral("$")).toString() != supportedVersion)
        throw A2UIError(QStringLiteral("version"));
    const QJsonObject create =
        required(top, QStringLiteral("createSurface"), QJsonValue::Object, QStringLiteral("$")).toObject();
    const QString where = QStringLiteral("$.createSurface");

    A2UISurface surface;
    surface.surfaceId = required(create, QStringLiteral("surfaceId"), QJsonValue::String, where).toString();
    // An empty surface id is refused under the same reason as a foreign catalog.
    if (surface.surfaceId.isEmpty()) throw A2UIError(QStringLiteral("catalog"));
    if (required(create, QStringLiteral("catalogId"), QJsonValue::String, where).toString() != catalogId)
        throw A2UIError(QStringLiteral("catalog"));
    const QJsonArray parts = required(create, QStringLiteral("components"), QJsonValue::Array, where).toArray();
    if (parts.isEmpty() || parts.size() > maxComponents) throw A2UIError(QStringLiteral("size"));

    QSet<QString> seen;
    surface.components.reserve(parts.size());
    for (const QJsonValue& part : parts) {
        QJsonObject props = part.toObject();
        const QJsonValue id = props.value(QStringLiteral("id"));
        const std::optional<A2UIKind> kind = a2uiKindFromString(props.value(QStringLiteral("component")).toString());
        // An entry that is no object has become an empty one by now and is refused here. One bad,
        // repeated or unknown component refuses the whole card.
        if (props.isEmpty() || !id.isString() || id.toString().isEmpty() || seen.contains(id.toString()) ||
            !props.value(QStringLiteral("component")).isString() || !kind)
            throw A2UIError(QStringLiteral("components"));
        seen.insert(id.toString());
        // Both keys now live in their own fields. The id value was copied out before, so removing
        // the key does not affect it.
        props.remove(QStringLiteral("id"));
        props.remove(QStringLiteral("component"));
        surface.components.append({id.toString(), *kind, props});
    }
    const A2UIComponent* root = surface.component(QStringLiteral("root"));
    if (!root || root->kind != A2UIKind::column) throw A2UIError(QStringLiteral("root"));

    // The table points into the surface's own list, which is complete by now; appending later
    // could leave the pointers dangling. The const view keeps the loop from detaching the list.
    QHash<QString, const A2UIComponent*> byId;
    for (const A2UIComponent& component : std::as_const(surface.components))
        byId.insert(component.id, &component);
    // The walk starts at the root, so a component that nothing below the root names is kept
    // without being visited.
    TreeCheck(byId).visit(QStringLiteral("root"), 0);

    // From here on nothing refuses the card: a missing or mistyped optional key gives an empty
    // value.
    surface.dataModel = create.value(QStringLiteral("dataModel")).toObject();
    surface.card = create.value(QStringLiteral("metadata")).toObject().value(QStringLiteral("card")).toString();
    const QString state = top.value(QStringLiteral("state")).toString();
    // A state that is missing or unknown counts as expired, so only the exact word "open" leaves a
    // card open.
    surface.state = state == QLatin1String("open")        ? State::open
                    : state == QLatin1String("submitted") ? State::submitted
                                                          : State::expired;
    const QJsonValue receipt = top.value(QStringLiteral("receipt"));
    if (receipt.isString()) surface.receipt = receipt.toString();
    // An expiry that is absent or malformed is stored as none, and such a card does not expire by
    // time.
    surface.expiresAt = internetDate(top.value(QStringLiteral("expiresAt")).toString());
    return surface;
}

// Catches the two refusal types alone; any other exception still reaches the caller.
std::optional<A2UISurface> A2UISurface::tryDecode(const QJsonValue& json, const QString& catalogId) {
    try {
        return decode(json, catalogId);
    } catch (const A2UIError&) {
        return std::nullopt;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Refused cards leave no gap, so positions in the result need not match positions in the input.
QList<A2UISurface> A2UISurface::decodeAll(const QList<QJsonValue>& surfaces, const QString& catalogId) {
    QList<A2UISurface> cards;
    for (const QJsonValue& json : surfaces)
        if (std::optional<A2UISurface> card = tryDecode(json, catalogId)) cards.append(std::move(*card));
    return cards;
}

// Time affects open cards alone: a submitted card stays submitted after its expiry. The expiry
// instant itself already counts as expired.
A2UISurface::State A2UISurface::effectiveState(const QDateTime& at) const {
    if (state != State::open) return state;
    if (expiresAt && at >= *expiresAt) return State::expired;
    return State::open;
}

// The pointer leads into the component list and is good only until that list changes or goes away.
const A2UIComponent* A2UISurface::component(const QString& id) const {
    for (const A2UIComponent& component : components)
        if (component.id == id) return &component;
    return nullptr;
}

size_t qHash(const A2UICheck& check, size_t seed) noexcept {
    return qHashMulti(seed, check.call, check.args, check.message);
}

size_t qHash(const A2UIComponent& component, size_t seed) noexcept {
    return qHashMulti(seed, component.id, static_cast<int>(component.kind), component.props);
}

// Whether the receipt and the expiry are present is hashed beside their values, so a missing
// receipt and an empty one feed different input to the hash. The components are hashed in order,
// as equality compares them.
size_t qHash(const A2UISurface& surface, size_t seed) noexcept {
    seed = qHashMulti(seed, surface.surfaceId, qHashRange(surface.components.cbegin(), surface.components.cend()),
                      surface.dataModel, surface.card, static_cast<int>(surface.state));
    seed = qHashMulti(seed, surface.receipt.has_value(), surface.receipt.value_or(QString()));
    return qHashMulti(seed, surface.expiresAt.has_value(), surface.expiresAt.value_or(QDateTime()));
}
