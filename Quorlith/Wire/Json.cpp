#include "Quorlith/Wire/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>
#include <cmath>

DecodingError DecodingError::inside(const QString& step) const {
    // path_ always starts with "$"; the step goes right after it.
    return DecodingError(QStringLiteral("$") + step + path_.mid(1), reason_);
}

namespace {

[[noreturn]] void wrongType(const char* expected) {
    throw DecodingError(QStringLiteral("$"), QStringLiteral("expected ") + QLatin1String(expected));
}

}

namespace Json {

QString toString(const QJsonValue& value) {
    if (!value.isString()) wrongType("a text");
    return value.toString();
}

QString elementStep(qsizetype index) {
    return QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

bool isIntegral(const QJsonValue& value) {
    if (!value.isDouble()) return false;
    const double n = value.toDouble();
    // 2^63 is the first double beyond qint64; the lower bound -2^63 itself is representable.
    return std::isfinite(n) && std::floor(n) == n && n >= -9223372036854775808.0 && n < 9223372036854775808.0;
}

qint64 toInteger(const QJsonValue& value) {
    if (!isIntegral(value)) wrongType("an integer");
    // Qt keeps integers it parsed exactly; prefer that over the double for large values.
    return value.toInteger(static_cast<qint64>(value.toDouble()));
}

double toNumber(const QJsonValue& value) {
    if (!value.isDouble()) wrongType("a number");
    return value.toDouble();
}

bool toBool(const QJsonValue& value) {
    if (!value.isBool()) wrongType("a boolean");
    return value.toBool();
}

QJsonObject toObject(const QJsonValue& value) {
    if (!value.isObject()) wrongType("an object");
    return value.toObject();
}

QJsonArray toArray(const QJsonValue& value) {
    if (!value.isArray()) wrongType("a list");
    return value.toArray();
}

QJsonValue parse(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isObject()) return document.object();
        if (document.isArray()) return document.array();
    }
    // A bare scalar ("3", "\"x\"", "null") is valid JSON too; Qt's document parser wants a container.
    const QByteArray trimmed = bytes.trimmed();
    if (!trimmed.isEmpty() && !trimmed.startsWith('{') && !trimmed.startsWith('[')) {
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + trimmed + ']', &error);
        if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1) return wrapped.array().at(0);
    }
    throw DecodingError(QStringLiteral("$"), QStringLiteral("not JSON"));
}

QByteArray serialize(const QJsonValue& value) {
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

}  // namespace Json

JsonReader::JsonReader(const QJsonValue& value) {
    if (!value.isObject()) wrongType("an object");
    object_ = value.toObject();
    const qsizetype size = object_.size();
    if (size <= indexLimit) {
        indexed_ = true;
        keys_.reserve(size);
        tags_.reserve(size);
        for (auto it = object_.constBegin(); it != object_.constEnd(); ++it) {
            keys_.append(it.key());
            tags_.append(tag(keys_.back()));
        }
    }
}

QJsonObject::const_iterator JsonReader::find(const QString& key) const {
    if (!indexed_) return object_.constFind(key);
    const quint64 wanted = tag(key);
    for (qsizetype i = 0; i < tags_.size(); ++i)
        if (tags_[i] == wanted && keys_[i] == key) return object_.constBegin() + i;
    return object_.constEnd();
}

bool JsonReader::has(const QString& key) const {
    const auto it = find(key);
    return it != object_.constEnd() && !it.value().isNull() && !it.value().isUndefined();
}

void JsonReader::fail(const QString& key, const QString& reason) const {
    throw DecodingError(QStringLiteral("$") + step(key), reason);
}

std::optional<QJsonValue> JsonReader::present(const QString& key) const {
    const auto it = find(key);
    if (it == object_.constEnd() || it->isNull() || it->isUndefined()) return std::nullopt;
    return QJsonValue(*it);
}

QJsonValue JsonReader::required(const QString& key) const {
    std::optional<QJsonValue> value = present(key);
    if (!value) fail(key, QStringLiteral("missing"));
    return std::move(*value);
}

QString JsonReader::string(const QString& key) const {
    return at(key, required(key), Json::toString);
}
qint64 JsonReader::integer(const QString& key) const {
    return at(key, required(key), Json::toInteger);
}
double JsonReader::number(const QString& key) const {
    return at(key, required(key), Json::toNumber);
}
bool JsonReader::boolean(const QString& key) const {
    return at(key, required(key), Json::toBool);
}
QStringList JsonReader::strings(const QString& key) const {
    return at(key, required(key), [](const QJsonValue& value) {
        const QJsonArray array = Json::toArray(value);
        QStringList items;
        items.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            try {
                items.append(Json::toString(array.at(i)));
            } catch (const DecodingError& error) {
                throw error.inside(Json::elementStep(i));
            }
        }
        return items;
    });
}

