/*
 * Turns app grants into JSON and back, singly or as a list, and makes a new grant from a desktop
 * entry's path. Reading is strict: a DecodingError from any entry ends the whole list.
 */
#include "Quorlith/Computers/GrantedApp.h"

#include "Quorlith/Computers/GrantedFolder.h"
#include "Quorlith/Wire/Json.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

QJsonObject GrantedApp::toJson() const {
    return {{QStringLiteral("bundleID"), bundleID},
            {QStringLiteral("name"), name},
            {QStringLiteral("path"), path},
            {QStringLiteral("grantedAt"), GrantTime::toReference(grantedAt)}};
}

GrantedApp GrantedApp::fromJson(const QJsonValue& value) {
    const QJsonObject object = Json::toObject(value);
    // Checked first because value() gives undefined for an absent key; this way the error names
    // the key, such as "$.path".
    for (const char* key : {"bundleID", "name", "path", "grantedAt"})
        if (!object.contains(QLatin1String(key))) throw DecodingError(QStringLiteral("$.") + QLatin1String(key), QStringLiteral("missing"));
    GrantedApp app;
    app.bundleID = Json::toString(object.value(QStringLiteral("bundleID")));
    app.name = Json::toString(object.value(QStringLiteral("name")));
    app.path = Json::toString(object.value(QStringLiteral("path")));
    app.grantedAt = GrantTime::fromReference(Json::toNumber(object.value(QStringLiteral("grantedAt"))));
    return app;
}

QList<GrantedApp> GrantedApp::listFromData(const QByteArray& data) {
    QList<GrantedApp> apps;
    try {
        for (const QJsonValue& item : Json::toArray(Json::parse(data))) apps.append(fromJson(item));
    } catch (const DecodingError&) {
        // Entries read before the error are dropped too, so the caller gets the full list or an
        // empty one.
        return {};
    }
    return apps;
}

QByteArray GrantedApp::listToData(const QList<GrantedApp>& apps) {
    QJsonArray array;
    for (const GrantedApp& app : apps) array.append(app.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

GrantedApp GrantedApp::fromDesktopFile(const QString& path, const QDateTime& now) {
    // The path doubles as bundleID. The name comes from the file name, not its contents:
    // "org.example.Editor.desktop" gives "org.example.Editor".
    return {path, QFileInfo(path).completeBaseName(), path, now};
}
