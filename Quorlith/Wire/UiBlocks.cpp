/*
 * Reads the interface blocks of a chat message from JSON into a variant, writes the small item
 * records back, and hashes all of them. Reading has two levels of strictness: an item record needs
 * its plain fields and rejects an unknown mood, while UiBlock::fromJson insists on "type" alone
 * and puts defaults in place of the rest. A bad item therefore costs the block its list but not
 * the block itself. The hash functions chain, each result seeding the next, and cover the fields
 * that the defaulted equality compares.
 */
#include "Quorlith/Wire/UiBlocks.h"

#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/RecordHash.h"

#include <QHash>
#include <type_traits>

namespace {

// A mood that must be one of the four words when present.
std::optional<UiMood> strictMood(const JsonReader& r) {
    const std::optional<QString> word = r.optString(QStringLiteral("mood"));
    // A missing mood is allowed and must leave before the word is checked, or every item without
    // one would fail.
    if (!word) return std::nullopt;
    const std::optional<UiMood> mood = uiMoodFromString(*word);
    // Failing here reaches further than the item: one stat with the mood "happy" empties the whole
    // items list of its block.
    if (!mood) r.fail(QStringLiteral("mood"), QStringLiteral("unknown mood"));
    return mood;
}

// Keeps "no mood" apart from flat when writing; toString alone has no way to say that there is
// none.
std::optional<QString> moodWord(const std::optional<UiMood>& mood) {
    return mood ? std::optional<QString>(toString(*mood)) : std::nullopt;
}

}

// The comparison is exact, so "Win" gives nothing. The words must stay the same as those in
// toString, or a mood that was written would not read back.
std::optional<UiMood> uiMoodFromString(const QString& word) {
    if (word == QLatin1String("win")) return UiMood::win;
    if (word == QLatin1String("loss")) return UiMood::loss;
    if (word == QLatin1String("attention")) return UiMood::attention;
    if (word == QLatin1String("flat")) return UiMood::flat;
    return std::nullopt;
}

QString toString(UiMood mood) {
    switch (mood) {
    case UiMood::win: return QStringLiteral("win");
    case UiMood::loss: return QStringLiteral("loss");
    case UiMood::attention: return QStringLiteral("attention");
    // Flat leaves the switch for the final return, which also gives any value outside the enum a
    // word. With no default case, the compiler can warn when a new mood is not handled here.
    case UiMood::flat: break;
    }
    return QStringLiteral("flat");
}

// Filled by position in the struct's field order. The last three are all optional strings, so
// reordering the fields without changing this line would compile and mix them up.
UiButton UiButton::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("kind")), r.string(QStringLiteral("label")), r.optString(QStringLiteral("prompt")),
            r.optString(QStringLiteral("approvalId")), r.optString(QStringLiteral("path"))};
}

QJsonObject UiButton::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("prompt"), prompt)
        .set(QStringLiteral("approvalId"), approvalId)
        .set(QStringLiteral("path"), path)
        .object();
}

UiBlock::Stat UiBlock::Stat::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    Stat stat;
    stat.label = r.string(QStringLiteral("label"));
    stat.value = r.string(QStringLiteral("value"));
    stat.change = r.optString(QStringLiteral("change"));
    // Uses the strict reading, unlike a block's own mood, where an unknown word simply counts as
    // none.
    stat.mood = strictMood(r);
    return stat;
}

QJsonObject UiBlock::Stat::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("value"), value)
        .set(QStringLiteral("change"), change)
        .set(QStringLiteral("mood"), moodWord(mood))
        .object();
}

UiBlock::Point UiBlock::Point::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("label")), r.number(QStringLiteral("value"))};
}

QJsonObject UiBlock::Point::toJson() const {
    return JsonWriter().set(QStringLiteral("label"), label).set(QStringLiteral("value"), value).object();
}

UiBlock::Row UiBlock::Row::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    Row row;
    row.title = r.string(QStringLiteral("title"));
    row.subtitle = r.optString(QStringLiteral("subtitle"));
    row.value = r.optString(QStringLiteral("value"));
    row.mood = strictMood(r);
    return row;
}

QJsonObject UiBlock::Row::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("subtitle"), subtitle)
        .set(QStringLiteral("value"), value)
        .set(QStringLiteral("mood"), moodWord(mood))
        .object();
}

