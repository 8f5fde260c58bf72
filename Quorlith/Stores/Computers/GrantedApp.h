#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// An application the owner lets the bots open and use: on this desktop, a desktop entry. `bundleID` is
// the entry's id ("org.gnome.Calculator"; its path when it has none), `name` its Name=, `path` the entry
// file. Stored under "ql.mac.apps" as a JSON array of {"bundleID", "name", "path", "grantedAt"}.
struct GrantedApp {
    QString bundleID;
    QString name;
    QString path;
    QDateTime grantedAt;

    friend bool operator==(const GrantedApp&, const GrantedApp&) = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static GrantedApp fromJson(const QJsonValue& value);
    [[nodiscard]] static QList<GrantedApp> listFromData(const QByteArray& data);
    [[nodiscard]] static QByteArray listToData(const QList<GrantedApp>& apps);
    // The grant for a desktop entry file, granted at `now`.
    [[nodiscard]] static GrantedApp fromDesktopFile(const QString& path, const QDateTime& now);
};
