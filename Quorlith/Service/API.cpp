#include "Quorlith/Service/API.h"

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/OnPool.h"
#include "Quorlith/Service/AccessTokens.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/RequestScope.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/SnapshotCache.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <memory>

Q_LOGGING_CATEGORY(lcService, "com.kovsolutions.quorlith.service")

namespace {

// A path the caller (or a server or a bot that gave it) built to leave the service's origin: refused
// before anything is sent, so the token never goes anywhere else.
[[noreturn]] void refuse(const QString& path) {
    qCWarning(lcService).noquote() << "refused a request path off the service's origin:" << path.left(200);
    throw APIError::badResponse();
}

QUrl resolveOrRefuse(const QUrl& base, const QString& path) {
    const auto url = Network::resolve(base, path);
    if (!url) refuse(path);
    return *url;
}

// Bodies from this size on are written out on a worker: encoding megabytes of JSON would hold the
// window still for a visible moment, while a small body costs less to write than a hop to a thread.
constexpr qsizetype bodyOffThreadBytes = 16 * 1024;

// At least how many bytes `value` takes as JSON, counting strings only and stopping at `enough`: a
// walk of a few nodes for a small body, never of the whole of a large one.
qsizetype roughJsonSize(const QJsonValue& value, qsizetype enough) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString().size();
    case QJsonValue::Array: {
        qsizetype total = 0;
        for (const QJsonValue& item : value.toArray()) {
            total += 1 + roughJsonSize(item, enough - total);
            if (total >= enough) break;
        }
        return total;
    }
    case QJsonValue::Object: {
        qsizetype total = 0;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end() && total < enough; ++it)
            total += it.key().size() + 1 + roughJsonSize(it.value(), enough - total);
        return total;
    }
    default: return 4;
    }
}

QFuture<QByteArray> serializeOffThread(QJsonValue value) {
    return onPool([value] { return Json::serialize(value); });
}

QCoro::Task<QByteArray> serializeBody(QJsonValue value) {
    if (roughJsonSize(value, bodyOffThreadBytes) < bodyOffThreadBytes) co_return Json::serialize(value);
    co_return co_await serializeOffThread(std::move(value));
}

// Token first: its errors pass unchanged, no token means no session and nothing is sent.
QCoro::Task<QString> tokenFor(AccessTokens* tokens) {
    const std::optional<QString> token = co_await tokens->validAccessToken();
    if (!token) throw APIError::noSession();
    co_return *token;
}

void setCommonHeaders(QNetworkRequest& request, const QString& token, const std::optional<QString>& business) {
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-QL-Cards", "chat.v1");
    if (business && !business->isEmpty()) request.setRawHeader("x-quorlith-business", business->toUtf8());
}

bool isLoopbackHost(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}

// The shared status table of the JSON routines: a failure status becomes its error, with the server's
// words when it gave readable ones.
void throwForStatus(const Network::Result& result) {
    if (result.status >= 200 && result.status <= 299) return;
    const std::optional<QString> said = ServerMessages::serverMessage(result.body, result.status);
    switch (result.status) {
    case 403: throw APIError::forbidden(said.value_or(Fallback::forbidden));
    case 404: throw APIError::notFound(said.value_or(Fallback::notFound));
    case 409: throw APIError::conflict(said.value_or(Fallback::conflict));
    default: throw APIError::server(result.status, said.value_or(Fallback::forStatus(result.status)));
    }
}

void throwTransport(const Network::Result& result, const QUrl& url) {
    // The person reads one general sentence; the log keeps what the network said.
    qCWarning(lcService).noquote() << Network::transportFailure(url, result);
    throw result.timedOut ? APIError::timeout() : APIError::network();
}

void throwUnauthorized(Notices* notices) {
    if (notices) notices->post(NoticeName::unauthorized);
    throw APIError::unauthorized();
}

