/*
 * Converts a field's JSON value to what the editors hold and back again, for opening hours,
 * services and text. Each reader is forgiving: a missing value or one of the wrong type turns into
 * a default, an empty text or an empty list. hoursFrom pairs with hoursValue, servicesFrom with
 * servicesValue and textFrom with textValue, and the field page compares the results of such round
 * trips to notice edits. A change to one half of a pair therefore needs a look at the other.
 */
#include "Quorlith/Business/BusinessFieldValues.h"

#include "Quorlith/Wire/FirstRunRecords.h"

#include <QJsonObject>

namespace BusinessFieldValues {

namespace {
const QString timeForm = QStringLiteral("HH:mm");
const QTime defaultOpen(8, 0);
const QTime defaultClose(17, 0);

// Falls back both for a value that is no string and for a string that is no time of day: 9 and
// "25:00" each give the fallback.
QTime timeOf(const QJsonValue& value, QTime fallback) {
    if (!value.isString()) return fallback;
    const QTime read = QTime::fromString(value.toString(), timeForm);
    return read.isValid() ? read : fallback;
}

// A null, missing or non-string member reads as empty text. For a price this matches
// servicesValue, which sends empty text as null again.
QString stringOr(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QJsonArray arrayOf(const std::optional<JSONValue>& value) {
    return value && value->json().isArray() ? value->json().toArray() : QJsonArray{};
}
}  // namespace

// The order here is the order of the rows and of the saved entries. The first word of each pair is
// what the JSON carries, the second is for display, so labels can change without touching saved
// values.
const QList<std::pair<QString, QString>>& dayTable() {
    static const QList<std::pair<QString, QString>> days = {
        {QStringLiteral("mon"), QStringLiteral("Mon")}, {QStringLiteral("tue"), QStringLiteral("Tue")},
        {QStringLiteral("wed"), QStringLiteral("Wed")}, {QStringLiteral("thu"), QStringLiteral("Thu")},
        {QStringLiteral("fri"), QStringLiteral("Fri")}, {QStringLiteral("sat"), QStringLiteral("Sat")},
        {QStringLiteral("sun"), QStringLiteral("Sun")}};
    return days;
}

QString dayLabel(const QString& id) {
    for (const auto& [key, label] : dayTable())
        if (key == id) return label;
    return id;
}

// These keys are saved as JSON arrays and get the "One per line." hint. Hours and services are
// arrays too but have row editors and do not pass through here.
bool isListKey(const QString& key) {
    return key == QLatin1String("socials") || key == QLatin1String("locations") || key == QLatin1String("team");
}

QList<Day> hoursFrom(const std::optional<JSONValue>& value) {
    const QJsonArray entries = arrayOf(value);
    QList<Day> days;
    // Walks the table rather than the entries, so the result has seven days in a fixed order
    // whatever the value holds. Entries for unknown days are ignored, and of two entries for one
    // day the first counts.
    for (const auto& [key, label] : dayTable()) {
        Day day{key, defaultOpen, defaultClose, key == QLatin1String("sun")};
        for (const QJsonValue& entry : entries) {
            const QJsonObject object = entry.toObject();
            if (!entry.isObject() || object.value(QStringLiteral("day")) != QJsonValue(key)) continue;
            day.open = timeOf(object.value(QStringLiteral("open")), defaultOpen);
            day.close = timeOf(object.value(QStringLiteral("close")), defaultClose);
            const QJsonValue closed = object.value(QStringLiteral("closed"));
            // An entry decides this alone, without the Sunday default: a Sunday entry with no
            // "closed" member is open. An entry of just "mon" and "09:00" for opening gives 09:00
            // to 17:00, open.
            day.closed = closed.isBool() && closed.toBool();
            break;
        }
        days.append(day);
    }
    return days;
}

QJsonArray hoursValue(const QList<Day>& days) {
    QJsonArray sent;
    for (const Day& day : days)
        sent.append(QJsonObject{{QStringLiteral("day"), day.id},
                                {QStringLiteral("open"), day.open.toString(timeForm)},
                                {QStringLiteral("close"), day.close.toString(timeForm)},
                                {QStringLiteral("closed"), day.closed}});
    return sent;
}

QList<Service> servicesFrom(const std::optional<JSONValue>& value) {
    QList<Service> rows;
    for (const QJsonValue& entry : arrayOf(value)) {
        const QJsonObject object = entry.toObject();
        const QJsonValue share = object.value(QStringLiteral("sharePrice"));
        // The id is made on each reading and is not part of the saved value. An entry that is no
        // object still yields a row, with empty texts. The price is shared only on a JSON true.
        rows.append(Service{QUuid::createUuid(), stringOr(object, QStringLiteral("name")), stringOr(object, QStringLiteral("price")),
                            share.isBool() && share.toBool()});
    }
    return rows;
}

QJsonArray servicesValue(const QList<Service>& services) {
    QJsonArray sent;
    for (const Service& service : services) {
        // The name is trimmed for this test only; a kept name is sent as typed, outer blanks
        // included.
        if (trimBlanks(service.name).isEmpty()) continue;
        sent.append(QJsonObject{{QStringLiteral("name"), service.name},
                                {QStringLiteral("price"), service.price.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(service.price)},
                                {QStringLiteral("sharePrice"), service.share}});
    }
    return sent;
}

QString textFrom(const BusinessField& field) {
    // An absent value becomes Undefined, which is neither string nor array, and so falls to the
    // field's words.
    const QJsonValue value = field.value ? field.value->json() : QJsonValue(QJsonValue::Undefined);
    if (value.isString()) return value.toString();
    if (!value.isArray()) return field.words.value_or(QString());
    QStringList shown;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isString()) {
            shown.append(element.toString());
        } else if (element.isObject()) {
            const QJsonObject member = element.toObject();
            QStringList parts;
            // A member with both parts shows as "Ana, Owner", one whose role is null as "Ana".
            // teamMember() splits at the first comma to get the parts back.
            for (const QString& key : {QStringLiteral("name"), QStringLiteral("role")})
                if (member.value(key).isString()) parts.append(member.value(key).toString());
            shown.append(parts.join(QStringLiteral(", ")));
        } else {
            shown.append(QString());
        }
    }
    return shown.join(QLatin1Char('\n'));
}

