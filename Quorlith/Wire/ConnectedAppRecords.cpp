/*
 * Builds the records for connected outside AI apps from JSON, each through a fromJson that reads
 * its keys with a JsonReader. ConnectedAIApps::fromJson sits at the top and reads the app list
 * element by element, keeping a slot even for an app that fails. shownApps later drops the empty
 * slots, so a caller can list the apps without checking each one.
 */
#include "Quorlith/Wire/ConnectedAppRecords.h"

ConnectedAIInfo ConnectedAIInfo::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("serverUrl"))};
}

ConnectedAIScope ConnectedAIScope::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The braces fill fields by position, so this order must match the declaration.
    return {r.string(QStringLiteral("id")), r.optString(QStringLiteral("words"))};
}

ConnectedAIMode ConnectedAIMode::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.optString(QStringLiteral("words"))};
}

ConnectedAIApp ConnectedAIApp::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ConnectedAIApp a;
    a.id = r.string(QStringLiteral("id"));
    a.app = r.string(QStringLiteral("app"));
    a.appSite = r.optString(QStringLiteral("appSite"));
    a.person = r.optString(QStringLiteral("person"));
    // A scope that fails takes the whole app with it, which then ends as an empty slot in
    // ConnectedAIApps.
    a.scopes = r.optList<ConnectedAIScope>(QStringLiteral("scopes"));
    a.mode = r.optString(QStringLiteral("mode"));
    a.modeWords = r.optString(QStringLiteral("modeWords"));
    a.connectedAt = r.optString(QStringLiteral("connectedAt"));
    a.lastUsedAt = r.optString(QStringLiteral("lastUsedAt"));
    a.canChangeMode = r.optBool(QStringLiteral("canChangeMode"));
    a.canRevoke = r.optBool(QStringLiteral("canRevoke"));
    return a;
}

QList<ConnectedAIApp> ConnectedAIApps::shownApps() const {
    QList<ConnectedAIApp> shown;
    // An absent list and one whose apps all failed both come out empty here; only the apps field
    // tells them apart.
    if (!apps) return shown;
    // Slots A, empty, C give A, C, so positions in the result may differ from those in apps.
    for (const std::optional<ConnectedAIApp>& app : *apps)
        if (app) shown.append(*app);
    return shown;
}

ConnectedAIApps ConnectedAIApps::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ConnectedAIApps answer;
    // Without the key, apps stays unset, which does not compare equal to an empty list.
    if (r.has(QStringLiteral("apps"))) {
        const QJsonArray array = Json::toArray(r.value(QStringLiteral("apps")));
        QList<std::optional<ConnectedAIApp>> slots;
        slots.reserve(array.size());
        // Lenient turns a failed element into an empty optional, so there is one slot per element,
        // in order.
        for (const QJsonValue& element : array) slots.append(Lenient<ConnectedAIApp>::fromJson(element).value);
        answer.apps = std::move(slots);
    }
    answer.modes = r.optList<ConnectedAIMode>(QStringLiteral("modes"));
    answer.note = r.optString(QStringLiteral("note"));
    return answer;
}
