#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace httplib {
struct Request;
struct Response;
class DataSink;
}

// Small helpers shared by every route: JSON answers, request parsing, times and text measures.
namespace Http {

void sendJson(httplib::Response& res, int status, const QJsonObject& body);
void sendJson(httplib::Response& res, int status, const QJsonArray& body);
// An error answer in the service's shape: {"error": sentence}, plus extra members when given.
void sendError(httplib::Response& res, int status, const QString& sentence, const QJsonObject& extra = {});

// The request body as a JSON object, or nothing when it is not one.
std::optional<QJsonObject> jsonBody(const httplib::Request& req);
QString header(const httplib::Request& req, const char* name);

// The raw path (without query) split into percent-decoded segments, and the decoded query values.
QStringList pathSegments(const httplib::Request& req);
QString queryValue(const httplib::Request& req, const QString& key);
bool hasQuery(const httplib::Request& req, const QString& key);

QString isoNow();
QString isoAt(qint64 msSinceEpoch);
// The moment `minutes` before now, as isoAt writes it.
QString isoMinutesAgo(int minutes);
qint64 nowMs();
int graphemeCount(const QString& text);
QString graphemePrefix(const QString& text, int count);
QString base64Url(const QByteArray& bytes);
QString randomToken(int bytes);

// One server-sent event, framed as the service writes it.
QByteArray sseEvent(const QString& name, const QJsonObject& data, const QString& id = {});

}
