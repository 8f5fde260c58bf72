/*
 * Reads a business profile from the service's JSON, derives what a page shows from it, and hashes
 * its parts. The profile is read key by key with lenient calls, so a bad value costs only its own
 * key, while the records nested in it read strictly and fail as a whole. From the result, sections
 * groups the fields under fixed titles, checkCount gives the number to check and fillFromSummary a
 * line on the sources read. The hash functions pass a running seed from field to field through
 * hashOpt, which hands free-form JSON to hashJson.
 */
#include "Quorlith/Wire/BusinessProfileRecords.h"

#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <type_traits>

namespace {

// A value that any JSON fills; null is no value.
std::optional<JSONValue> anyValue(const JsonReader& reader, const QString& key) {
    // The value is kept as raw JSON with no check of its type, so a text, a number or a whole list
    // can fill the same field, and false or 0 still count as values.
    if (!reader.has(key)) return std::nullopt;
    return JSONValue(reader.value(key));
}

// The profile's lists with an empty default: elements that fail are dropped, anything but a list is
// the empty list.
template <class T>
QList<T> lenientList(const JsonReader& reader, const QString& key) {
    // A list of three elements with one unreadable gives the other two in their order. The result
    // cannot tell a missing key from an empty list.
    const QJsonValue value = reader.value(key);
    return value.isArray() ? Json::decodeElements<T>(value.toArray()) : QList<T>{};
}

// Any JSON the way JSONValue compares it: a number by its value (0 and -0 alike), an array in order,
// an object by its members (kept sorted by key, so their order never counts).
size_t hashJson(const QJsonValue& value, size_t seed) {
    // Each type first mixes in a number of its own, so the text "1", the number 1 and true do not
    // feed the same data to the hash. Null and undefined share the default case.
    switch (value.type()) {
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // 0 and -0 compare equal, so both must hash alike; the test replaces either with plain
        // 0.0.
        return qHashMulti(seed, 1, number == 0 ? 0.0 : number);
    }
    case QJsonValue::String: return qHashMulti(seed, 2, value.toString());
    case QJsonValue::Bool: return qHashMulti(seed, 3, value.toBool());
    case QJsonValue::Array: {
        seed = qHash(4, seed);
        // The running seed carries the position: [1, 2] mixes 1 and then 2, and so differs from
        // [2, 1]. An empty array still leaves its type number in the seed.
        for (const QJsonValue& element : value.toArray()) seed = hashJson(element, seed);
        return seed;
    }
    case QJsonValue::Object: {
        seed = qHash(5, seed);
        const QJsonObject object = value.toObject();
        // The key goes into the seed before its value, so {"a": 1} and {"b": 1} feed different
        // data. QJsonObject iterates in key order, which gives equal objects the same sequence.
        for (auto it = object.begin(); it != object.end(); ++it) seed = hashJson(it.value(), qHash(it.key(), seed));
        return seed;
    }
    default: return qHash(0, seed);
    }
}

// An absent value hashes apart from every present one.
template <class T>
size_t hashOpt(const std::optional<T>& value, size_t seed) {
    // Absent mixes in -1 and present mixes in 1 before the value, so an absent text and a present
    // empty one take different paths. JSONValue branches off to hashJson; any other type needs a
    // qHash overload of its own.
    if (!value) return qHash(-1, seed);
    if constexpr (std::is_same_v<T, JSONValue>) return hashJson(value->json(), qHash(1, seed));
    else return qHash(*value, qHash(1, seed));
}

}  // namespace

BusinessSource BusinessSource::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.optString(QStringLiteral("kind")), r.optString(QStringLiteral("ref")), r.optString(QStringLiteral("label")),
            r.optString(QStringLiteral("logo"))};
}

QJsonObject BusinessSource::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("ref"), ref)
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("logo"), logo)
        .object();
}

// Key and title are required, and without them the field is unreadable. The profile then drops
// this one field and keeps the rest.
BusinessField BusinessField::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("key")),
            r.string(QStringLiteral("title")),
            r.optString(QStringLiteral("group")),
            anyValue(r, QStringLiteral("value")),
            r.optString(QStringLiteral("words")),
            r.optRecord<BusinessSource>(QStringLiteral("source")),
            r.optString(QStringLiteral("confirmedAt"))};
}

