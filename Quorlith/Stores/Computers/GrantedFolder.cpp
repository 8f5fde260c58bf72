/*
 * Converts folder grants to and from their stored JSON form and defines the time base that
 * application grants use too. An entry that lacks a key, or whose bookmark is not Base64, throws
 * out of `fromJson`; the list reader catches that and returns an empty list.
 */
#include "Quorlith/Stores/Computers/GrantedFolder.h"

#include "Quorlith/Wire/Json.h"

#include <QJsonDocument>
#include <cmath>

namespace GrantTime {
namespace {
QDateTime reference() { return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC); }
}
// Milliseconds become fractional seconds: 2 January 2001 00:00 UTC gives 86400.0, and times before
// the reference are negative.
double toReference(const QDateTime& time) { return double(reference().msecsTo(time)) / 1000.0; }
// Rounds instead of truncating: a product that lands at 1000.9999 gives 1001 ms, not 1000, so a
// stored time comes back to the same millisecond.
QDateTime fromReference(double seconds) { return reference().addMSecs(qint64(std::llround(seconds * 1000.0))); }
}

QJsonObject GrantedFolder::toJson() const {
    return {{QStringLiteral("path"), path},
            {QStringLiteral("bookmark"), QString::fromLatin1(bookmark.toBase64())},
            {QStringLiteral("grantedAt"), GrantTime::toReference(grantedAt)}};
}

GrantedFolder GrantedFolder::fromJson(const QJsonValue& value) {
    const QJsonObject object = Json::toObject(value);
    for (const char* key : {"path", "bookmark", "grantedAt"})
        if (!object.contains(QLatin1String(key))) throw DecodingError(QStringLiteral("$.") + QLatin1String(key), QStringLiteral("missing"));
    GrantedFolder folder;
    folder.path = Json::toString(object.value(QStringLiteral("path")));
    const QByteArray base64 = Json::toString(object.value(QStringLiteral("bookmark"))).toLatin1();
    // Without the abort flag, Qt would skip invalid characters and return damaged bytes as if they
    // were good.
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw DecodingError(QStringLiteral("$.bookmark"), QStringLiteral("not Base64"));
    folder.bookmark = *decoded;
    folder.grantedAt = GrantTime::fromReference(Json::toNumber(object.value(QStringLiteral("grantedAt"))));
    return folder;
}

QList<GrantedFolder> GrantedFolder::listFromData(const QByteArray& data) {
    QList<GrantedFolder> folders;
    try {
        for (const QJsonValue& item : Json::toArray(Json::parse(data))) folders.append(fromJson(item));
    } catch (const DecodingError&) {
        // Covers text that fails to parse as well as a bad entry, and discards the folders already
        // appended.
        return {};
    }
    return folders;
}

QByteArray GrantedFolder::listToData(const QList<GrantedFolder>& folders) {
    QJsonArray array;
    for (const GrantedFolder& folder : folders) array.append(folder.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