UiBlock::Moment UiBlock::Moment::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    Moment moment;
    moment.at = r.string(QStringLiteral("at"));
    moment.title = r.string(QStringLiteral("title"));
    moment.detail = r.optString(QStringLiteral("detail"));
    moment.mood = strictMood(r);
    return moment;
}

QJsonObject UiBlock::Moment::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("at"), at)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("detail"), detail)
        .set(QStringLiteral("mood"), moodWord(mood))
        .object();
}

// Reads the type first, then the title and mood that several kinds share, and then lets one branch
// fill the variant. The branch matters for shared keys too: "items" holds Stat, Row or Moment
// records depending on the type, and a mood is kept just for charts and actions.
UiBlock UiBlock::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    const QString type = r.string(QStringLiteral("type"));
    // Not const, so that a branch can move it out. One branch at most runs, so it is never used
    // after the move.
    std::optional<QString> title = r.looseString(QStringLiteral("title"));
    const std::optional<QString> moodText = r.looseString(QStringLiteral("mood"));
    // An unknown word ends as no mood instead of a failure: a chart with the mood "happy" is still
    // read, just without a tone.
    const std::optional<UiMood> mood = moodText ? uiMoodFromString(*moodText) : std::nullopt;

    // Every list of a block is all or nothing: one element that fails empties it (looseList).
    UiBlock block;
    if (type == QLatin1String("stats")) {
        // A missing list and one that could not be read both end as an empty list, so code that
        // uses the block cannot tell them apart.
        block.value = Stats{std::move(title), r.looseList<Stat>(QStringLiteral("items")).value_or(QList<Stat>())};
    } else if (type == QLatin1String("chart")) {
        Chart chart;
        // Chart, Action and Plan hold a plain title, so a missing one becomes empty text; Stats,
        // List and Timeline keep it as absent.
        chart.title = title.value_or(QString());
        // This repeats the default in the struct, which the assignment overrides. Change both
        // together, or a chart that was read and one built in code would start from different
        // kinds.
        chart.kind = r.looseString(QStringLiteral("kind")).value_or(QStringLiteral("line"));
        chart.unit = r.looseString(QStringLiteral("unit"));
        chart.points = r.looseList<Point>(QStringLiteral("points")).value_or(QList<Point>());
        chart.mood = mood;
        chart.source = r.looseString(QStringLiteral("source"));
        block.value = std::move(chart);
    } else if (type == QLatin1String("list")) {
        block.value = List{std::move(title), r.looseList<Row>(QStringLiteral("items")).value_or(QList<Row>())};
    } else if (type == QLatin1String("timeline")) {
        block.value =
            Timeline{std::move(title), r.looseList<Moment>(QStringLiteral("items")).value_or(QList<Moment>())};
    } else if (type == QLatin1String("action")) {
        Action action;
        action.title = title.value_or(QString());
        action.body = r.looseString(QStringLiteral("body"));
        action.mood = mood;
        action.buttons = r.looseList<UiButton>(QStringLiteral("buttons")).value_or(QList<UiButton>());
        block.value = std::move(action);
    } else if (type == QLatin1String("plan")) {
        // Questions come before steps in Plan, and both are string lists, so the order of these
        // two arguments is not checked by the compiler.
        block.value = Plan{title.value_or(QString()), r.looseStrings(QStringLiteral("questions")).value_or(QStringList()),
                           r.looseStrings(QStringLiteral("steps")).value_or(QStringList())};
    } else {
        // Has to be set explicitly: a new UiBlock holds the first alternative, Stats, so an
        // unfamiliar type would otherwise pass for an empty stats block.
        block.value = Unknown{};
    }
    return block;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The other codingKeys functions work the same way.
const QStringList& UiButton::codingKeys() {
    static const QStringList keys{QStringLiteral("kind"), QStringLiteral("label"), QStringLiteral("prompt"), QStringLiteral("approvalId"), QStringLiteral("path")};
    return keys;
}

const QStringList& UiBlock::Stat::codingKeys() {
    static const QStringList keys{QStringLiteral("label"), QStringLiteral("value"), QStringLiteral("change"), QStringLiteral("mood")};
    return keys;
}

const QStringList& UiBlock::Point::codingKeys() {
    static const QStringList keys{QStringLiteral("label"), QStringLiteral("value")};
    return keys;
}

