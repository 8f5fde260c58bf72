/*
 * Starts a server as a child process, learns its address from the first line it prints, and sends
 * it blocking HTTP requests. Running owns the process and publishes the address as base; a test
 * checks that this is not empty and builds a Client from it. The client keeps no token: signIn()
 * returns one, and the caller passes it to each send() that needs it. The admin key links both
 * halves, as Running gives it to the child and admin() presents it.
 */
#pragma once

#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <memory>
#include <optional>

// The real quorlith-standin executable, started on a free port for one test and ended with it, and a
// small HTTP client that signs in to it the way the application does.
namespace StandinProcess {

// Has to be the same on both sides: the child reads it from its environment, and admin() sends it
// in x-standin-key.
inline const QByteArray adminKey = "standin-test-admin";
inline const QString clientId = QStringLiteral("client_quorlith_standin");

// The macro, when the build defines it, has to be a string literal. Otherwise the executable is
// looked for next to the test's own folder, wherever the test is run from.
inline QString binaryPath() {
#ifdef QL_STANDIN_BINARY
    return QStringLiteral(QL_STANDIN_BINARY);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../standin/quorlith-standin");
#endif
}

// Ties the life of the process to a scope. Construction blocks until the address is known or
// startup has failed, and reports failure only through an empty base.
class Running {
public:
    explicit Running(QStringList arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Added to a copy of the current environment, so the child keeps its usual variables as
        // well.
        environment.insert(QStringLiteral("QL_STANDIN_ADMIN_KEY"), QString::fromLatin1(adminKey));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The caller's arguments come first and the fixed ones after them. With port 0 the system
        // picks a free port, so tests running side by side do not collide.
        process.start(binaryPath(), arguments << QStringLiteral("--port") << QStringLiteral("0") << QStringLiteral("--quiet")
                                              << QStringLiteral("--exit-with-parent"));
        if (!process.waitForStarted(10000)) return;
        // Waits for a whole line, because a partial read could cut the address short, and gives up
        // early if the process has ended.
        waitUntil([this] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 15000);
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        const QString prefix = QStringLiteral("quorlith-standin listening on ");
        // Keeps what follows the prefix; on a timeout the line is empty, does not match, and base
        // stays empty.
        if (line.startsWith(prefix)) base = line.mid(prefix.size());
    }
    ~Running() {
        process.terminate();
        // The forced kill is for a process that has not ended within ten seconds of being asked.
        if (!process.waitForFinished(10000)) process.kill();
    }

    QProcess process;
    QString base;  // "http://127.0.0.1:PORT", empty when it did not start
};

struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray location;
    QByteArray etag;
    // Anything but a JSON object reads as an empty one, so check status before relying on a
    // missing field.
    [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

class Client {
public:
    explicit Client(QString base) : base(std::move(base)) {}

    // Blocks until the reply is complete or 30 seconds have passed. The base has no trailing
    // slash, so a path must begin with one.
    Answer send(const QByteArray& method, const QString& path, const QString& token = {},
                const std::optional<QJsonObject>& body = std::nullopt, const QList<std::pair<QByteArray, QByteArray>>& headers = {}) {
        QNetworkRequest req{QUrl(base + path)};
        // Keeps the redirect as the answer, since signIn() reads the code out of its Location
        // header.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!token.isEmpty()) req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // Set after the token, so a header given here takes the place of one with the same name.
        // With a body, the JSON content type is set later still and wins.
        for (const auto& [name, value] : headers) req.setRawHeader(name, value);
        QByteArray data;
        if (body) {
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            data = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        }
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(req, method, data));
        waitUntil([&] { return reply->isFinished(); }, 30000);
        // The values are copied out before the reply is destroyed; with no HTTP response the
        // status converts to 0.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->rawHeader("Location"),
                reply->rawHeader("ETag")};
    }
    // The demo's admin view of a route.
    Answer admin(const QString& path) { return send("GET", path, {}, std::nullopt, {{"x-standin-key", adminKey}}); }

    // The hosted sign-in with PKCE; gives the access token.
    QString signIn() {
        const QString verifier = base64Url(randomBytes(32));
        // PKCE's S256 method hashes the verifier as it is sent, so the input is the 43-character
        // text and not the random bytes.
        const QString challenge = base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), clientId);
        query.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("kov://auth/callback"));
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("provider"), QStringLiteral("authkit"));
        query.addQueryItem(QStringLiteral("code_challenge"), challenge);
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        query.addQueryItem(QStringLiteral("state"), QStringLiteral("s-1"));
        // The query is fully encoded because it is joined to the path as text and parsed again as
        // a URL.
        const Answer authorized = send("GET", QStringLiteral("/user_management/authorize?") + query.toString(QUrl::FullyEncoded));
        const QUrlQuery callback(QUrl(QString::fromUtf8(authorized.location)).query());
        return send("POST", QStringLiteral("/user_management/authenticate"), {},
                    QJsonObject{{QStringLiteral("client_id"), clientId},
                                {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                {QStringLiteral("code"), callback.queryItemValue(QStringLiteral("code"))},
                                {QStringLiteral("code_verifier"), verifier}})
            .json()
            .value(QStringLiteral("access_token"))
            .toString();
    }

    static QString base64Url(const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    static QByteArray randomBytes(int count) {
        QByteArray bytes(count, Qt::Uninitialized);
        // Fills every byte of the uninitialized array, with 256 as the exclusive limit.
        for (char& byte : bytes) byte = char(QRandomGenerator::global()->bounded(256));
        return bytes;
    }

    QString base;
    QNetworkAccessManager network;
};

}