// The owner closed its scope: whatever was sent or would be sent now is for nobody. Reported as a
// network failure, which every caller already treats as "nothing happened".
void throwIfClosed(const API& api) {
    if (!api.open()) throw APIError::network();
}

// The request of one exchange: the path on the service's origin, the session's token and the common
// headers; nothing is asked or built once the owner closed.
QCoro::Task<QNetworkRequest> authorizedRequest(API api, QString path) {
    throwIfClosed(api);
    const QString token = co_await tokenFor(api.tokens());
    throwIfClosed(api);
    QNetworkRequest request = Network::request(resolveOrRefuse(api.base(), path));
    setCommonHeaders(request, token, api.business());
    co_return request;
}

// One exchange, and what every routine reads of it the same way: an owner that closed meanwhile, no
// HTTP answer, and 401.
QCoro::Task<Network::Result> checkedExchange(API api, QNetworkRequest request, QByteArray method,
                                             std::optional<QByteArray> body, double timeout) {
    Network::Result result =
        co_await Network::exchange(api.network(), api.links().scope, request, method, std::move(body), timeout);
    throwIfClosed(api);
    if (!result.isHttp) throwTransport(result, request.url());
    if (result.status == 401) throwUnauthorized(api.links().notices);
    if (result.tooLarge) {
        qCWarning(lcService).noquote() << "an answer passed" << Network::maxAnswerBytes << "bytes and was cut off";
        throw APIError::badResponse();
    }
    co_return result;
}

// Quotes and line breaks would end the header value early; the callers' names never hold them, but
// escaping them keeps the form well-formed whatever comes in.
QByteArray escapeDispositionValue(const QString& value) {
    QByteArray out = value.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

QByteArray stripLineBreaks(const QString& value) {
    QByteArray out = value.toUtf8();
    out.replace('\r', "").replace('\n', "");
    return out;
}

}

API::API(QUrl base, AccessTokens* tokens, Links links)
    : base_(std::move(base)), tokens_(tokens), links_(std::move(links)) {}

bool API::open() const {
    if (!links_.scoped) return true;
    return links_.scope && !links_.scope->closed();
}

API API::forBusiness(std::optional<QString> business) const {
    API made = *this;
    made.links_.business = std::move(business);
    return made;
}

QString API::encodePathSegment(const QString& segment) {
    // "." and ".." are legal characters but whole segments of them walk the path up; encode them.
    if (segment == QLatin1String(".")) return QStringLiteral("%2E");
    if (segment == QLatin1String("..")) return QStringLiteral("%2E%2E");
    return QString::fromLatin1(QUrl::toPercentEncoding(segment, "!$&'()*+,;=:@"));
}

QString API::encodeQueryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QCoro::Task<API::Answer> API::send(QString method, QString path, std::optional<QJsonValue> body, double timeout) {
    // A copy: the value that started the request may be gone before its answer.
    const API api = *this;
    // Taken before anything is sent: a sign-out that clears the snapshots while this request is under
    // way must also drop its answer.
    const int snapshotGeneration = api.links_.snapshots ? api.links_.snapshots->generation() : 0;
    QNetworkRequest request = co_await authorizedRequest(api, path);
    request.setRawHeader("Accept", "application/json");
    std::optional<QByteArray> bytes;
    if (body) {
        request.setRawHeader("Content-Type", "application/json");
        bytes = co_await serializeBody(std::move(*body));
    }

    const Network::Result result = co_await checkedExchange(api, request, method.toUtf8(), bytes, timeout);
    if (ServerMessages::isNotOnServer(result.body, result.contentType, result.status, result.isHttp)) {
        if (api.links_.features) api.links_.features->markMissing(path);
        throw APIError::notOnServer();
    }
    throwForStatus(result);
    Answer answer{result.body, result.status, snapshotGeneration};
    if (result.date) answer.serverDate = parseHttpDate(*result.date);
    co_return answer;
}