const QStringList& UiBlock::Row::codingKeys() {
    static const QStringList keys{QStringLiteral("title"), QStringLiteral("subtitle"), QStringLiteral("value"), QStringLiteral("mood")};
    return keys;
}

const QStringList& UiBlock::Moment::codingKeys() {
    static const QStringList keys{QStringLiteral("at"), QStringLiteral("title"), QStringLiteral("detail"), QStringLiteral("mood")};
    return keys;
}

// Keys shared by several kinds, such as "items" and "mood", are listed once. A key newly read in
// fromJson has to be added here by hand.
const QStringList& UiBlock::codingKeys() {
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("title"), QStringLiteral("items"), QStringLiteral("kind"), QStringLiteral("unit"), QStringLiteral("points"), QStringLiteral("mood"), QStringLiteral("source"), QStringLiteral("body"), QStringLiteral("buttons"), QStringLiteral("questions"), QStringLiteral("steps")};
    return keys;
}

namespace {

size_t hashMood(const std::optional<UiMood>& mood, size_t seed) {
    // The -1 lies outside the enum, whose values run from 0 (win) to 3 (flat), so no mood feeds in
    // (false, -1) and win feeds in (true, 0).
    return qHashMulti(seed, mood.has_value(), mood ? static_cast<int>(*mood) : -1);
}

}

size_t qHash(const UiButton& b, size_t seed) noexcept {
    seed = qHashMulti(seed, b.kind, b.label);
    // Nested calls run from the inside out: prompt, approvalId, then path. A field added to the
    // struct joins the equality by itself but not this hash; equal buttons would still hash alike,
    // with more collisions among unequal ones.
    return qHashOptional(b.path, qHashOptional(b.approvalId, qHashOptional(b.prompt, seed)));
}

size_t qHash(const UiBlock::Stat& s, size_t seed) noexcept {
    return hashMood(s.mood, qHashOptional(s.change, qHashMulti(seed, s.label, s.value)));
}

// Qt hashes 0.0 and -0.0 alike, which is needed because the two compare equal.
size_t qHash(const UiBlock::Point& p, size_t seed) noexcept { return qHashMulti(seed, p.label, p.value); }

size_t qHash(const UiBlock::Row& r, size_t seed) noexcept {
    return hashMood(r.mood, qHashOptional(r.value, qHashOptional(r.subtitle, qHash(r.title, seed))));
}

size_t qHash(const UiBlock::Moment& m, size_t seed) noexcept {
    return hashMood(m.mood, qHashOptional(m.detail, qHashMulti(seed, m.at, m.title)));
}

size_t qHash(const UiBlock& block, size_t seed) noexcept {
    // Mixing in the kind first keeps blocks with the same contents apart: an empty stats block
    // starts from index 0 and an empty list block from index 2, even under the same title.
    seed = qHash(block.value.index(), seed);
    return std::visit(
        [seed](const auto& v) -> size_t {
            using T = std::decay_t<decltype(v)>;
            // These three share a branch because each has a title and items; the qHash overload
            // for the item type does the rest. It must be "if constexpr", since a plain if would
            // also compile v.points for types that have no such field.
            if constexpr (std::is_same_v<T, UiBlock::Stats> || std::is_same_v<T, UiBlock::List> ||
                          std::is_same_v<T, UiBlock::Timeline>) {
                return qHashRange(v.items.begin(), v.items.end(), qHashOptional(v.title, seed));
            } else if constexpr (std::is_same_v<T, UiBlock::Chart>) {
                size_t h = qHashOptional(v.unit, qHashMulti(seed, v.title, v.kind));
                // The range hash depends on order, as list equality does, so the same points in
                // another order usually give another hash.
                h = qHashRange(v.points.begin(), v.points.end(), h);
                return qHashOptional(v.source, hashMood(v.mood, h));
            } else if constexpr (std::is_same_v<T, UiBlock::Action>) {
                const size_t h = hashMood(v.mood, qHashOptional(v.body, qHash(v.title, seed)));
                return qHashRange(v.buttons.begin(), v.buttons.end(), h);
            } else if constexpr (std::is_same_v<T, UiBlock::Plan>) {
                return qHashMulti(seed, v.title, v.questions, v.steps);
            } else {
                // Unknown has no fields, so its kind, already in the seed, is all there is to
                // hash. A new alternative with fields would also land here unnoticed and needs its
                // own branch above.
                return seed;
            }
        },
        block.value);
}