// The members are filled by position, and here source comes before title and words, unlike in
// BusinessField, where words precede the source; reads cannot be copied from one to the other as
// they stand.
BusinessProposal BusinessProposal::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("id")),
            r.string(QStringLiteral("field")),
            anyValue(r, QStringLiteral("value")),
            r.optRecord<BusinessSource>(QStringLiteral("source")),
            r.optString(QStringLiteral("title")),
            r.optString(QStringLiteral("words"))};
}

BusinessProfileView::Filled BusinessProfileView::Filled::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.optInteger(QStringLiteral("filled")), r.optInteger(QStringLiteral("total")), r.optString(QStringLiteral("words"))};
}

BusinessProfileView::CheckLine BusinessProfileView::CheckLine::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.optString(QStringLiteral("field")), r.string(QStringLiteral("words")),
            r.optRecord<BusinessSource>(QStringLiteral("source"))};
}

// The lines are read strictly: a single line without words makes the whole ToCheck unreadable. The
// profile is then left without it, and checkCount falls back to the number of proposals.
BusinessProfileView::ToCheck BusinessProfileView::ToCheck::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.optInteger(QStringLiteral("count")), r.optString(QStringLiteral("title")),
            r.optList<CheckLine>(QStringLiteral("lines"))};
}

BusinessProfileView::Document BusinessProfileView::Document::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name")), r.optString(QStringLiteral("addedAt"))};
}

BusinessProfileView::FillFrom BusinessProfileView::FillFrom::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("kind")), r.string(QStringLiteral("title")), r.optString(QStringLiteral("lastRead"))};
}

// Only the url is required. An absent ok stays absent and is not taken as a failure, so a caller
// has three cases to handle.
BusinessProfileView::LinkResult BusinessProfileView::LinkResult::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("url")), r.optBool(QStringLiteral("ok")), r.optString(QStringLiteral("words")),
            r.optString(QStringLiteral("action")), r.optInteger(QStringLiteral("found"))};
}

BusinessProfileView::FileResult BusinessProfileView::FileResult::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("name")), r.optBool(QStringLiteral("ok")), r.optString(QStringLiteral("words")),
            r.optInteger(QStringLiteral("found"))};
}

// The one place where the profile's JSON key names are spelled, used for each read in fromJson.
// The switch has no default, so a compiler can warn when a new K has no case; the empty return
// after it is reached only by a value outside the listed ones.
QString BusinessProfileView::key(K k) {
    switch (k) {
    case K::header: return QStringLiteral("header");
    case K::filled: return QStringLiteral("filled");
    case K::fields: return QStringLiteral("fields");
    case K::toCheck: return QStringLiteral("toCheck");
    case K::proposals: return QStringLiteral("proposals");
    case K::documents: return QStringLiteral("documents");
    case K::fillFrom: return QStringLiteral("fillFrom");
    case K::empty: return QStringLiteral("empty");
    case K::emptyWords: return QStringLiteral("emptyWords");
    case K::words: return QStringLiteral("words");
    case K::found: return QStringLiteral("found");
    case K::links: return QStringLiteral("links");
    case K::files: return QStringLiteral("files");
    case K::note: return QStringLiteral("note");
    case K::problems: return QStringLiteral("problems");
    }
    return {};
}

BusinessProfileView BusinessProfileView::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    BusinessProfileView profile;
    // Key by key in the order of K, each on its own.
    profile.header = r.looseString(key(K::header));
    // The loose calls confine a failure to this key: an unreadable record leaves its member empty
    // and the reading goes on.
    profile.filled = r.looseRecord<Filled>(key(K::filled));
    profile.fields = lenientList<BusinessField>(r, key(K::fields));
    profile.toCheck = r.looseRecord<ToCheck>(key(K::toCheck));
    profile.proposals = lenientList<BusinessProposal>(r, key(K::proposals));
    profile.documents = lenientList<Document>(r, key(K::documents));
    profile.fillFrom = lenientList<FillFrom>(r, key(K::fillFrom));
    profile.empty = r.looseBool(key(K::empty));
    profile.emptyWords = r.looseString(key(K::emptyWords));
    profile.words = r.looseString(key(K::words));
    profile.found = r.looseInteger(key(K::found));
    profile.links = r.looseElements<LinkResult>(key(K::links));
    profile.files = r.looseElements<FileResult>(key(K::files));
    profile.note = r.looseString(key(K::note));
    profile.problems = r.looseStrings(key(K::problems));
    return profile;
}

