#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

struct A2UICheck;
struct A2UISurface;

// A card's JSON data model, read and written by JSON Pointer paths. A value type: views write a
// changed copy back to the card that owns it.
class A2UIDataModel {
public:
    A2UIDataModel() = default;
    explicit A2UIDataModel(QJsonValue root) : root_(std::move(root)) {}

    [[nodiscard]] const QJsonValue& root() const { return root_; }

    // A path comes from a bot's card: longer ones name nothing, so reading finds nothing and writing
    // is dropped, as for any path that does not read.
    static constexpr qsizetype maxPathLength = 1024;  // characters
    static constexpr qsizetype maxPathSegments = 32;

    // The segments of a path ("" is the whole model; "~1" reads "/", then "~0" reads "~"); nothing
    // for a path that does not start with "/" or is past the bounds above.
    [[nodiscard]] static std::optional<QStringList> pathSegments(const QString& path);
    // Whether a segment is the decimal text of an index (no sign, no leading zero).
    [[nodiscard]] static bool isCanonicalIndex(const QString& segment);

    [[nodiscard]] std::optional<QJsonValue> value(const QString& path) const;
    // Missing containers are made as objects; an index past the end of an array drops the write. Both
    // walk the path in a loop, never recursing on its length.
    void set(const QJsonValue& value, const QString& path);

    // Every {"@path": ...} binding replaced by its value (null when it finds nothing); "@@key" stands
    // for the plain key "@key"; any other "@" key turns its object into null.
    [[nodiscard]] QJsonValue resolve(const QJsonValue& value) const;
    [[nodiscard]] QJsonObject resolveObject(const QJsonObject& object) const;
    // What a text shows for a value: a string as it is, a number in its shortest form (whole numbers
    // without a decimal point); nothing for booleans, objects, arrays and null.
    [[nodiscard]] std::optional<QString> text(const QJsonValue& value) const;

    // The model with a default (the next full hour, kept within "min" and "max") written into every
    // bound date and time value that is still empty.
    [[nodiscard]] A2UIDataModel fillingDateDefaults(const A2UISurface& surface, const QDateTime& now,
                                                    const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    // Whether a component's rule holds against this model (unknown calls never hold).
    [[nodiscard]] bool passes(const A2UICheck& check) const;

    friend bool operator==(const A2UIDataModel&, const A2UIDataModel&) = default;

private:
    QJsonValue root_ = QJsonObject();
};
