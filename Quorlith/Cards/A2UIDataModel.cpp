/*
 * Keeps a card's values as one JSON tree and reads or writes them by slash-separated paths.
 * Bindings inside component properties are replaced by resolve, on which text and the checks in
 * passes are built. Reads leave the tree alone; set is the one method here that changes it, and
 * fillingDateDefaults calls it on a copy. A path that can't be followed gives no value when read,
 * while a write creates the missing objects along the way.
 */
#include "Quorlith/Cards/A2UIDataModel.h"

#include "Quorlith/Cards/A2UIDateMode.h"
#include "Quorlith/Wire/A2UISurface.h"
#include "Quorlith/Wire/ServerText.h"

#include <QJsonArray>
#include <QLocale>
#include <cmath>
#include <limits>

std::optional<QStringList> A2UIDataModel::pathSegments(const QString& path) {
    // The empty path names the whole model: value returns the root and set replaces it.
    if (path.isEmpty()) return QStringList();
    // Each slash opens one segment, so counting slashes limits the segments before anything is
    // split.
    if (!path.startsWith(QLatin1Char('/')) || path.size() > maxPathLength || path.count(QLatin1Char('/')) > maxPathSegments)
        return std::nullopt;
    QStringList segments = path.mid(1).split(QLatin1Char('/'));
    // "~1" has to be decoded before "~0". For a key written "~01" this order gives "~1"; the other
    // order would turn it into a slash.
    for (QString& segment : segments)
        segment = segment.replace(QLatin1String("~1"), QLatin1String("/")).replace(QLatin1String("~0"), QLatin1String("~"));
    return segments;
}

bool A2UIDataModel::isCanonicalIndex(const QString& segment) {
    // One spelling for each index: "0" and "10" pass, while "01", "+1" and the empty segment do
    // not, though toLongLong would accept the first two of those.
    if (segment.isEmpty() || (segment.size() > 1 && segment.front() == QLatin1Char('0'))) return false;
    for (QChar c : segment)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

std::optional<QJsonValue> A2UIDataModel::value(const QString& path) const {
    const std::optional<QStringList> segments = pathSegments(path);
    if (!segments) return std::nullopt;
    QJsonValue here = root_;
    for (const QString& segment : *segments) {
        if (here.isObject()) {
            const QJsonObject object = here.toObject();
            if (!object.contains(segment)) return std::nullopt;
            here = object.value(segment);
        } else if (here.isArray()) {
            const QJsonArray array = here.toArray();
            bool ok = false;
            const qsizetype index = segment.toLongLong(&ok);
            // ok is still needed for digits too long for 64 bits.
            if (!isCanonicalIndex(segment) || !ok || index >= array.size()) return std::nullopt;
            here = array.at(index);
        } else {
            return std::nullopt;
        }
    }
    return here;
}

// JSON values are copies, so changing a nested one means rebuilding every container above it. With
// {"a":[1]}, writing 5 at "/a/1" first notes the root and the array, then builds [1,5], then
// {"a":[1,5]}, and only then replaces the root.
void A2UIDataModel::set(const QJsonValue& value, const QString& path) {
    const std::optional<QStringList> segments = pathSegments(path);
    if (!segments) return;
    const qsizetype count = segments->size();
    // Down the path: the place each segment names a member of (nothing where the path leaves the model).
    QList<std::optional<QJsonValue>> places;
    places.reserve(count);
    std::optional<QJsonValue> place = root_;
    for (const QString& segment : *segments) {
        places.append(place);
        std::optional<QJsonValue> next;
        if (place && place->isObject()) {
            const QJsonObject object = place->toObject();
            if (object.contains(segment)) next = object.value(segment);
        } else if (place && place->isArray() && isCanonicalIndex(segment)) {
            const QJsonArray array = place->toArray();
            bool ok = false;
            const qsizetype index = segment.toLongLong(&ok);
            // Nothing has been written yet, so the model stays as it was. An index equal to the
            // size is allowed and appends.
            if (!ok || index > array.size()) return;  // past the end of an array: the write is dropped
            if (index < array.size()) next = array.at(index);
        }
        place = std::move(next);
    }
    // Back up: each place takes the value built below it. Nothing, a scalar, or an array named by a
    // word becomes a fresh object holding the segment; a missing index one past the end is appended.
    QJsonValue built = value;
    for (qsizetype i = count - 1; i >= 0; --i) {
        const std::optional<QJsonValue>& here = places.at(i);
        const QString& segment = segments->at(i);
        if (here && here->isObject()) {
            QJsonObject object = here->toObject();
            object.insert(segment, built);
            built = std::move(object);
        } else if (here && here->isArray() && isCanonicalIndex(segment)) {
            QJsonArray array = here->toArray();
            // Needs no check: the way down has already returned for an index that doesn't fit or
            // lies past the end.
            const qsizetype index = segment.toLongLong();
            if (index == array.size()) array.append(built);
            else array[index] = built;
            built = std::move(array);
        } else {
            built = QJsonObject{{segment, built}};
        }
    }
    root_ = std::move(built);
}

// Works through arrays and objects recursively. An object whose only key is "@path" becomes the
// model's value at that path, or null if there is none; the value found is not resolved again.
QJsonValue A2UIDataModel::resolve(const QJsonValue& value) const {
    if (value.isArray()) {
        QJsonArray resolved;
        for (const QJsonValue& element : value.toArray()) resolved.append(resolve(element));
        return resolved;
    }
    if (!value.isObject()) return value;
    const QJsonObject object = value.toObject();
    if (object.size() == 1 && object.contains(QStringLiteral("@path"))) {
        const QJsonValue path = object.value(QStringLiteral("@path"));
        if (!path.isString()) return QJsonValue::Null;
        return this->value(path.toString()).value_or(QJsonValue::Null);
    }
    QJsonObject resolved;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        // A doubled sign escapes a key that really starts with one: "@@id" comes out as "@id". Any
        // other key starting with "@" turns the whole object into null.
        if (key.startsWith(QLatin1String("@@")))
            resolved.insert(key.mid(1), resolve(it.value()));
        else if (key.startsWith(QLatin1Char('@')))
            return QJsonValue::Null;
        else
            resolved.insert(key, resolve(it.value()));
    }
    return resolved;
}

