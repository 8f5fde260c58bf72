/*
 * Turns the tool belt's records to and from JSON and builds the texts shown for a stored run. Each
 * toJson writes the keys its fromJson reads, so a key changed on one side must change on the other
 * or stored runs stop reading back. A run's data stays raw JSON until findings looks inside it,
 * and summaryLine chooses its wording by what findings returns. The ToolResultText functions
 * depend on their arguments alone and can be called in any order.
 */
#include "Quorlith/Wire/ToolRecords.h"

#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

// The braces fill the fields by position, kind and then source. Both are strings, so swapping
// them, here or in the struct, would still compile and isFree would then test the wrong one.
QLBeltCost QLBeltCost::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("kind")), r.string(QStringLiteral("source"))};
}

QJsonObject QLBeltCost::toJson() const {
    return JsonWriter().set(QStringLiteral("kind"), kind).set(QStringLiteral("source"), source).object();
}

QLBeltTool QLBeltTool::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLBeltTool t;
    t.name = r.string(QStringLiteral("name"));
    t.title = r.string(QStringLiteral("title"));
    t.description = r.string(QStringLiteral("description"));
    t.cost = r.record<QLBeltCost>(QStringLiteral("cost"));
    t.costWords = r.string(QStringLiteral("costWords"));
    return t;
}

QJsonObject QLBeltTool::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("description"), description)
        .set(QStringLiteral("cost"), cost.toJson())
        .set(QStringLiteral("costWords"), costWords)
        .object();
}

QLBeltList QLBeltList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.list<QLBeltTool>(QStringLiteral("tools"))};
}

QJsonObject QLBeltList::toJson() const { return JsonWriter().set(QStringLiteral("tools"), Json::encodeList(tools)).object(); }

QLBeltRun QLBeltRun::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLBeltRun run;
    run.ok = r.boolean(QStringLiteral("ok"));
    run.tool = r.optString(QStringLiteral("tool"));
    // Without this test the optional would always hold a value, and "no data" could not be told
    // from data that is there.
    if (r.has(QStringLiteral("data"))) run.data = JSONValue(r.value(QStringLiteral("data")));
    run.ms = r.optNumber(QStringLiteral("ms"));
    return run;
}

QJsonObject QLBeltRun::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("ok"), ok).set(QStringLiteral("tool"), tool).set(QStringLiteral("ms"), ms);
    // A run without data gets no "data" key at all.
    if (data) w.set(QStringLiteral("data"), data->json());
    return w.object();
}

ToolRunRecord ToolRunRecord::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ToolRunRecord record;
    record.id = r.string(QStringLiteral("id"));
    record.tool = r.string(QStringLiteral("tool"));
    record.subject = r.string(QStringLiteral("subject"));
    const double seconds = r.number(QStringLiteral("at"));
    // Shifts from the 2001 epoch to the Unix one before scaling to milliseconds: 1.5 becomes (1.5
    // + 978307200) * 1000 = 978307201500. Rounding matters because a decimal fraction of a second
    // is seldom exact in a double, and cutting it off could lose a millisecond, so that a record
    // read back would no longer equal the one written.
    record.at = QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + double(referenceEpoch)) * 1000.0)), Qt::UTC);
    record.ms = r.optNumber(QStringLiteral("ms"));
    // `data` is required, but JSON null is its value for an answer without data.
    if (!r.object().contains(QStringLiteral("data"))) r.fail(QStringLiteral("data"), QStringLiteral("missing"));
    record.data = JSONValue(r.value(QStringLiteral("data")));
    return record;
}

QJsonObject ToolRunRecord::toJson() const {
    // The inverse of the shift in fromJson: 978307201500 ms gives 978307201.5 - 978307200 = 1.5.
    const double seconds = double(at.toMSecsSinceEpoch()) / 1000.0 - double(referenceEpoch);
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("tool"), tool)
        .set(QStringLiteral("subject"), subject)
        .set(QStringLiteral("at"), seconds)
        .set(QStringLiteral("ms"), ms)
        .set(QStringLiteral("data"), data.json())
        .object();
}

