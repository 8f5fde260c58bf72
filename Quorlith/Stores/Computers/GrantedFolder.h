#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// A folder the owner lets the bots read and write in. `bookmark` is kept for the stored form only
// (nothing here resolves it; it stays empty). Stored under "ql.mac.folders" as a JSON array of
// {"path", "bookmark" (Base64), "grantedAt" (seconds since 2001-01-01 UTC)}.
struct GrantedFolder {
    QString path;
    QByteArray bookmark;
    QDateTime grantedAt;

    friend bool operator==(const GrantedFolder&, const GrantedFolder&) = default;

    [[nodiscard]] QJsonObject toJson() const;
    // Every key required; throws DecodingError otherwise.
    [[nodiscard]] static GrantedFolder fromJson(const QJsonValue& value);
    // The stored list; nothing unless the whole array decodes.
    [[nodiscard]] static QList<GrantedFolder> listFromData(const QByteArray& data);
    [[nodiscard]] static QByteArray listToData(const QList<GrantedFolder>& folders);
};

// Seconds since 1 January 2001 00:00:00 UTC, the stored form's time base, and back.
namespace GrantTime {
[[nodiscard]] double toReference(const QDateTime& time);
[[nodiscard]] QDateTime fromReference(double seconds);
}
