/*
 * Converts JSON about notes and note imports into records, and writes import files back to JSON.
 * The card, page and import answer readers pass each key through a JsonReader, while a single note
 * is read by hand because its fields may sit at the top level or inside a "doc" object. For that
 * note, the wrapper is checked first, then body, type and name are each chosen between the two
 * places. Import answers can also be folded together, one after another, into a running total.
 */
#include "Quorlith/Stores/Notes/NoteRecords.h"

#include "Quorlith/Stores/Notes/NoteText.h"

NotesCard NotesCard::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    NotesCard c;
    c.slug = r.string(QStringLiteral("slug"));
    c.name = r.optString(QStringLiteral("name"));
    c.description = r.optString(QStringLiteral("description"));
    c.source = r.optString(QStringLiteral("source"));
    c.origin = r.optString(QStringLiteral("origin"));
    c.updatedAt = r.optString(QStringLiteral("updatedAt"));
    c.degree = r.optInteger(QStringLiteral("degree"));
    c.stale = r.optBool(QStringLiteral("stale"));
    c.conflictsWith = r.optStrings(QStringLiteral("conflictsWith"));
    c.orphan = r.optBool(QStringLiteral("orphan"));
    c.importId = r.optString(QStringLiteral("importId"));
    return c;
}

// An absent flag counts as false, and an empty conflict list counts the same as no list.
bool NotesCard::needsLook() const {
    return stale.value_or(false) || (conflictsWith && !conflictsWith->isEmpty()) || orphan.value_or(false);
}

NotesPage::Info NotesPage::Info::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.optInteger(QStringLiteral("limit")), r.optInteger(QStringLiteral("total")), r.optString(QStringLiteral("next"))};
}

NotesPage NotesPage::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    NotesPage p;
    p.facts = r.optList<NotesCard>(QStringLiteral("facts"));
    p.page = r.optRecord<Info>(QStringLiteral("page"));
    return p;
}

namespace {

// A number, a null or a missing key gives nothing instead of an error; an empty string still
// counts as a text.
std::optional<QString> textOf(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    return std::nullopt;
}

struct Wrapped {
    std::optional<QString> body, type, name;
};

// The "doc" form counts only when it is an object whose three keys each hold a text, null or nothing.
std::optional<Wrapped> wrappedOf(const QJsonValue& doc) {
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject object = doc.toObject();
    Wrapped w;
    // The pairs hold pointers into w, so writing through slot fills the matching field.
    for (const auto& [key, slot] : {std::pair{QStringLiteral("body"), &w.body}, std::pair{QStringLiteral("type"), &w.type},
                                    std::pair{QStringLiteral("name"), &w.name}}) {
        const QJsonValue v = object.value(key);
        if (v.isUndefined() || v.isNull()) continue;
        // One wrongly typed key discards the whole wrapper, even a body already read: {"body":
        // "a", "type": 3} gives nothing, so the note falls back to its top-level fields.
        if (!v.isString()) return std::nullopt;
        *slot = v.toString();
    }
    return w;
}

bool readable(const std::optional<QString>& body) { return body && !NoteText::noteReadableText(*body).isEmpty(); }

}  // namespace

// Only a value that is not an object throws here; wrongly typed fields are treated as absent.
BrainNote BrainNote::fromJson(const QJsonValue& value) {
    if (!value.isObject()) throw DecodingError(QStringLiteral("$"), QStringLiteral("not an object"));
    const QJsonObject object = value.toObject();
    const std::optional<Wrapped> wrapped = wrappedOf(object.value(QStringLiteral("doc")));
    const std::optional<QString> wrappedBody = wrapped ? wrapped->body : std::nullopt;
    const std::optional<QString> topBody = textOf(object.value(QStringLiteral("body")));
    BrainNote n;
    // Readable text decides before position does: an unreadable wrapped body gives way to a
    // readable top-level one. If neither is readable, the wrapped body is kept when present, so
    // the raw text is not lost.
    if (readable(wrappedBody)) n.body = wrappedBody;
    else if (readable(topBody)) n.body = topBody;
    else n.body = wrappedBody ? wrappedBody : topBody;
    // Type and name are chosen independently of the body, and by presence alone: an empty wrapped
    // type still wins over a top-level one.
    n.type = wrapped && wrapped->type ? wrapped->type : textOf(object.value(QStringLiteral("type")));
    n.name = wrapped && wrapped->name ? wrapped->name : textOf(object.value(QStringLiteral("name")));
    n.title = textOf(object.value(QStringLiteral("title")));
    return n;
}

QJsonObject ImportFile::toJson() const {
    return JsonWriter().set(QStringLiteral("path"), path).set(QStringLiteral("text"), text).object();
}

ImportAnswer ImportAnswer::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    ImportAnswer a;
    a.summary = r.optString(QStringLiteral("summary"));
    a.found = r.optInteger(QStringLiteral("found"));
    // The key "new" is a C++ keyword, so the field needs another name.
    a.fresh = r.optInteger(QStringLiteral("new"));
    a.changed = r.optInteger(QStringLiteral("changed"));
    a.unchanged = r.optInteger(QStringLiteral("unchanged"));
    a.duplicates = r.optInteger(QStringLiteral("duplicates"));
    a.written = r.optInteger(QStringLiteral("written"));
    a.importId = r.optString(QStringLiteral("importId"));
    return a;
}

// Neither operand is changed. Order matters for the summary and import id, where the later answer
// wins if it has one; the counts are added.
ImportAnswer ImportAnswer::merged(const ImportAnswer& next) const {
    // A count stays absent only when both sides lack it: absent and 4 give 4, 3 and absent give 3,
    // 3 and 4 give 7.
    const auto sum = [](const std::optional<qint64>& total, const std::optional<qint64>& add) -> std::optional<qint64> {
        if (!total) return add;
        return *total + add.value_or(0);
    };
    ImportAnswer m;
    m.summary = next.summary ? next.summary : summary;
    m.importId = next.importId ? next.importId : importId;
    m.found = sum(found, next.found);
    m.fresh = sum(fresh, next.fresh);
    m.changed = sum(changed, next.changed);
    m.unchanged = sum(unchanged, next.unchanged);
    m.duplicates = sum(duplicates, next.duplicates);
    m.written = sum(written, next.written);
    return m;
}
