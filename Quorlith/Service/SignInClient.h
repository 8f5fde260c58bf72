#pragma once

#include "Quorlith/Platform/Failure.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// The saved sign-in: the token pair of the hosted sign-in service and who it belongs to. Kept as JSON
// in the keychain item "kov.workos.session".
struct WorkOSTokens {
    QString accessToken;
    QString refreshToken;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> pictureURL;

    // The stored form; "firstName" and "pictureURL" only when present.
    [[nodiscard]] QJsonObject toJson() const;
    // Requires the three text members; throws DecodingError otherwise.
    [[nodiscard]] static WorkOSTokens fromJson(const QJsonValue& value);
    // A stored sign-in counts only with both tokens non-empty.
    [[nodiscard]] bool usable() const { return !accessToken.isEmpty() && !refreshToken.isEmpty(); }

    friend bool operator==(const WorkOSTokens&, const WorkOSTokens&) = default;
};

// The error of the sign-in flow, each case with the sentence the sign-in screens show.
class AuthError final : public Failure {
public:
    enum class Kind { unavailable, notConfigured, rejected, notStaff, badCallback };

    static AuthError unavailable(QString text) { return AuthError(Kind::unavailable, std::move(text)); }
    static AuthError notConfigured() { return AuthError(Kind::notConfigured); }
    static AuthError rejected() { return AuthError(Kind::rejected); }
    static AuthError notStaff() { return AuthError(Kind::notStaff); }
    static AuthError badCallback() { return AuthError(Kind::badCallback); }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] QString text() const override;

private:
    explicit AuthError(Kind kind, QString text = {}) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    QString text_;
};

// Where the hosted sign-in service is and who we are to it. The client id is asked for at every use
// (it may be configured while the process runs); the two endpoints are fixed values.
struct SignInConfig {
    QUrl authorizeURL;
    QUrl authenticateURL;
    std::function<std::optional<QString>()> clientID;
    double postTimeout = 20;  // seconds the authenticate post may wait for data
    QNetworkAccessManager* network = nullptr;  // the context's; outlives every sign-in

    // The application's configuration.
    [[nodiscard]] static SignInConfig app(QNetworkAccessManager& network);
    // Fixed endpoints under one base address (tests and the stand-in), with a fixed client id.
    [[nodiscard]] static SignInConfig at(const QUrl& base, std::optional<QString> clientID, QNetworkAccessManager& network);
};

// The client side of the hosted sign-in service: authorization code flow with PKCE.
namespace SignIn {

inline const QString redirectURI = QStringLiteral("kov://auth/callback");
inline const QString callbackScheme = QStringLiteral("kov");

struct PKCE {
    QString verifier;   // 43 characters
    QString challenge;  // 43 characters: base64url(SHA-256(verifier))
    QString state;      // 22 characters
};

// `count` bytes from the system's secure random source, base64url without padding.
[[nodiscard]] QString randomURLSafeString(int count);
[[nodiscard]] PKCE makePKCE();

// The hosted page's address: exactly seven query items, in the order the service documents.
[[nodiscard]] QUrl authorizeURL(const QUrl& endpoint, const QString& clientID, const QString& provider, const PKCE& pkce);

// The authorization code from the page's redirect; throws AuthError (rejected or badCallback). The
// state is checked first: an "error" with another state (or none) is not this sign-in's to report.
[[nodiscard]] QString parseSignInCallback(const QUrl& callback, const QString& sentState);

// Whether `callback` is the answer to the sign-in that sent `sentState`: the callback address
// ("kov://auth/callback") carrying that state. Any other address the scheme handler hands over (a page
// that navigates to "kov:" on its own, a connector's callback, an older attempt) is not.
[[nodiscard]] bool isCallbackFor(const QUrl& callback, const QString& sentState);

// The pair (and the user's e-mail, first name and picture) in a successful answer of the authenticate
// endpoint, or none when the answer holds no session.
[[nodiscard]] std::optional<WorkOSTokens> tokensFromAnswer(const QByteArray& body);

// One JSON post to the authenticate endpoint (code exchange and renewal). Throws AuthError.
QCoro::Task<WorkOSTokens> postJSON(QNetworkAccessManager* network, QUrl endpoint, QMap<QString, QString> body, double timeout = 20);

// Renews the pair; the answer keeps the current e-mail, first name and picture where it has none.
QCoro::Task<WorkOSTokens> refresh(QNetworkAccessManager* network, QUrl endpoint, QString clientID, WorkOSTokens current, double timeout = 20);

}
