#include "Quorlith/Stores/Computers/DeskTicket.h"

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/Json.h"

DeskTicket DeskTicket::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    DeskTicket ticket;
    ticket.machine = r.string(QStringLiteral("machine"));
    ticket.desk = r.optString(QStringLiteral("desk"));
    ticket.name = r.optString(QStringLiteral("name"));
    ticket.token = r.string(QStringLiteral("token"));
    ticket.page = r.string(QStringLiteral("page"));
    ticket.socket = r.optString(QStringLiteral("socket"));
    ticket.expiresIn = r.optInteger(QStringLiteral("expiresIn"));
    return ticket;
}

std::optional<QUrl> DeskTicket::pageURL(const QUrl& endpoint) const {
    QUrl url(page, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    const bool https = url.scheme() == QLatin1String("https");
    const bool sameLoopbackOrigin = url.scheme() == QLatin1String("http") && endpoint.scheme() == QLatin1String("http") &&
                                    url.host() == endpoint.host() && url.port(80) == endpoint.port(80) &&
                                    API::acceptableDeskEndpoint(endpoint, endpoint);
    if (!https && !sameLoopbackOrigin) return std::nullopt;
    const QList<std::pair<QString, QString>> items{
        {QStringLiteral("path"), QStringLiteral("websockify?token=") + token},
        {QStringLiteral("autoconnect"), QStringLiteral("true")},
        {QStringLiteral("resize"), QStringLiteral("scale")},
        {QStringLiteral("scale"), QStringLiteral("true")},
        {QStringLiteral("view_only"), QStringLiteral("false")},
    };
    QStringList parts;
    for (const auto& [name, value] : items) parts.append(API::encodeQueryValue(name) + QLatin1Char('=') + API::encodeQueryValue(value));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}