// No value and an empty list mean different things to summaryLine: {"findings": []} gives an empty
// list, while {"score": 3} gives no value. Elements that are not strings are left out, so ["a", 3,
// "b"] counts as two.
std::optional<QStringList> ToolRunRecord::findings() const {
    const QJsonValue& value = data.json();
    if (!value.isObject() || value.toObject().isEmpty()) return std::nullopt;
    const QJsonValue list = value.toObject().value(QStringLiteral("findings"));
    if (!list.isArray()) return std::nullopt;
    QStringList found;
    for (const QJsonValue& element : list.toArray())
        if (element.isString()) found << element.toString();
    return found;
}

QString ToolRunRecord::summaryLine(const QDateTime& now) const {
    const QString when = relativeDateText(isoTimestamp(at), now);
    // This tests whether the optional holds a value, not whether the list has elements, so an
    // empty list still enters and reads "Nothing to fix".
    if (const auto found = findings()) {
        const qsizetype n = found->size();
        const QString count = n == 0   ? QStringLiteral("Nothing to fix")
                              : n == 1 ? QStringLiteral("1 thing to fix")
                                       : QString::number(n) + QStringLiteral(" things to fix");
        return count + QStringLiteral(", ") + when;
    }
    if (when.isEmpty()) return when;
    // With no count in front, the time opens the line and takes the capital: "yesterday" becomes
    // "Yesterday".
    return when.left(1).toUpper() + when.mid(1);
}

QString ToolRunRecord::metaLine() const {
    const QDateTime local = at.toLocalTime();
    QString line = subject + QStringLiteral(", ") + LocaleText::writing().toString(local.date(), LocaleText::abbreviatedDatePattern()) +
                   QStringLiteral(", ") + LocaleText::timeOfDay(local.time());
    if (!ms) return line + QLatin1Char('.');
    // QString::number ignores the user's locale, so the decimal mark here is always a point: 2345
    // ms gives "2.3".
    return line + QStringLiteral(". Took ") + QString::number(*ms / 1000.0, 'f', 1) + QStringLiteral(" s.");
}

namespace ToolResultText {

QJsonObject runArgs(const QString& tool, const QString& subject, const QString& device) {
    QJsonObject args;
    // The subject is the same text for every tool; just the key it travels under changes. The
    // device is ignored unless the tool is page_speed.
    args.insert(tool == QLatin1String("keyword_ideas") ? QStringLiteral("topic") : QStringLiteral("url"), subject);
    if (tool == QLatin1String("page_speed")) args.insert(QStringLiteral("device"), device);
    return args;
}

QString text(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: {
        // The upper bound below is strict because 2^63 itself does not fit in qint64 and
        // converting it would be undefined, while -2^63 does fit.
        const double number = value.toDouble();
        // Whole numbers within 64 bits read as integers (3.0 gives 3); 1e20 keeps its double form.
        if (std::isfinite(number) && number == std::trunc(number) && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0)
            return QString::number(qint64(number));
        // The shortest form that reads back as the same double, so 0.1 stays "0.1" without
        // trailing digits.
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QStringLiteral("Not given");
    case QJsonValue::Object:
    case QJsonValue::Array: return QStringLiteral("See the run");
    }
    // Every QJsonValue type returns above. Leaving out a default case lets the compiler warn if
    // the enum gains a type.
    return {};
}

QString label(const QString& key) {
    static const QRegularExpression joint(QStringLiteral("([a-z])([A-Z])"));
    QString words = key;
    // The split must come before toLower, which removes the capitals it looks for: "pageTitle",
    // "page Title", "page title", then "Page title". A run of capitals stays together, so
    // "pageURL" ends as "Page url".
    words.replace(joint, QStringLiteral("\\1 \\2"));
    words = words.toLower();
    if (!words.isEmpty()) words[0] = words[0].toUpper();
    return words;
}

}  // namespace ToolResultText
