/*
 * Converts application grants between their stored JSON form and memory, and builds a new grant
 * from a desktop entry file. Reading is strict: each of the four keys must be there, and one bad
 * entry empties the list. Building a grant is lenient and falls back to the file's own name or
 * path. Times go through `GrantTime`, shared with the folder grants.
 */
#include "Quorlith/Stores/Computers/GrantedApp.h"

#include "Quorlith/Stores/Computers/GrantedFolder.h"
#include "Quorlith/Wire/Json.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>

QJsonObject GrantedApp::toJson() const {
    return {{QStringLiteral("bundleID"), bundleID},
            {QStringLiteral("name"), name},
            {QStringLiteral("path"), path},
            {QStringLiteral("grantedAt"), GrantTime::toReference(grantedAt)}};
}

// The keys are checked before any value is read, so an absent one is reported by its place, such
// as "$.path" with "missing".
GrantedApp GrantedApp::fromJson(const QJsonValue& value) {
    const QJsonObject object = Json::toObject(value);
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
        // Entries already read are dropped as well, so callers never get a partial list.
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
    // The desktop-file id is the file's name without ".desktop"; the name is the entry's own Name=
    // (the untranslated one), else that id.
    const QFileInfo info(path);
    // Only the last suffix is cut: "org.gnome.Calculator.desktop" gives "org.gnome.Calculator".
    const QString id = info.fileName().endsWith(QLatin1String(".desktop")) ? info.completeBaseName() : QString();
    QString name;
    QFile file(path);
    // Files over 1 MiB are not read. A missing file has size 0 but fails to open, which leaves the
    // name empty for the fallback below.
    if (file.size() <= 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
        bool inEntry = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine(65536)).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                // The next group header ends the search, so the Name= of a later group, such as a
                // desktop action, is not taken.
                if (inEntry) break;
                inEntry = line == QLatin1String("[Desktop Entry]");
            } else if (inEntry && line.startsWith(QLatin1String("Name="))) {
                // Drops the five characters of "Name=". A translated line such as "Name[de]="
                // doesn't match the test above.
                name = line.mid(5).trimmed();
                break;
            }
        }
    }
    // For "/opt/tool.sh" the id is empty, so `bundleID` is the whole path and the name falls back
    // to "tool".
    const QString bundleID = id.isEmpty() ? path : id;
    return {bundleID, name.isEmpty() ? info.completeBaseName() : name, path, now};
}
