#pragma once

#include "Quorlith/Platform/Failure.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <optional>

// Reading the service's JSON into typed records, in one place: every record's `fromJson` uses
// JsonReader, so the rules are the same everywhere:
// - a missing key and a JSON null are the same: missing;
// - an integer accepts 3 and 3.0 but not 3.5, and only within 64 bits;
// - a boolean is only true or false;
// - a failure names the path of the failing key ("$.agents[2].status"), for logs and tests.
// Records decode with `static T fromJson(const QJsonValue&)`, throwing DecodingError, and encode
// with `QJsonObject toJson() const`, writing required fields always and absent optionals never.

class DecodingError final : public Failure {
public:
    DecodingError(QString path, QString reason) : path_(std::move(path)), reason_(std::move(reason)) {}
    [[nodiscard]] QString text() const override { return reason_ + QStringLiteral(" at ") + path_; }
    [[nodiscard]] const QString& path() const { return path_; }
    [[nodiscard]] const QString& reason() const { return reason_; }
    // The same error seen from one level up: "$.x" inside key "k" becomes "$.k.x".
    [[nodiscard]] DecodingError inside(const QString& step) const;

private:
    QString path_;
    QString reason_;
};

namespace Json {

// The strict scalar readers, usable on any value (list elements included).
[[nodiscard]] QString toString(const QJsonValue& value);
[[nodiscard]] qint64 toInteger(const QJsonValue& value);
[[nodiscard]] double toNumber(const QJsonValue& value);
[[nodiscard]] bool toBool(const QJsonValue& value);
[[nodiscard]] QJsonObject toObject(const QJsonValue& value);
[[nodiscard]] QJsonArray toArray(const QJsonValue& value);
[[nodiscard]] bool isIntegral(const QJsonValue& value);

// Parses bytes as a JSON document; a bare scalar at the top level is accepted. Throws DecodingError.
[[nodiscard]] QJsonValue parse(const QByteArray& bytes);
// Compact bytes of a value, "/" not escaped (Qt never escapes it).
[[nodiscard]] QByteArray serialize(const QJsonValue& value);

// Calls T::fromJson(value), naming `step` in the path of any failure.
template <class T>
T decode(const QJsonValue& value, const QString& step = {}) {
    try {
        return T::fromJson(value);
    } catch (const DecodingError& error) {
        if (step.isEmpty()) throw;
        throw error.inside(step);
    }
}

// The path step of a list element, "[i]".
[[nodiscard]] QString elementStep(qsizetype index);

// Decodes every element strictly: one failing element fails the list.
template <class T>
QList<T> decodeList(const QJsonValue& value) {
    const QJsonArray array = toArray(value);
    QList<T> items;
    items.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            items.append(T::fromJson(array.at(i)));
        } catch (const DecodingError& error) {
            // The step is named only on failure, not formatted for every element of a long list.
            throw error.inside(elementStep(i));
        }
    }
    return items;
}

// Decodes the elements that can be decoded and drops the rest (logging nothing: the list is lenient
// by design).
template <class T>
QList<T> decodeElements(const QJsonArray& array) {
    QList<T> items;
    items.reserve(array.size());
    for (const QJsonValue& element : array) {
        try {
            items.append(T::fromJson(element));
        } catch (const DecodingError&) {
        }
    }
    return items;
}

template <class T>
QJsonArray encodeList(const QList<T>& items) {
    QJsonArray array;
    for (const T& item : items) array.append(item.toJson());
    return array;
}

}  // namespace Json

// Reads the members of one JSON object. Construct it from the value a `fromJson` receives; it throws
// DecodingError at once when that value is not an object.
class JsonReader {
public:
    explicit JsonReader(const QJsonValue& value);

    [[nodiscard]] const QJsonObject& object() const { return object_; }
    // Present and not null.
    [[nodiscard]] bool has(const QString& key) const;
    // The raw member (Undefined when missing).
    [[nodiscard]] QJsonValue value(const QString& key) const { return object_.value(key); }

    // Required members: missing or null fails, a wrong type fails.
    [[nodiscard]] QString string(const QString& key) const;
    [[nodiscard]] qint64 integer(const QString& key) const;
    [[nodiscard]] double number(const QString& key) const;
    [[nodiscard]] bool boolean(const QString& key) const;
    [[nodiscard]] QStringList strings(const QString& key) const;

    // Optional members: missing or null gives nothing, a wrong type fails.
    [[nodiscard]] std::optional<QString> optString(const QString& key) const;
    [[nodiscard]] std::optional<qint64> optInteger(const QString& key) const;
    [[nodiscard]] std::optional<double> optNumber(const QString& key) const;
    [[nodiscard]] std::optional<bool> optBool(const QString& key) const;
    [[nodiscard]] std::optional<QStringList> optStrings(const QString& key) const;

