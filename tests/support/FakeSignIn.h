#pragma once

#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Service/SignInClient.h"
#include "tests/support/FakeService.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// The hosted sign-in service as tests need it, on a FakeService: the authorize page answers with the
// redirect to "kov://auth/callback" (code and state), and the authenticate endpoint exchanges codes
// (checking the PKCE verifier) and renews refresh tokens, rotating them. Access tokens are JWTs whose
// lifetime the test chooses. Any answer can be scripted instead.
class FakeSignIn final {
public:
    explicit FakeSignIn(FakeService& service, QString clientID = QStringLiteral("client_test"));
    ~FakeSignIn();

    [[nodiscard]] QUrl base() const { return service_.base(); }
    // Over this fake's own network manager (or `network` when given).
    [[nodiscard]] SignInConfig config(QNetworkAccessManager* network = nullptr) const;
    [[nodiscard]] SignInConfig configWithoutClient() const;
    [[nodiscard]] QNetworkAccessManager& network() const { return *network_; }
    [[nodiscard]] const QString& clientID() const { return clientID_; }

    // An access token that runs out `secondsLeft` seconds from now.
    [[nodiscard]] static QString accessToken(double secondsLeft, const QString& subject = QStringLiteral("user"));
    // Tokens as a sign-in would save them, with a known refresh token the service accepts.
    [[nodiscard]] WorkOSTokens issue(double secondsLeft, const QString& email = QStringLiteral("ada@example.com"),
                                     std::optional<QString> firstName = QStringLiteral("Ada"));
    // Makes the service accept (or forget) a refresh token.
    void acceptRefreshToken(const QString& token);

    // What new sign-ins and renewals hand out.
    void setLifetime(double seconds);
    void setUser(QJsonObject user);          // the "user" member of answers ({} leaves it out)
    // The authorize redirect carries "error=access_denied" instead of a code.
    void setRefusePage(bool refuse);
    // Every authenticate post gets this answer instead (nothing: back to the working service).
    void script(std::optional<FakeService::Response> response);

    [[nodiscard]] int renewals() const;       // posts with grant_type refresh_token
    [[nodiscard]] int exchanges() const;      // posts with grant_type authorization_code

private:
    FakeService::Response authorize(const FakeService::Request& request);
    FakeService::Response authenticate(const FakeService::Request& request);
    QByteArray answer(const QString& refreshToken);

    FakeService& service_;
    QString clientID_;
    std::unique_ptr<QNetworkAccessManager> network_;
    mutable QMutex mutex_;
    QSet<QString> refreshTokens_;
    QHash<QString, QString> codeChallenges_;  // code -> challenge
    double lifetime_ = 3600;
    QJsonObject user_;
    bool refusePage_ = false;
    std::optional<FakeService::Response> scripted_;
    int renewals_ = 0;
    int exchanges_ = 0;
    int serial_ = 0;
};

// The browser as tests drive it: it loads the authorize page from the stand-in service itself and
// hands the redirect back exactly as a second process would, over the local socket. Or it "closes the
// page" (a cancel), or never answers.
class FakeBrowser final : public WebAuthSession {
    Q_OBJECT
public:
    enum class Behaviour { follow, close, hang };
    explicit FakeBrowser(QObject* parent = nullptr);
    Behaviour behaviour = Behaviour::follow;
    QList<QUrl> opened;

protected:
    bool openPage(const QUrl& url) override;
    void registerHandler() override {}

private:
    QNetworkAccessManager* network_;
};
