/*
 * Turns Qt JSON and text into HTTP answers and reads requests back into Qt types, keeping no state
 * of its own between calls. Plain and error answers end in one function that sets status, headers
 * and body. The path and query readers work on the raw target, still encoded, and decode after
 * splitting. Times pass through one UTC formatter.
 */
#include "Http.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QUrlQuery>

namespace Http {

namespace {

void send(httplib::Response& res, int status, const QJsonDocument& document) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(document.toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

// httplib's own path is already decoded, which would turn an encoded "/" into a separator, so the
// readers below start from the undecoded target.
QString rawTarget(const httplib::Request& req) { return QString::fromStdString(req.target); }

}

void sendJson(httplib::Response& res, int status, const QJsonObject& body) { send(res, status, QJsonDocument(body)); }
void sendJson(httplib::Response& res, int status, const QJsonArray& body) { send(res, status, QJsonDocument(body)); }

void sendError(httplib::Response& res, int status, const QString& sentence, const QJsonObject& extra) {
    QJsonObject body = extra;
    // Inserted last, so the sentence wins over an "error" member in extra.
    body.insert(QStringLiteral("error"), sentence);
    sendJson(res, status, body);
}

std::optional<QJsonObject> jsonBody(const httplib::Request& req) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
    // An empty body or "[]" gives nothing; "{}" passes as an empty object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

QString header(const httplib::Request& req, const char* name) {
    return QString::fromStdString(req.get_header_value(name));
}

QStringList pathSegments(const httplib::Request& req) {
    // Split the raw path before decoding, so an encoded "/" stays inside its segment.
    const QString path = rawTarget(req).section(QLatin1Char('?'), 0, 0);
    QStringList segments;
    for (const QString& raw : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << QUrl::fromPercentEncoding(raw.toUtf8());
    return segments;
}

// A missing key and an empty value both give an empty string; hasQuery tells them apart.
QString queryValue(const httplib::Request& req, const QString& key) {
    const QString target = rawTarget(req);
    const qsizetype mark = target.indexOf(QLatin1Char('?'));
    if (mark < 0) return {};
    return QUrlQuery(target.mid(mark + 1)).queryItemValue(key, QUrl::FullyDecoded);
}

bool hasQuery(const httplib::Request& req, const QString& key) {
    const QString target = rawTarget(req);
    const qsizetype mark = target.indexOf(QLatin1Char('?'));
    return mark >= 0 && QUrlQuery(target.mid(mark + 1)).hasQueryItem(key);
}

QString isoAt(qint64 msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Widened first: in plain int the product would overflow beyond 35791 minutes.
QString isoMinutesAgo(int minutes) { return isoAt(nowMs() - qint64(minutes) * 60 * 1000); }

QString isoNow() { return isoAt(nowMs()); }
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Each boundary after the start closes one character as a reader sees it, so "e" with a combining
// accent counts once; empty text gives 0.
int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

QString graphemePrefix(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Text shorter than count is returned whole.
        if (next < 0) break;
        end = next;
    }
    return text.left(end);
}

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// bytes is the amount of randomness, not the length: 16 bytes give 22 characters.
QString randomToken(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return base64Url(raw);
}

QByteArray sseEvent(const QString& name, const QJsonObject& data, const QString& id) {
    QByteArray event;
    if (!id.isEmpty()) event += "id: " + id.toUtf8() + '\n';
    event += "event: " + name.toUtf8() + '\n';
    // Compact JSON holds no raw line break, so one data line is enough; the blank line ends the
    // event.
    event += "data: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
    return event;
}

}