QJsonObject A2UIDataModel::resolveObject(const QJsonObject& object) const {
    QJsonObject resolved;
    // Top-level keys are kept as they are, so an "@path" key here is not taken as a binding; only
    // the values are resolved.
    for (auto it = object.begin(); it != object.end(); ++it) resolved.insert(it.key(), resolve(it.value()));
    return resolved;
}

std::optional<QString> A2UIDataModel::text(const QJsonValue& value) const {
    const QJsonValue shown = resolve(value);
    if (shown.isString()) return shown.toString();
    if (!shown.isDouble()) return std::nullopt;
    const double number = shown.toDouble();
    // Whole numbers print without an exponent or decimals: 3.0 gives "3", 2.5 stays "2.5". The
    // range test also keeps the cast defined. Booleans, null, arrays and objects have no text.
    if (!std::isfinite(number)) return std::nullopt;
    // 2^63 itself does not fit; every whole double below it does.
    if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

A2UIDataModel A2UIDataModel::fillingDateDefaults(const A2UISurface& surface, const QDateTime& now,
                                                 const QTimeZone& zone) const {
    A2UIDataModel model = *this;
    for (const A2UIComponent& input : surface.components) {
        if (input.kind != A2UIKind::dateTimeInput) continue;
        const std::optional<QString> path = input.valuePath();
        if (!path) continue;
        const std::optional<QJsonValue> stored = model.value(*path);
        // Only a non-empty string counts as filled in. The working copy is read, so a second input
        // bound to the same path finds the default just written.
        if (stored && stored->isString() && !stored->toString().isEmpty()) continue;
        const A2UIDateMode mode = A2UIDates::modeOf(input);
        QDateTime moment = A2UIDates::nextFullHour(now, zone);
        // A time alone is bounded on the day the default falls on.
        const QDate day = moment.toTimeZone(zone).date();
        const QJsonValue min = input.props.value(QStringLiteral("min"));
        const QJsonValue max = input.props.value(QStringLiteral("max"));
        // The minimum is applied before the maximum, so the maximum wins if they cross. A default
        // of 10:00 with a minimum of 14:00 becomes 14:00; a bound that can't be read is ignored.
        if (min.isString())
            if (const auto low = A2UIDates::read(min.toString(), mode, day, zone); low && moment < *low) moment = *low;
        if (max.isString())
            if (const auto high = A2UIDates::read(max.toString(), mode, day, zone); high && moment > *high) moment = *high;
        model.set(A2UIDates::format(moment, mode, zone), *path);
    }
    return model;
}

bool A2UIDataModel::passes(const A2UICheck& check) const {
    const QJsonValue value =
        check.args.contains(QStringLiteral("value")) ? resolve(check.args.value(QStringLiteral("value"))) : QJsonValue::Null;
    if (check.call == QLatin1String("required")) {
        if (value.isString()) return !value.toString().trimmed().isEmpty();
        if (value.isArray()) return !value.toArray().isEmpty();
        // Zero, false and an empty object count as given; only null and a missing value do not.
        return !value.isNull() && !value.isUndefined();
    }
    if (check.call == QLatin1String("length")) {
        double length = 0;
        if (value.isString())
            length = double(graphemeCount(value.toString()));
        else if (value.isArray())
            length = double(value.toArray().size());
        else
            return false;
        const QJsonValue min = resolve(check.args.value(QStringLiteral("min")));
        const QJsonValue max = resolve(check.args.value(QStringLiteral("max")));
        // Both limits are inclusive, and one that doesn't resolve to a number sets no limit.
        if (min.isDouble() && min.toDouble() > length) return false;
        if (max.isDouble() && max.toDouble() < length) return false;
        return true;
    }
    // An unknown check fails, which keeps a button that carries it disabled.
    return false;
}
