#include "tests/support/FakeSignIn.h"

#include "Quorlith/Service/Network.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <qcoro/qcoronetworkreply.h>

namespace {

QString base64URL(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

FakeService::Response json(const QJsonObject& object, int status = 200) {
    return FakeService::Response::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

}

FakeSignIn::FakeSignIn(FakeService& service, QString clientID)
    : service_(service), clientID_(std::move(clientID)), network_(std::make_unique<QNetworkAccessManager>()) {
    user_ = QJsonObject{{"email", "ada@example.com"}, {"first_name", "Ada"}, {"last_name", "Lovelace"}};
    service_.on(QStringLiteral("GET"), QStringLiteral("/user_management/authorize"),
                [this](const FakeService::Request& r) { return authorize(r); });
    service_.on(QStringLiteral("POST"), QStringLiteral("/user_management/authenticate"),
                [this](const FakeService::Request& r) { return authenticate(r); });
}

FakeSignIn::~FakeSignIn() = default;

SignInConfig FakeSignIn::config(QNetworkAccessManager* network) const {
    return SignInConfig::at(base(), clientID_, network ? *network : *network_);
}

SignInConfig FakeSignIn::configWithoutClient() const { return SignInConfig::at(base(), std::nullopt, *network_); }

FakeBrowser::FakeBrowser(QObject* parent) : WebAuthSession(parent), network_(new QNetworkAccessManager(this)) {}

QString FakeSignIn::accessToken(double secondsLeft, const QString& subject) {
    const double exp = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 + secondsLeft;
    const QByteArray header = QJsonDocument(QJsonObject{{"alg", "none"}, {"typ", "JWT"}}).toJson(QJsonDocument::Compact);
    const QByteArray payload =
        QJsonDocument(QJsonObject{{"sub", subject}, {"exp", std::floor(exp)}}).toJson(QJsonDocument::Compact);
    return base64URL(header) + QLatin1Char('.') + base64URL(payload) + QStringLiteral(".c2ln");
}

WorkOSTokens FakeSignIn::issue(double secondsLeft, const QString& email, std::optional<QString> firstName) {
    QMutexLocker lock(&mutex_);
    const QString refresh = QStringLiteral("refresh-%1").arg(++serial_);
    refreshTokens_.insert(refresh);
    return {accessToken(secondsLeft, QStringLiteral("issued-%1").arg(serial_)), refresh, email, firstName, std::nullopt};
}

void FakeSignIn::acceptRefreshToken(const QString& token) {
    QMutexLocker lock(&mutex_);
    refreshTokens_.insert(token);
}

void FakeSignIn::setLifetime(double seconds) {
    QMutexLocker lock(&mutex_);
    lifetime_ = seconds;
}

void FakeSignIn::setUser(QJsonObject user) {
    QMutexLocker lock(&mutex_);
    user_ = std::move(user);
}

void FakeSignIn::setRefusePage(bool refuse) {
    QMutexLocker lock(&mutex_);
    refusePage_ = refuse;
}

void FakeSignIn::script(std::optional<FakeService::Response> response) {
    QMutexLocker lock(&mutex_);
    scripted_ = std::move(response);
}

int FakeSignIn::renewals() const {
    QMutexLocker lock(&mutex_);
    return renewals_;
}

int FakeSignIn::exchanges() const {
    QMutexLocker lock(&mutex_);
    return exchanges_;
}

QByteArray FakeSignIn::answer(const QString& refreshToken) {
    QJsonObject object{{"access_token", accessToken(lifetime_, QStringLiteral("renewed-%1").arg(serial_))},
                       {"refresh_token", refreshToken}};
    if (!user_.isEmpty()) object.insert(QStringLiteral("user"), user_);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

FakeService::Response FakeSignIn::authorize(const FakeService::Request& request) {
    QMutexLocker lock(&mutex_);
    const QUrlQuery query(QUrl(request.path).query());
    QUrlQuery callback;
    if (refusePage_) {
        callback.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        const QString code = QStringLiteral("code-%1").arg(++serial_);
        codeChallenges_.insert(code, query.queryItemValue(QStringLiteral("code_challenge")));
        callback.addQueryItem(QStringLiteral("code"), code);
    }
    callback.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state")));
    QUrl location(QStringLiteral("kov://auth/callback"));
    location.setQuery(callback);
    FakeService::Response response{302, {}, "text/html"};
    response.headers.append({"Location", location.toEncoded()});
    return response;
}

FakeService::Response FakeSignIn::authenticate(const FakeService::Request& request) {
    QMutexLocker lock(&mutex_);
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString grant = body.value(QLatin1String("grant_type")).toString();
    if (grant == QLatin1String("refresh_token")) ++renewals_;
    if (grant == QLatin1String("authorization_code")) ++exchanges_;
    if (scripted_) return *scripted_;

    const auto refuse = [] { return json({{"error", "invalid_grant"}}, 400); };
    if (body.value(QLatin1String("client_id")).toString() != clientID_) return json({{"error", "invalid_client"}}, 401);
    if (grant == QLatin1String("authorization_code")) {
        const QString code = body.value(QLatin1String("code")).toString();
        const QString verifier = body.value(QLatin1String("code_verifier")).toString();
        const auto challenge = codeChallenges_.constFind(code);
        if (challenge == codeChallenges_.constEnd()) return refuse();
        const QString expected = base64URL(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
        if (expected != challenge.value()) return refuse();
        codeChallenges_.remove(code);
        const QString refresh = QStringLiteral("refresh-%1").arg(++serial_);
        refreshTokens_.insert(refresh);
        return FakeService::Response::json(answer(refresh));
    }
    if (grant == QLatin1String("refresh_token")) {
        // Refresh tokens rotate: the one used is spent.
        if (!refreshTokens_.remove(body.value(QLatin1String("refresh_token")).toString())) return refuse();
        const QString refresh = QStringLiteral("refresh-%1").arg(++serial_);
        refreshTokens_.insert(refresh);
        return FakeService::Response::json(answer(refresh));
    }
    return json({{"error", "unsupported_grant_type"}}, 400);
}

bool FakeBrowser::openPage(const QUrl& url) {
    opened << url;
    if (behaviour == Behaviour::hang) return true;
    if (behaviour == Behaviour::close) {
        QTimer::singleShot(0, this, &WebAuthSession::cancel);
        return true;
    }
    // Load the page the way a browser would and hand its redirect over like the desktop would.
    [](QPointer<QNetworkAccessManager> network, QUrl url) -> QCoro::Task<> {
        if (!network) co_return;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network->get(request);
        co_await reply;
        const QByteArray location = reply->rawHeader("Location");
        reply->deleteLater();
        if (!location.isEmpty())
            WebAuthSession::handOffCallback({QStringLiteral("quorlith"), QString::fromUtf8(location)});
    }(network_, url);
    return true;
}
