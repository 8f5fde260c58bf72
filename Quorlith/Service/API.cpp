#include "Quorlith/Service/API.h"

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/ServiceConfig.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Service/AccessTokens.h"
#include "Quorlith/Service/TokenStore.h"

#include <QLoggingCategory>
#include <QUuid>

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

// Token first: its errors pass unchanged, no token means no session and nothing is sent.
QCoro::Task<QString> tokenFor(AccessTokens* tokens) {
    const std::optional<QString> token = co_await tokens->validAccessToken();
    if (!token) throw APIError::noSession();
    co_return *token;
}

void setCommonHeaders(QNetworkRequest& request, const QString& token) {
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-QL-Cards", "chat.v1");
    if (const auto business = Network::business()) request.setRawHeader("x-quorlith-business", business->toUtf8());
}

void throwTransport(const Network::Result& result) {
    throw result.timedOut ? APIError::timeout() : APIError::network();
}

void throwUnauthorized() {
    Notices::instance().post(NoticeName::unauthorized);
    throw APIError::unauthorized();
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

namespace {

// The process's token store seen through the interface the routines use.
class SharedTokens final : public AccessTokens {
public:
    QCoro::Task<std::optional<QString>> validAccessToken() override {
        return TokenStore::shared().validAccessToken();
    }
};

}

API& API::shared() {
    static SharedTokens tokens;
    static API api(ServiceConfig::serviceBaseURL(), &tokens);
    return api;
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
    const QString token = co_await tokenFor(tokens_);
    QNetworkRequest request = Network::request(resolveOrRefuse(base_, path));
    setCommonHeaders(request, token);
    request.setRawHeader("Accept", "application/json");
    std::optional<QByteArray> bytes;
    if (body) {
        request.setRawHeader("Content-Type", "application/json");
        bytes = Json::serialize(*body);
    }

    const Network::Result result = co_await Network::exchange(request, method.toUtf8(), bytes, timeout);
    if (!result.isHttp) throwTransport(result);
    if (result.status == 401) throwUnauthorized();
    if (ServerMessages::isNotOnServer(result.body, result.contentType, result.status, result.isHttp)) {
        ServerFeatures::shared().markMissing(path);
        throw APIError::notOnServer();
    }
    if (result.status < 200 || result.status > 299) {
        const std::optional<QString> said = ServerMessages::serverMessage(result.body, result.status);
        switch (result.status) {
        case 403: throw APIError::forbidden(said.value_or(Fallback::forbidden));
        case 404: throw APIError::notFound(said.value_or(Fallback::notFound));
        case 409: throw APIError::conflict(said.value_or(Fallback::conflict));
        default: throw APIError::server(result.status, said.value_or(Fallback::forStatus(result.status)));
        }
    }
    co_return Answer{result.body, result.status};
}

void API::delivered(const QString& method, const QString& path, const QByteArray& body, bool keepSnapshot) const {
    ServerFeatures::shared().markOffered(path);
    if (keepSnapshot && method == QLatin1String("GET")) writeSnapshot(body, path);
}

QCoro::Task<QByteArray> API::requestData(QString method, QString path, double timeout) {
    const QString token = co_await tokenFor(tokens_);
    QNetworkRequest request = Network::request(resolveOrRefuse(base_, path));
    setCommonHeaders(request, token);

    const Network::Result result = co_await Network::exchange(request, method.toUtf8(), std::nullopt, timeout);
    if (!result.isHttp) throwTransport(result);
    if (result.status == 401) throwUnauthorized();
    if (result.status >= 200 && result.status <= 299) co_return result.body;
    if (result.status == 404) throw APIError::notFound(Fallback::notFound);
    throw APIError::server(result.status, Fallback::forStatus(result.status));
}

QCoro::Task<int> API::getWithToken(QString path, QString token) {
    QNetworkRequest request = Network::request(resolveOrRefuse(base_, path));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/json");
    const Network::Result result = co_await Network::exchange(request, "GET", std::nullopt, 20);
    if (!result.isHttp) throw TransportError(result.transportError, result.timedOut);
    co_return result.status;
}

QCoro::Task<> API::upload(QString path, QByteArray data, QString fileName, QString contentType, double timeout) {
    const QString token = co_await tokenFor(tokens_);
    const QByteArray boundary = "quorlith-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    QByteArray body;
    body.reserve(data.size() + 256);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + escapeDispositionValue(fileName) + "\"\r\n";
    body += "Content-Type: " + stripLineBreaks(contentType) + "\r\n\r\n";
    body += data;
    body += "\r\n--" + boundary + "--\r\n";

    QNetworkRequest request = Network::request(resolveOrRefuse(base_, path));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-QL-Cards", "chat.v1");
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    if (const auto business = Network::business()) request.setRawHeader("x-quorlith-business", business->toUtf8());

    const Network::Result result = co_await Network::exchange(request, "POST", body, timeout);
    if (!result.isHttp) throwTransport(result);
    if (result.status == 401) throwUnauthorized();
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
