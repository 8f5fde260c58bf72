#include "Quorlith/Wire/BusinessProfileRecords.h"

#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

namespace {

// A value that any JSON fills; null is no value.
std::optional<JSONValue> anyValue(const JsonReader& reader, const QString& key) {
    if (!reader.has(key)) return std::nullopt;
    return JSONValue(reader.value(key));
}

// The profile's lists with an empty default: elements that fail are dropped, anything but a list is
// the empty list.
template <class T>
QList<T> lenientList(const JsonReader& reader, const QString& key) {
    const QJsonValue value = reader.value(key);
    return value.isArray() ? Json::decodeElements<T>(value.toArray()) : QList<T>{};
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

BusinessProfileView BusinessProfileView::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    BusinessProfileView profile;
    profile.header = r.looseString(QStringLiteral("header"));
    profile.filled = r.looseRecord<Filled>(QStringLiteral("filled"));
    profile.fields = lenientList<BusinessField>(r, QStringLiteral("fields"));
    profile.toCheck = r.looseRecord<ToCheck>(QStringLiteral("toCheck"));
    profile.proposals = lenientList<BusinessProposal>(r, QStringLiteral("proposals"));
    profile.documents = lenientList<Document>(r, QStringLiteral("documents"));
    profile.fillFrom = lenientList<FillFrom>(r, QStringLiteral("fillFrom"));
    profile.empty = r.looseBool(QStringLiteral("empty"));
    profile.emptyWords = r.looseString(QStringLiteral("emptyWords"));
    profile.words = r.looseString(QStringLiteral("words"));
    profile.found = r.looseInteger(QStringLiteral("found"));
    profile.links = r.looseElements<LinkResult>(QStringLiteral("links"));
    profile.files = r.looseElements<FileResult>(QStringLiteral("files"));
    profile.note = r.looseString(QStringLiteral("note"));
    profile.problems = r.looseStrings(QStringLiteral("problems"));
    return profile;
}

QList<BusinessProfileView::Section> BusinessProfileView::sections() const {
    static const QStringList titles = {QStringLiteral("Basics"),          QStringLiteral("What you sell"),
                                       QStringLiteral("When and where"),  QStringLiteral("People"),
                                       QStringLiteral("Voice and goals"), QStringLiteral("Links"),
                                       QStringLiteral("Files")};
    QList<Section> result;
    for (const QString& title : titles) {
        Section section{title, {}};
        for (const BusinessField& field : fields)
            if (field.group.value_or(titles.first()) == title) section.fields.append(field);
        if (!section.fields.isEmpty()) result.append(section);
    }
    Section more{QStringLiteral("More"), {}};
    for (const BusinessField& field : fields)
        if (!titles.contains(field.group.value_or(titles.first()))) more.fields.append(field);
    if (!more.fields.isEmpty()) result.append(more);
    return result;
}

qint64 BusinessProfileView::checkCount() const {
    if (toCheck && toCheck->count) return *toCheck->count;
    return proposals.size();
}

QString BusinessProfileView::fillFromSummary(const QLocale& locale) const {
    QStringList parts;
    for (const FillFrom& entry : fillFrom) {
        const std::optional<QDateTime> read = parseISODate(entry.lastRead);
        if (!read) continue;
        parts.append(entry.title + QStringLiteral(", last read ") + LocaleText::monthDay(*read, locale));
    }
    return parts.isEmpty() ? QStringLiteral("Links, files or photos") : parts.join(QStringLiteral(". "));
}
