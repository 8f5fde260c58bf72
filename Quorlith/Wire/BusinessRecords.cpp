#include "Quorlith/Wire/BusinessRecords.h"

BusinessCard BusinessCard::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name")), r.optString(QStringLiteral("line")),
            r.optString(QStringLiteral("color")), r.optString(QStringLiteral("initials"))};
}

BusinessesView BusinessesView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("current")), r.list<BusinessCard>(QStringLiteral("businesses"))};
}
