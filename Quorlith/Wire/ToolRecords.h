#pragma once

#include "Quorlith/Wire/Json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The tool belt: the tools the service lends to the bots, a run's answer, and the runs kept on this
// computer. The wire records are read strictly; a run's `data` is any JSON.

struct QLBeltCost {
    QString kind;  // "free" (exactly) marks a free tool
    QString source;

    static QLBeltCost fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLBeltCost&, const QLBeltCost&) = default;
};

struct QLBeltTool {
    QString name;  // the run path's last segment and the key of the stored runs
    QString title;
    QString description;
    QLBeltCost cost;
    QString costWords;

    [[nodiscard]] bool isFree() const { return cost.kind == QLatin1String("free"); }

    static QLBeltTool fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLBeltTool&, const QLBeltTool&) = default;
};

struct QLBeltList {
    QList<QLBeltTool> tools;

    static QLBeltList fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

struct QLBeltRun {
    bool ok = false;
    std::optional<QString> tool;
    std::optional<JSONValue> data;
    std::optional<double> ms;

    static QLBeltRun fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

// One run kept on this computer. `at` is written as seconds since 00:00 UTC on 1 January 2001, the
// form the stored lists have always had.
struct ToolRunRecord {
    QString id;  // a UUID in its standard form
    QString tool;
    QString subject;
    QDateTime at;
    std::optional<double> ms;
    JSONValue data;  // JSON null when the answer had none

    static constexpr qint64 referenceEpoch = 978307200;  // 2001-01-01T00:00:00Z in Unix seconds

    static ToolRunRecord fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ToolRunRecord& a, const ToolRunRecord& b) {
        return a.id == b.id && a.tool == b.tool && a.subject == b.subject && a.at == b.at && a.ms == b.ms && a.data == b.data;
    }

    // The findings of an audit-style answer: the string elements of `data.findings` when `data` is a
    // non-empty object holding an array there; none otherwise. Empty means nothing to fix.
    [[nodiscard]] std::optional<QStringList> findings() const;
    // "3 things to fix, 2 hours ago", "Nothing to fix, yesterday", or "Yesterday" for other answers.
    [[nodiscard]] QString summaryLine(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    // "example.com, Dec 3, 2026, 3:04 PM. Took 2.3 s." (the date in the user's locale).
    [[nodiscard]] QString metaLine() const;
};

// Building the run body and laying out any JSON answer.
namespace ToolResultText {

// The run body's arguments: "topic" for keyword_ideas, "url" for every other tool; page_speed adds
// "device".
[[nodiscard]] QJsonObject runArgs(const QString& tool, const QString& subject, const QString& device);
// The text standing for one value: strings as they are, whole numbers within 64 bits as integers,
// other numbers in their shortest form, "Yes"/"No", "Not given" for null, "See the run" for
// objects and arrays.
[[nodiscard]] QString text(const QJsonValue& value);
// "pageTitle" -> "Page title", "URL" -> "Url".
[[nodiscard]] QString label(const QString& key);

}  // namespace ToolResultText