QStringList lines(const QString& text) {
    QStringList kept;
    // The split drops empty lines; lines of blanks survive it and are dropped after trimming. "a",
    // an empty line, a line of spaces and " b" give "a" and "b".
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = trimBlanks(piece);
        if (!trimmed.isEmpty()) kept.append(trimmed);
    }
    return kept;
}

std::optional<QJsonObject> teamMember(const QString& line) {
    qsizetype start = 0;
    while (start < line.size() && line.at(start) == QLatin1Char(',')) ++start;
    if (start == line.size()) return std::nullopt;
    // Searched from the first character that is no comma. In ",,Ana, Owner, Cook" the start is 2
    // and the comma found is at 5, so the name is "Ana" and the role "Owner, Cook". "Ana," leaves
    // nothing after the comma and gets a null role.
    const qsizetype comma = line.indexOf(QLatin1Char(','), start);
    if (comma < 0) return QJsonObject{{QStringLiteral("name"), trimBlanks(line.mid(start))}, {QStringLiteral("role"), QJsonValue::Null}};
    const QString role = line.mid(comma + 1);
    return QJsonObject{{QStringLiteral("name"), trimBlanks(line.mid(start, comma - start))},
                       {QStringLiteral("role"), role.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimBlanks(role))}};
}

QJsonValue textValue(const BusinessField& field, const QString& text) {
    // Tested before isListKey(), which also accepts "team" and would send the lines as plain
    // strings instead of name and role objects.
    if (field.key == QLatin1String("team")) {
        QJsonArray members;
        for (const QString& line : lines(text))
            if (const std::optional<QJsonObject> member = teamMember(line)) members.append(*member);
        return members;
    }
    // A field of another key that holds a list opens one line per element but is saved as one text of
    // those lines: only the list keys send lists.
    if (isListKey(field.key)) return QJsonArray::fromStringList(lines(text));
    return trimBlanksAndLineBreaks(text);
}

}