// Each field lands in exactly one section, and within a section the fields keep the order of the
// profile. Sections without fields are left out. With groups absent, "People" and "Pets", the
// result is Basics, People and More.
QList<BusinessProfileView::Section> BusinessProfileView::sections() const {
    static const QStringList titles = {QStringLiteral("Basics"),          QStringLiteral("What you sell"),
                                       QStringLiteral("When and where"),  QStringLiteral("People"),
                                       QStringLiteral("Voice and goals"), QStringLiteral("Links"),
                                       QStringLiteral("Files")};
    QList<Section> result;
    for (const QString& title : titles) {
        Section section{title, {}};
        // Only an absent group falls back to the first title, "Basics". The comparison is exact,
        // so "basics" or an empty text matches no title here and ends up under "More".
        for (const BusinessField& field : fields)
            if (field.group.value_or(titles.first()) == title) section.fields.append(field);
        if (!section.fields.isEmpty()) result.append(section);
    }
    // Collects the fields whose group is not among the titles, so a group the service adds later
    // is still shown. It is appended after the loop and therefore comes last.
    Section more{QStringLiteral("More"), {}};
    for (const BusinessField& field : fields)
        if (!titles.contains(field.group.value_or(titles.first()))) more.fields.append(field);
    if (!more.fields.isEmpty()) result.append(more);
    return result;
}

qint64 BusinessProfileView::checkCount() const {
    // A given count wins even when it is 0 or disagrees with the list: count 0 with two proposals
    // gives 0, while a ToCheck without a count gives 2.
    if (toCheck && toCheck->count) return *toCheck->count;
    return proposals.size();
}

QString BusinessProfileView::fillFromSummary(const QLocale& locale) const {
    QStringList parts;
    for (const FillFrom& entry : fillFrom) {
        const std::optional<QDateTime> read = parseISODate(entry.lastRead);
        // A source with no lastRead, or one that does not parse as a date, is passed over, so only
        // sources with a known reading day are named.
        if (!read) continue;
        parts.append(entry.title + QStringLiteral(", last read ") + LocaleText::monthDay(*read, locale));
    }
    // Two dated entries are joined by a full stop and a space, with none at the end. If no entry
    // has a readable date, the fixed hint is returned even though fillFrom may hold entries. Only
    // the date follows the locale; the other words are fixed English.
    return parts.isEmpty() ? QStringLiteral("Links, files or photos") : parts.join(QStringLiteral(". "));
}

// Threading the seed makes the position count: the same text as ref or as label gives different
// input to the hash.
size_t qHash(const BusinessSource& source, size_t seed) noexcept {
    seed = hashOpt(source.kind, seed);
    seed = hashOpt(source.ref, seed);
    seed = hashOpt(source.label, seed);
    return hashOpt(source.logo, seed);
}

size_t qHash(const BusinessField& field, size_t seed) noexcept {
    seed = qHashMulti(seed, field.key, field.title);
    seed = hashOpt(field.group, seed);
    // The free-form value takes the hashJson path, so 0 and -0, or objects whose members came in
    // another order, do not change the hash.
    seed = hashOpt(field.value, seed);
    seed = hashOpt(field.words, seed);
    seed = hashOpt(field.source, seed);
    return hashOpt(field.confirmedAt, seed);
}

size_t qHash(const BusinessProposal& proposal, size_t seed) noexcept {
    seed = qHashMulti(seed, proposal.id, proposal.field);
    seed = hashOpt(proposal.value, seed);
    seed = hashOpt(proposal.source, seed);
    seed = hashOpt(proposal.title, seed);
    return hashOpt(proposal.words, seed);
}

size_t qHash(const BusinessProfileView::CheckLine& line, size_t seed) noexcept {
    seed = hashOpt(line.field, seed);
    seed = qHash(line.words, seed);
    return hashOpt(line.source, seed);
}

size_t qHash(const BusinessProfileView::Document& document, size_t seed) noexcept {
    seed = qHashMulti(seed, document.id, document.name);
    return hashOpt(document.addedAt, seed);
}

// An absent ok and a false one are mixed in differently, as are an absent found and a found of 0.
size_t qHash(const BusinessProfileView::LinkResult& link, size_t seed) noexcept {
    seed = qHash(link.url, seed);
    seed = hashOpt(link.ok, seed);
    seed = hashOpt(link.words, seed);
    seed = hashOpt(link.action, seed);
    return hashOpt(link.found, seed);
}

size_t qHash(const BusinessProfileView::FileResult& file, size_t seed) noexcept {
    seed = qHash(file.name, seed);
    seed = hashOpt(file.ok, seed);
    seed = hashOpt(file.words, seed);
    return hashOpt(file.found, seed);
}