    // Tolerant members: missing, null or a wrong type all give nothing.
    [[nodiscard]] std::optional<QString> looseString(const QString& key) const;
    [[nodiscard]] std::optional<qint64> looseInteger(const QString& key) const;
    [[nodiscard]] std::optional<double> looseNumber(const QString& key) const;
    [[nodiscard]] std::optional<bool> looseBool(const QString& key) const;
    // The first of the keys that holds a text (a tolerant read over alternate keys, in their order).
    [[nodiscard]] std::optional<QString> firstString(std::initializer_list<QString> keys) const;
    // A whole list of texts; missing, null, not a list or any element that is not a text gives nothing.
    [[nodiscard]] std::optional<QStringList> looseStrings(const QString& key) const;

    // Objects of texts, read strictly (a member that is not a text fails).
    [[nodiscard]] QMap<QString, QString> stringMap(const QString& key) const;
    [[nodiscard]] std::optional<QMap<QString, QString>> optStringMap(const QString& key) const;

    template <class T>
    [[nodiscard]] T record(const QString& key) const {
        const QJsonValue value = required(key);
        try {
            return T::fromJson(value);
        } catch (const DecodingError& error) {
            throw error.inside(step(key));
        }
    }
    template <class T>
    [[nodiscard]] std::optional<T> optRecord(const QString& key) const {
        const std::optional<QJsonValue> value = present(key);
        if (!value) return std::nullopt;
        try {
            return T::fromJson(*value);
        } catch (const DecodingError& error) {
            throw error.inside(step(key));
        }
    }
    // A record whose failure only makes it absent.
    template <class T>
    [[nodiscard]] std::optional<T> looseRecord(const QString& key) const {
        const std::optional<QJsonValue> value = present(key);
        if (!value) return std::nullopt;
        try {
            return T::fromJson(*value);
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }
    template <class T>
    [[nodiscard]] QList<T> list(const QString& key) const {
        const QJsonValue value = required(key);
        try {
            return Json::decodeList<T>(value);
        } catch (const DecodingError& error) {
            throw error.inside(step(key));
        }
    }
    template <class T>
    [[nodiscard]] std::optional<QList<T>> optList(const QString& key) const {
        const std::optional<QJsonValue> value = present(key);
        if (!value) return std::nullopt;
        try {
            return Json::decodeList<T>(*value);
        } catch (const DecodingError& error) {
            throw error.inside(step(key));
        }
    }
    // A list read element by element, dropping what fails; missing or null gives an empty list, a
    // value that is not a list fails.
    template <class T>
    [[nodiscard]] QList<T> elements(const QString& key) const {
        const std::optional<QJsonValue> value = present(key);
        if (!value) return {};
        try {
            return Json::decodeElements<T>(Json::toArray(*value));
        } catch (const DecodingError& error) {
            throw error.inside(step(key));
        }
    }
    template <class T>
    [[nodiscard]] std::optional<QList<T>> optElements(const QString& key) const {
        if (!has(key)) return std::nullopt;
        return elements<T>(key);
    }

    // A whole list whose failure, or any element's failure, only makes it absent (as does a value
    // that is not a list).
    template <class T>
    [[nodiscard]] std::optional<QList<T>> looseList(const QString& key) const {
        const std::optional<QJsonValue> value = member(key);
        if (!value || !value->isArray()) return std::nullopt;
        try {
            return Json::decodeList<T>(*value);
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }
    // A list read element by element, dropping what fails; missing, null or a value that is not a
    // list gives nothing (never a failure).
    template <class T>
    [[nodiscard]] std::optional<QList<T>> looseElements(const QString& key) const {
        const std::optional<QJsonValue> value = member(key);
        if (!value || !value->isArray()) return std::nullopt;
        return Json::decodeElements<T>(value->toArray());
    }
    // An object whose members are each one record, read strictly.
    template <class T>
    [[nodiscard]] std::optional<QMap<QString, T>> optMap(const QString& key) const {
        const std::optional<QJsonValue> value = present(key);
        if (!value) return std::nullopt;
        const QJsonObject members = at(key, *value, Json::toObject);
        QMap<QString, T> items;
        for (auto it = members.begin(); it != members.end(); ++it) {
            try {
                items.insert(it.key(), T::fromJson(it.value()));
            } catch (const DecodingError& error) {
                throw error.inside(step(key) + step(it.key()));
            }
        }
        return items;
    }

    // A failure of this object at the given key.
    [[noreturn]] void fail(const QString& key, const QString& reason) const;

private:
    // The member named `key`, or the end. Qt's own lookup compares the UTF-8 it stored with the key at
    // every step of its search, which is most of a record's decoding when it looks up many keys that
    // are not there; so the names of a small object are read once, when the reader is made, and
    // compared as they are.
    [[nodiscard]] QJsonObject::const_iterator find(const QString& key) const;
    [[nodiscard]] QJsonValue required(const QString& key) const;
    // The member when it is there and not null (one lookup).
    [[nodiscard]] std::optional<QJsonValue> present(const QString& key) const;
    // The member when it is there, null included (one lookup).
    [[nodiscard]] std::optional<QJsonValue> member(const QString& key) const;
    [[nodiscard]] static QString step(const QString& key) { return QLatin1Char('.') + key; }
    template <class F>
    auto at(const QString& key, const QJsonValue& value, F&& read) const -> decltype(read(value)) {
        try {
            return read(value);
        } catch (const DecodingError& error) {
            throw error.inside(step(key));
        }
    }

    QJsonObject object_;
    // The member names in the object's order, each with a tag (its length and end letters) that
    // rules most names out in one comparison; only for objects of up to indexLimit members, larger
    // ones use Qt's lookup.
    static constexpr qsizetype indexLimit = 48;
    [[nodiscard]] static quint64 tag(const QString& key) {
        return key.isEmpty() ? 0 : quint64(key.size()) << 32 | quint64(key.front().unicode()) << 16 | key.back().unicode();
    }
    bool indexed_ = false;
    QVarLengthArray<QString, 24> keys_;
    QVarLengthArray<quint64, 24> tags_;
};

// Writing records: only present optionals are written.
class JsonWriter {
public:
    JsonWriter& set(const QString& key, const QJsonValue& value) {
        object_.insert(key, value);
        return *this;
    }
    template <class T>
    JsonWriter& set(const QString& key, const std::optional<T>& value) {
        if (value) object_.insert(key, toJsonValue(*value));
        return *this;
    }
    [[nodiscard]] QJsonObject object() const { return object_; }

private:
    template <class T>
    static QJsonValue toJsonValue(const T& value) {
        if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_same_v<T, double> ||
                      std::is_same_v<T, QJsonValue> || std::is_same_v<T, QJsonObject> ||
                      std::is_same_v<T, QJsonArray>)
            return QJsonValue(value);
        else if constexpr (std::is_integral_v<T>)
            return QJsonValue(static_cast<qint64>(value));
        else if constexpr (std::is_same_v<T, QStringList>)
            return QJsonArray::fromStringList(value);
        else if constexpr (requires { value.toJson(); })
            return QJsonValue(value.toJson());
        else if constexpr (std::is_same_v<T, QMap<QString, QString>>) {
            QJsonObject members;
            for (auto it = value.begin(); it != value.end(); ++it) members.insert(it.key(), it.value());
            return members;
        } else if constexpr (requires { value.begin().value().toJson(); }) {
            QJsonObject members;
            for (auto it = value.begin(); it != value.end(); ++it) members.insert(it.key(), it.value().toJson());
            return members;
        } else if constexpr (requires { value.begin()->toJson(); })
            return Json::encodeList(value);
        else
            static_assert(sizeof(T) == 0, "no JSON form for this type");
    }
    QJsonObject object_;
};

// Any JSON value, kept as it came and written back unchanged. Numbers compare numerically; objects
// compare by members whatever their order.
class JSONValue {
public:
    enum class Kind { string, number, boolean, object, array, null };
    JSONValue() = default;
    explicit JSONValue(QJsonValue value);