QCoro::Task<API::ConditionalAnswer> API::sendIfChanged(QString path, std::optional<QString> etag, double timeout) {
    const API api = *this;
    QNetworkRequest request = co_await authorizedRequest(api, path);
    request.setRawHeader("Accept", "application/json");
    // The service alone decides whether the answer changed; nothing cached here stands in for it.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (etag) request.setRawHeader("If-None-Match", etag->toUtf8());

    const Network::Result result = co_await checkedExchange(api, request, "GET", std::nullopt, timeout);
    if (result.status == 304) co_return ConditionalAnswer{std::nullopt, etag};
    if (ServerMessages::isNotOnServer(result.body, result.contentType, result.status, result.isHttp)) {
        if (api.links_.features) api.links_.features->markMissing(path);
        throw APIError::notOnServer();
    }
    if (result.status >= 200 && result.status <= 299) {
        ConditionalAnswer answer{result.body, std::nullopt};
        if (result.etag) answer.etag = QString::fromUtf8(*result.etag);
        co_return answer;
    }
    // Every other status, 403, 404 and 409 included, is the service failing this read: the graph's
    // caller tells only a missing route (above) from the rest.
    const std::optional<QString> said = ServerMessages::serverMessage(result.body, result.status);
    throw APIError::server(result.status, said.value_or(Fallback::forStatus(result.status)));
}

