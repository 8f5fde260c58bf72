/*
 * Turns a chat's engine pick into JSON and back under the same four keys, and formats the moment
 * of the pick.
 */
#include "Quorlith/Wire/EngineSelection.h"

EngineSelection EngineSelection::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    EngineSelection selection;
    selection.engineId = reader.string(QStringLiteral("engineId"));
    selection.model = reader.optString(QStringLiteral("model"));
    selection.byHand = reader.looseBool(QStringLiteral("byHand")).value_or(false);
    selection.at = reader.looseString(QStringLiteral("at"));
    return selection;
}

QJsonObject EngineSelection::toJson() const {
    // An absent model or time leaves its key out; no null is written for it.
    QJsonObject object{{QStringLiteral("engineId"), engineId}, {QStringLiteral("byHand"), byHand}};
    if (model) object.insert(QStringLiteral("model"), *model);
    if (at) object.insert(QStringLiteral("at"), *at);
    return object;
}

QString EngineSelection::timeText(const QDateTime& moment) {
    // toUTC() comes first: a local time would be written without the closing "Z".
    return moment.toUTC().toString(Qt::ISODateWithMs);
}
