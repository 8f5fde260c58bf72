/*
 * Lets cookies in and out only for the service's own host and port, leaving storage and the usual
 * cookie matching to the Qt base class.
 */
#include "Quorlith/Stores/AccountSessionCookies.h"

#include <QNetworkCookie>

AccountSessionCookies::AccountSessionCookies(QUrl serviceBase, QObject* parent)
    : QNetworkCookieJar(parent), serviceBase_(std::move(serviceBase)) {}

bool AccountSessionCookies::isService(const QUrl& url) const {
    // A port left out counts as 443 for https and 80 otherwise, so https with and without 443
    // match. An empty service host matches nothing.
    return !serviceBase_.host().isEmpty() && url.host().compare(serviceBase_.host(), Qt::CaseInsensitive) == 0 &&
           url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
               serviceBase_.port(serviceBase_.scheme() == QLatin1String("https") ? 443 : 80);
}

QList<QNetworkCookie> AccountSessionCookies::cookiesForUrl(const QUrl& url) const {
    if (!isService(url)) return {};
    return QNetworkCookieJar::cookiesForUrl(url);
}

bool AccountSessionCookies::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    if (!isService(url)) return false;
    return QNetworkCookieJar::setCookiesFromUrl(cookies, url);
}