    static JSONValue fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonValue toJson() const { return value_; }
    [[nodiscard]] const QJsonValue& json() const { return value_; }
    [[nodiscard]] Kind kind() const;
    [[nodiscard]] bool isNull() const { return kind() == Kind::null; }
    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    QJsonValue value_ = QJsonValue::Null;
};

// One value that may fail to decode: the failure leaves it absent and never fails the enclosing read.
template <class T>
struct Lenient {
    std::optional<T> value;
    static Lenient fromJson(const QJsonValue& json) {
        try {
            return Lenient{T::fromJson(json)};
        } catch (const DecodingError&) {
            return Lenient{};
        }
    }
};

// The values of the slots that decoded, in order.
template <class T>
[[nodiscard]] QList<T> compacted(const QList<Lenient<T>>& entries) {
    QList<T> items;
    items.reserve(entries.size());
    for (const Lenient<T>& entry : entries)
        if (entry.value) items.append(*entry.value);
    return items;
}

// A list whose entries that fail are dropped. An object in place of the list is searched for its first
// member that holds a list; a text, number, boolean or null fails.
template <class T>
struct LenientList {
    QList<T> items;
    static LenientList fromJson(const QJsonValue& json) {
        if (json.isArray()) return LenientList{Json::decodeElements<T>(json.toArray())};
        if (!json.isObject()) throw DecodingError(QStringLiteral("$"), QStringLiteral("expected a list"));
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.value().isArray()) return LenientList{Json::decodeElements<T>(it.value().toArray())};
        return LenientList{};
    }
};

// A moment the application sends: ISO 8601 in UTC with milliseconds ("2026-01-02T03:04:05.500Z").
// Body records hold moments as this type, never as a raw date, so the wire form cannot go wrong.
class IsoTimestamp {
public:
    IsoTimestamp() = default;
    explicit IsoTimestamp(const QDateTime& moment) : moment_(moment.toUTC()) {}
    [[nodiscard]] static IsoTimestamp now() { return IsoTimestamp(QDateTime::currentDateTimeUtc()); }
    [[nodiscard]] QString text() const;
    [[nodiscard]] const QDateTime& moment() const { return moment_; }
    [[nodiscard]] QJsonValue toJson() const { return text(); }
    static IsoTimestamp fromJson(const QJsonValue& value);
    friend bool operator==(const IsoTimestamp&, const IsoTimestamp&) = default;

private:
    QDateTime moment_;
};

// The text form of isoTimestamp for a moment.
[[nodiscard]] QString isoTimestamp(const QDateTime& moment);