std::optional<QDateTime> API::parseHttpDate(const QByteArray& text) {
    // The one form servers send today, in English whatever this computer's language; the two obsolete
    // forms HTTP still lets a reader accept are not expected from the service.
    const QString trimmed = QString::fromLatin1(text).trimmed();
    if (!trimmed.endsWith(QLatin1String(" GMT"))) return std::nullopt;
    // Date and time read apart: read whole, the text would be taken as local time, and a local time
    // that a clock change skips would not read at all.
    const QStringList parts = trimmed.chopped(4).split(QLatin1Char(' '));
    if (parts.size() != 5) return std::nullopt;
    const QDate date = QLocale::c().toDate(parts.mid(0, 4).join(QLatin1Char(' ')), QStringLiteral("ddd, dd MMM yyyy"));
    const QTime time = QTime::fromString(parts[4], QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

bool API::acceptableDeskEndpoint(const QUrl& endpoint, const QUrl& base) {
    if (!endpoint.isValid() || endpoint.host().isEmpty() || !endpoint.userInfo().isEmpty()) return false;
    if (endpoint.scheme() == QLatin1String("https")) return true;
    // Plain http only to this machine, and only while the service itself is reached on this machine
    // (the local stand-in): a token never travels unencrypted.
    return endpoint.scheme() == QLatin1String("http") && isLoopbackHost(endpoint.host()) && isLoopbackHost(base.host()) &&
           base.scheme() == QLatin1String("http");
}

QCoro::Task<API::Answer> API::sendToDeskSession(std::optional<QJsonValue> body, double timeout) {
    const API api = *this;
    const QUrl endpoint = api.links_.deskSession;
    if (!acceptableDeskEndpoint(endpoint, api.base_)) {
        qCWarning(lcService) << "refused the remote desktop's session endpoint: not https";
        throw APIError::badResponse();
    }
    throwIfClosed(api);
    const QString token = co_await tokenFor(api.tokens());
    throwIfClosed(api);
    QNetworkRequest request = Network::request(endpoint);
    setCommonHeaders(request, token, api.business());
    request.setRawHeader("Accept", "application/json");
    std::optional<QByteArray> bytes;
    if (body) {
        request.setRawHeader("Content-Type", "application/json");
        bytes = Json::serialize(*body);
    }
    const Network::Result result = co_await checkedExchange(api, request, "POST", bytes, timeout);
    if (ServerMessages::isNotOnServer(result.body, result.contentType, result.status, result.isHttp))
        throw APIError::notOnServer();
    throwForStatus(result);
    co_return Answer{result.body, result.status, 0};
}

QCoro::Task<> API::runOffThread(std::function<void()> work) {
    co_await onPool(std::move(work));
}

void API::releaseDecodingMemory(qsizetype answerBytes) {
    // A parse takes several times its answer's size in small blocks, freed at once when the records
    // are made; the allocator keeps such pages for later, so each reload of a list of thousands held
    // tens of megabytes more. Small answers are not worth the walk of the heap.
    constexpr qsizetype largeAnswer = 1024 * 1024;
#ifdef __GLIBC__
    if (answerBytes >= largeAnswer) ::malloc_trim(0);
#else
    Q_UNUSED(answerBytes);
    Q_UNUSED(largeAnswer);
#endif
}

void API::releaseFreedMemoryLater() {
#ifdef __GLIBC__
    // The walk takes each part of the heap's lock in turn for milliseconds (5 to 25 over a list of
    // 20,000 tasks): it waits until the screen that took the list has drawn it and settled.
    constexpr int settleMs = 1000;
    QTimer::singleShot(settleMs, [] { QThreadPool::globalInstance()->start([] { ::malloc_trim(0); }); });
#endif
}

void API::delivered(const QString& method, const QString& path, const Answer& answer, bool keepSnapshot) const {
    if (!open()) return;
    if (links_.features) links_.features->markOffered(path);
    if (keepSnapshot && links_.snapshots && method == QLatin1String("GET"))
        links_.snapshots->write(answer.body, path, answer.snapshotGeneration);
}

QCoro::Task<QByteArray> API::requestData(QString method, QString path, double timeout) {
    const API api = *this;
    const QNetworkRequest request = co_await authorizedRequest(api, path);
    const Network::Result result = co_await checkedExchange(api, request, method.toUtf8(), std::nullopt, timeout);
    if (result.status >= 200 && result.status <= 299) co_return result.body;
    if (result.status == 404) throw APIError::notFound(Fallback::notFound);
    throw APIError::server(result.status, Fallback::forStatus(result.status));
}

QCoro::Task<int> API::getWithToken(QString path, QString token) {
    const API api = *this;
    QNetworkRequest request = Network::request(resolveOrRefuse(api.base_, path));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/json");
    const Network::Result result =
        co_await Network::exchange(api.links_.network, api.links_.scope, request, "GET", std::nullopt, 20);
    if (!result.isHttp) throw TransportError(result.transportError, result.timedOut);
    co_return result.status;
}

QCoro::Task<> API::upload(QString path, QByteArray data, QString fileName, QString contentType, double timeout) {
    const API api = *this;
    QNetworkRequest request = co_await authorizedRequest(api, path);
    const QByteArray boundary = "quorlith-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    QByteArray body;
    body.reserve(data.size() + 256);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + escapeDispositionValue(fileName) + "\"\r\n";
    body += "Content-Type: " + stripLineBreaks(contentType) + "\r\n\r\n";
    body += data;
    body += "\r\n--" + boundary + "--\r\n";

    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    // The business goes last, after the form's type: set again, a header moves to the end.
    if (const QByteArray business = request.rawHeader("x-quorlith-business"); !business.isEmpty())
        request.setRawHeader("x-quorlith-business", business);

    const Network::Result result = co_await checkedExchange(api, request, "POST", body, timeout);
    if (result.status >= 200 && result.status <= 299) co_return;
    // A failed upload reads only an "error" text, and only from a body whose members are all texts.
    const QJsonDocument document = QJsonDocument::fromJson(result.body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const bool allTexts = std::all_of(object.begin(), object.end(), [](const auto& v) { return v.isString(); });
        if (allTexts && object.contains(QLatin1String("error")))
            throw APIError::server(result.status, object.value(QLatin1String("error")).toString());
    }
    throw APIError::server(result.status, Fallback::forStatus(result.status));
}
