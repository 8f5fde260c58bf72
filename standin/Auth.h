#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <mutex>

namespace httplib {
struct Request;
struct Response;
}
struct Options;
struct Account;

// The hosted sign-in: the authorize page (authorization code with PKCE, answered by a redirect to the
// application's callback), the authenticate endpoint (code exchange and refresh-token renewal), and the
// check of the short-lived access tokens it issues. Access tokens are HS256 JSON Web Tokens signed with
// a key made at start; refresh tokens are opaque and rotate on every renewal.
class Auth final {
public:
    Auth(const Options& options, const Account& account);

    void authorize(const httplib::Request& req, httplib::Response& res);
    void authenticate(const httplib::Request& req, httplib::Response& res);

    // Whether the "Authorization" header carries a valid, unexpired access token of a live session.
    [[nodiscard]] bool acceptsAccessToken(const QString& authorization) const;

private:
    struct Code {
        QString challenge;
        qint64 expiresAtMs = 0;
    };
    struct Session {
        QString refreshToken;
    };

    void exchangeCode(const QJsonObject& body, httplib::Response& res);
    void renew(const QJsonObject& body, httplib::Response& res);
    void issue(const QString& sessionId, httplib::Response& res);
    [[nodiscard]] QString accessToken(const QString& sessionId) const;
    [[nodiscard]] QJsonObject userJson() const;

    const Options& options_;
    const Account& account_;
    const QByteArray signingKey_;
    mutable std::mutex mutex_;
    QHash<QString, Code> codes_;             // one-time codes, by code
    QHash<QString, Session> sessions_;       // by session id
    QHash<QString, QString> refreshIndex_;   // current refresh token -> session id
};

// The bearer token of an "Authorization" header ("" when the header is not a bearer).
QString bearerToken(const QString& authorization);
