#include "Quorlith/Stores/FirstRun/HomepageRead.h"

#include "Quorlith/Wire/FirstRunRecords.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <qcoro/qcoronetworkreply.h>

namespace HomepageRead {

namespace {

// The four entities a homepage's head commonly carries; the ampersand goes first, so a doubly escaped
// quote ends as a quote.
QString decodeEntities(QString text) {
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return text;
}

std::optional<QString> firstGroup(const QString& pattern, const QString& page) {
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid()) return std::nullopt;
    const QRegularExpressionMatch match = expression.match(page);
    if (!match.hasMatch() || match.capturedStart(1) < 0) return std::nullopt;
    return match.captured(1);
}

QString decodePage(const QByteArray& body) {
    const QByteArray head = body.left(maxBytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(head);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(head);
}

bool webScheme(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Collects a reply's body up to the cap and ends the download there.
class CappedBody final : public QObject {
public:
    explicit CappedBody(QNetworkReply* reply) : QObject(reply) {
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            body.append(reply->read(maxBytes - body.size()));
            if (body.size() >= maxBytes) {
                full = true;
                reply->abort();
            }
        });
    }
    QByteArray body;
    bool full = false;
};

}  // namespace

std::optional<QString> meta(const QString& name, const QString& page) {
    const QString a = QStringLiteral("<meta[^>]+(?:name|property)=[\"']") + name +
                      QStringLiteral("[\"'][^>]*content=[\"']([^\"']+)[\"']");
    const QString b = QStringLiteral("<meta[^>]+content=[\"']([^\"']+)[\"'][^>]*(?:name|property)=[\"']") + name +
                      QStringLiteral("[\"']");
    for (const QString& pattern : {a, b})
        if (std::optional<QString> found = firstGroup(pattern, page)) return decodeEntities(*found);
    return std::nullopt;
}

Result parse(const QByteArray& body, const QUrl& url) {
    const QString page = decodePage(body);
    Result result;
    std::optional<QString> title;
    if (std::optional<QString> element = firstGroup(QStringLiteral("<title[^>]*>([^<]{1,200})</title>"), page))
        title = trimBlanksAndLineBreaks(decodeEntities(*element));
    result.about = meta(QStringLiteral("og:description"), page);
    if (!result.about) result.about = meta(QStringLiteral("description"), page);
    const std::optional<QString> href = firstGroup(
        QStringLiteral("<link[^>]+rel=[\"'](?:apple-touch-icon|icon)[\"'][^>]*href=[\"']([^\"']+)[\"']"), page);
    if (href) {
        const QUrl relative(*href);
        if (relative.isValid()) result.icon = url.resolved(relative);
    }
    // Only a web address is ever fetched as an icon (no data, file or resource addresses).
    if (!result.icon || !result.icon->isValid() || !webScheme(*result.icon)) {
        const QUrl root = url.resolved(QUrl(QStringLiteral("/apple-touch-icon.png")));
        result.icon = root.isValid() ? std::optional<QUrl>(root) : std::nullopt;
    }
    const std::optional<QString> siteName = meta(QStringLiteral("og:site_name"), page);
    result.title = siteName ? siteName : title;
    return result;
}

QCoro::Task<std::optional<Result>> read(QNetworkAccessManager* network, QUrl url, QPointer<QObject> cancel, int limitMs) {
    if (!network || !cancel || !webScheme(url) || url.host().isEmpty()) co_return std::nullopt;
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    // The limit is for the whole read, redirects included, not between its bytes.
    QTimer::singleShot(limitMs, reply, &QNetworkReply::abort);
    auto* capped = new CappedBody(reply);
    QObject::connect(cancel.data(), &QObject::destroyed, reply, &QNetworkReply::abort);
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool fetched = capped->full || reply->error() == QNetworkReply::NoError;
    // An aborted reply (the limit, `cancel`) is closed and has nothing more to give.
    if (!capped->full && reply->isOpen()) capped->body.append(reply->read(maxBytes - capped->body.size()));
    const QByteArray body = capped->body;
    reply->deleteLater();
    if (!cancel || !fetched || status < 200 || status > 399) co_return std::nullopt;
    co_return parse(body, url);
}

}  // namespace HomepageRead
