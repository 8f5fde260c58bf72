#include "Quorlith/Service/APIError.h"

#include "Quorlith/Wire/ServerText.h"

#include <QJsonDocument>
#include <QJsonObject>

QString APIError::text() const {
    switch (kind_) {
    case Kind::forbidden:
    case Kind::notFound:
    case Kind::conflict:
    case Kind::server: return replaceLegacyDomains(payload_);
    case Kind::noSession: return QStringLiteral("Not signed in.");
    case Kind::unauthorized: return QStringLiteral("Your session ended. Sign in again.");
    case Kind::network: return QStringLiteral("Could not reach the server.");
    case Kind::timeout: return QStringLiteral("The server took too long to answer.");
    case Kind::badResponse: return QStringLiteral("The server sent something unreadable.");
    case Kind::notOnServer: return QStringLiteral("This is not available on your quorlith.");
    }
    return {};
}

QString Fallback::forStatus(int status) {
    if (status == 503) return notSetUp;
    if (status == 429) return tooMany;
    return serverFailed;
}

std::optional<QString> ServerMessages::serverMessage(const QByteArray& body, int status) {
    // Bodies of 5xx answers come from proxies and crashes more often than from the service's own
    // words; only 503 ("not set up") carries a sentence meant for people.
    if (status >= 500 && status != 503) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || document.object().isEmpty()) return std::nullopt;
    const QJsonObject object = document.object();
    for (const char* key : {"error", "note", "words"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString()) continue;
        const QString text = value.toString();
        if (graphemeCount(text) > 300) continue;
        // A sentence has a space between its words; a tab or a line break alone makes none.
        if (!text.contains(QLatin1Char(' '))) continue;
        return trimSpacesAndTabs(text);
    }
    return std::nullopt;
}

bool ServerMessages::isNotOnServer(const QByteArray& body, const QByteArray& contentType, int status, bool isHttp) {
    // An HTML page where JSON was expected is the web app answering for a route the API lacks, but
    // only with a success or 404 status: a 5xx or 429 page from a proxy is a server error, and
    // reading it as "missing" would hide the feature for good.
    if (isHttp && contentType.toLower().contains("text/html") && ((status >= 200 && status < 300) || status == 404))
        return true;
    if (status != 404) return false;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() && document.object().value(QLatin1String("code")).toString() == QLatin1String("not_on_server") &&
           document.object().value(QLatin1String("code")).isString();
}
