#pragma once

#include "Quorlith/Wire/BusinessProfileRecords.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTime>
#include <QUuid>

// What the field page reads from a field's value into its editors and builds back from them when the
// owner saves: opening hours (a row per day), services with prices, one item per line for the list
// fields, and one text for everything else. Pure, so every shape is tested without a window.
namespace BusinessFieldValues {

struct Day {
    QString id;  // "mon" ... "sun"
    QTime open;
    QTime close;
    bool closed = false;
    friend bool operator==(const Day&, const Day&) = default;
};

struct Service {
    QUuid id = QUuid::createUuid();
    QString name;
    QString price;
    bool share = false;
};

// The week, Monday first: (key, label).
[[nodiscard]] const QList<std::pair<QString, QString>>& dayTable();
[[nodiscard]] QString dayLabel(const QString& id);
// The keys whose text editor takes one item per line.
[[nodiscard]] bool isListKey(const QString& key);

// Seven days from an "hours" value: a day without an entry is open 08:00-17:00, except Sunday, which is
// closed; a time that is no "HH:mm" text takes that default.
[[nodiscard]] QList<Day> hoursFrom(const std::optional<JSONValue>& value);
[[nodiscard]] QJsonArray hoursValue(const QList<Day>& days);
[[nodiscard]] QList<Service> servicesFrom(const std::optional<JSONValue>& value);
// The rows whose name is not blank; an empty price is sent as null, any other as typed.
[[nodiscard]] QJsonArray servicesValue(const QList<Service>& services);

// The text editor's content for a field: a text as it is, a list one line per element (a member as
// "name, role"), anything else the field's words.
[[nodiscard]] QString textFrom(const BusinessField& field);
// The non-blank lines of a text, each trimmed of blanks (never of line breaks inside it).
[[nodiscard]] QStringList lines(const QString& text);
// A team line: the text before its first comma (leading commas skipped) is the name, everything after
// it the role (null when nothing follows it). A line of commas alone is no member.
[[nodiscard]] std::optional<QJsonObject> teamMember(const QString& line);
// The value a text editor saves: members for "team", lines for "socials" and "locations" and for any
// field whose value already is a list (so the service gets back the shape it sent), else the text
// trimmed of white space and line breaks.
[[nodiscard]] QJsonValue textValue(const BusinessField& field, const QString& text);

}
