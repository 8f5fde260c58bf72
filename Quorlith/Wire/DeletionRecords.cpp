/*
 * Reads the state of a workspace deletion and the answer to a request for one, writes that
 * request, and holds two helpers for text: the due day and the check of the typed name. Timestamps
 * stay text in the records until dueDayText parses one.
 */
#include "Quorlith/Wire/DeletionRecords.h"

#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

DeletionScheduled DeletionScheduled::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("requestedAt")), r.optString(QStringLiteral("dueAt")),
            r.optString(QStringLiteral("requestedBy"))};
}

DeletionState DeletionState::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    DeletionState s;
    s.name = r.string(QStringLiteral("name"));
    s.deletable = r.boolean(QStringLiteral("deletable"));
    s.waitDays = r.optInteger(QStringLiteral("waitDays"));
    s.scheduled = r.optRecord<DeletionScheduled>(QStringLiteral("scheduled"));
    return s;
}

QJsonObject DeletionAsk::toJson() const {
    // The member is exportState because export is a reserved word in C++.
    return JsonWriter().set(QStringLiteral("confirm"), confirm).set(QStringLiteral("export"), exportState).object();
}

DeletionAnswer DeletionAnswer::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optBool(QStringLiteral("ok")), r.optRecord<DeletionScheduled>(QStringLiteral("scheduled"))};
}

std::optional<QString> dueDayText(const std::optional<QString>& dueAt, const QLocale& locale, const QTimeZone& zone) {
    const std::optional<QDateTime> moment = parseISODate(dueAt);
    if (!moment) return std::nullopt;
    // The zone decides the day: 2026-07-01T02:00:00Z is July 1 in UTC but June 30 in New York.
    return LocaleText::skeleton(*moment, QStringLiteral("yMMMMd"), locale, zone);
}

bool deletionNameMatches(const QString& workspace, const QString& typed) {
    if (workspace.isEmpty()) return false;
    const auto folded = [](const QString& text) {
        // Lower-casing can take a text out of its composed form, so it is composed again after.
        return trimInlineSpace(text).normalized(QString::NormalizationForm_C).toLower().normalized(QString::NormalizationForm_C);
    };
    // Both sides take the same folding, so "CAFÉ " typed with a separate combining accent matches
    // "Café".
    return folded(typed) == folded(workspace);
}
