#pragma once

// A running quorlith-standin and a small client that signs in the way the application does, for
// route tests that need nothing more than requests and answers.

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

class StandinProcess {
public:
    StandinProcess() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QL_STANDIN_ADMIN_KEY"), QStringLiteral("standin-test-admin"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(binary(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet"),
                                 QStringLiteral("--exit-with-parent")});
        if (!process.waitForStarted(10000)) return;
        waitUntil([this] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 15000);
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        const QString prefix = QStringLiteral("quorlith-standin listening on ");
        if (line.startsWith(prefix)) base = line.mid(prefix.size());
    }
    ~StandinProcess() {
        process.terminate();
        if (!process.waitForFinished(10000)) process.kill();
    }

    static QString binary() {
#ifdef QL_STANDIN_BINARY
        return QStringLiteral(QL_STANDIN_BINARY);
#else
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../standin/quorlith-standin");
#endif
    }

    QProcess process;
    QString base;  // "http://127.0.0.1:PORT", empty when it did not start
};

class StandinClient {
public:
    struct Answer {
        int status = 0;
        QByteArray body;
        [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };

    explicit StandinClient(QString base) : base_(std::move(base)) {}

    Answer send(const QByteArray& method, const QString& path, const std::optional<QJsonObject>& body = std::nullopt,
                const QByteArray& business = {}) {
        QNetworkRequest req{QUrl(base_ + path)};
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!token_.isEmpty()) req.setRawHeader("Authorization", "Bearer " + token_.toUtf8());
        if (!business.isEmpty()) req.setRawHeader("x-quorlith-business", business);
        QByteArray data;
        if (body) {
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            data = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        }
        std::unique_ptr<QNetworkReply> reply(network_.sendCustomRequest(req, method, data));
        waitUntil([&] { return reply->isFinished(); }, 30000);
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    // The hosted sign-in with PKCE; true when an access token came back.
    bool signIn() {
        const QString clientId = QStringLiteral("client_quorlith_standin");
        const auto url = [](const QByteArray& bytes) {
            return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        QByteArray random(32, Qt::Uninitialized);
        for (char& byte : random) byte = char(QRandomGenerator::global()->bounded(256));
        const QString verifier = url(random);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), clientId);
        query.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("kov://auth/callback"));
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("provider"), QStringLiteral("authkit"));
        query.addQueryItem(QStringLiteral("code_challenge"), url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        query.addQueryItem(QStringLiteral("state"), QStringLiteral("s-1"));

        QNetworkRequest req{QUrl(base_ + QStringLiteral("/user_management/authorize?") + query.toString(QUrl::FullyEncoded))};
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(network_.get(req));
        waitUntil([&] { return reply->isFinished(); }, 30000);
        const QUrlQuery callback(QUrl(QString::fromUtf8(reply->rawHeader("Location"))).query());
        const Answer answer = send("POST", QStringLiteral("/user_management/authenticate"),
                                   QJsonObject{{QStringLiteral("client_id"), clientId},
                                               {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                               {QStringLiteral("code"), callback.queryItemValue(QStringLiteral("code"))},
                                               {QStringLiteral("code_verifier"), verifier}});
        token_ = answer.json().value(QStringLiteral("access_token")).toString();
        return !token_.isEmpty();
    }

private:
    QString base_;
    QString token_;
    QNetworkAccessManager network_;
};
