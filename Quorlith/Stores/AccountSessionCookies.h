#pragma once

#include <QNetworkCookieJar>
#include <QUrl>

// The cookie jar of one account session (or of the signed-out time between two): it keeps and sends
// cookies of the service's own host only, so an image host or any other address a bot names can
// neither set a cookie nor read one. The context puts a new, empty jar in place whenever an account
// session opens or closes, so nothing one account was given reaches the next.
class AccountSessionCookies final : public QNetworkCookieJar {
public:
    explicit AccountSessionCookies(QUrl serviceBase, QObject* parent = nullptr);

    [[nodiscard]] QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;

private:
    [[nodiscard]] bool isService(const QUrl& url) const;
    QUrl serviceBase_;
};