// The optional readers look the key up once: present() both tests and fetches.
std::optional<QString> JsonReader::optString(const QString& key) const {
    const std::optional<QJsonValue> value = present(key);
    if (!value) return std::nullopt;
    return at(key, *value, Json::toString);
}
std::optional<qint64> JsonReader::optInteger(const QString& key) const {
    const std::optional<QJsonValue> value = present(key);
    if (!value) return std::nullopt;
    return at(key, *value, Json::toInteger);
}
std::optional<double> JsonReader::optNumber(const QString& key) const {
    const std::optional<QJsonValue> value = present(key);
    if (!value) return std::nullopt;
    return at(key, *value, Json::toNumber);
}
std::optional<bool> JsonReader::optBool(const QString& key) const {
    const std::optional<QJsonValue> value = present(key);
    if (!value) return std::nullopt;
    return at(key, *value, Json::toBool);
}
std::optional<QStringList> JsonReader::optStrings(const QString& key) const {
    return has(key) ? std::optional<QStringList>(strings(key)) : std::nullopt;
}

// The tolerant readers test the member in place, so a missing or mistyped key costs one lookup and
// no copy.
std::optional<QString> JsonReader::looseString(const QString& key) const {
    const auto it = find(key);
    return it != object_.constEnd() && it->isString() ? std::optional<QString>(it->toString()) : std::nullopt;
}
std::optional<qint64> JsonReader::looseInteger(const QString& key) const {
    const auto it = find(key);
    if (it == object_.constEnd() || !it->isDouble()) return std::nullopt;
    const QJsonValue v = *it;
    return Json::isIntegral(v) ? std::optional<qint64>(Json::toInteger(v)) : std::nullopt;
}
std::optional<double> JsonReader::looseNumber(const QString& key) const {
    const auto it = find(key);
    return it != object_.constEnd() && it->isDouble() ? std::optional<double>(it->toDouble()) : std::nullopt;
}
std::optional<bool> JsonReader::looseBool(const QString& key) const {
    const auto it = find(key);
    return it != object_.constEnd() && it->isBool() ? std::optional<bool>(it->toBool()) : std::nullopt;
}
std::optional<QString> JsonReader::firstString(std::initializer_list<QString> keys) const {
    for (const QString& key : keys)
        if (auto found = looseString(key)) return found;
    return std::nullopt;
}

std::optional<QStringList> JsonReader::looseStrings(const QString& key) const {
    const auto it = find(key);
    if (it == object_.constEnd() || !it->isArray()) return std::nullopt;
    const QJsonArray array = it->toArray();
    QStringList items;
    items.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isString()) return std::nullopt;
        items.append(element.toString());
    }
    return items;
}

QMap<QString, QString> JsonReader::stringMap(const QString& key) const {
    const QJsonObject members = at(key, required(key), Json::toObject);
    QMap<QString, QString> items;
    for (auto it = members.begin(); it != members.end(); ++it)
        items.insert(it.key(), at(key, it.value(), [&](const QJsonValue& member) {
            try {
                return Json::toString(member);
            } catch (const DecodingError& error) {
                throw error.inside(step(it.key()));
            }
        }));
    return items;
}

std::optional<QMap<QString, QString>> JsonReader::optStringMap(const QString& key) const {
    if (!has(key)) return std::nullopt;
    return stringMap(key);
}

std::optional<QJsonValue> JsonReader::member(const QString& key) const {
    const auto it = find(key);
    if (it == object_.constEnd()) return std::nullopt;
    return QJsonValue(*it);
}

JSONValue::JSONValue(QJsonValue value) : value_(value.isUndefined() ? QJsonValue(QJsonValue::Null) : std::move(value)) {}

JSONValue JSONValue::fromJson(const QJsonValue& value) { return JSONValue(value); }

JSONValue::Kind JSONValue::kind() const {
    switch (value_.type()) {
    case QJsonValue::String: return Kind::string;
    case QJsonValue::Double: return Kind::number;
    case QJsonValue::Bool: return Kind::boolean;
    case QJsonValue::Object: return Kind::object;
    case QJsonValue::Array: return Kind::array;
    default: return Kind::null;
    }
}

namespace {

bool sameJson(const QJsonValue& a, const QJsonValue& b) {
    if (a.type() != b.type()) return a.isUndefined() ? b.isNull() : (a.isNull() && b.isUndefined());
    switch (a.type()) {
    case QJsonValue::Double: return a.toDouble() == b.toDouble();  // NaN equals nothing
    case QJsonValue::String: return a.toString() == b.toString();
    case QJsonValue::Bool: return a.toBool() == b.toBool();
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameJson(x.at(i), y.at(i))) return false;
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject x = a.toObject(), y = b.toObject();
        if (x.size() != y.size()) return false;
        for (auto it = x.begin(); it != x.end(); ++it) {
            const auto other = y.constFind(it.key());
            if (other == y.constEnd() || !sameJson(it.value(), other.value())) return false;
        }
        return true;
    }
    default: return true;
    }
}

}

bool operator==(const JSONValue& a, const JSONValue& b) { return sameJson(a.value_, b.value_); }

QString isoTimestamp(const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString IsoTimestamp::text() const { return isoTimestamp(moment_); }

IsoTimestamp IsoTimestamp::fromJson(const QJsonValue& value) {
    QDateTime moment = QDateTime::fromString(Json::toString(value), Qt::ISODateWithMs);
    if (!moment.isValid()) throw DecodingError(QStringLiteral("$"), QStringLiteral("expected an ISO 8601 time"));
    return IsoTimestamp(moment);
}
