#include "Quorlith/Stores/FirstRun/FirstRunService.h"

#include "Quorlith/Service/Network.h"
#include "Quorlith/Stores/Business/BusinessStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace {
const QString tooManyReads = QStringLiteral("Too many reads right now. Try again in a minute.");
const QString tooManyFromNetwork = QStringLiteral("Too many reads from this network right now. Try again in a few minutes.");
}

FirstRunError LiveFirstRunService::mapQuickStartError(const APIError& error) {
    switch (error.kind()) {
    case APIError::Kind::server:
        if (error.status() == 422) return FirstRunError(FirstRunError::Kind::unreachable);
        if (error.status() == 429) return FirstRunError::server(tooManyReads);
        return FirstRunError::server();
    case APIError::Kind::network: return FirstRunError(FirstRunError::Kind::offline);
    default: return FirstRunError::server();
    }
}

QCoro::Task<> LiveFirstRunService::pingQuickStart() {
    std::optional<API> api = links_.api ? links_.api() : std::nullopt;
    if (!api) throw APIError::noSession();
    co_await api->get<QuickStartEnvelope>(quickStartPath, 10);
}

QCoro::Task<std::optional<HomepageRead::Result>> LiveFirstRunService::readHomepage(QUrl url, QPointer<QObject> cancel) {
    co_return co_await HomepageRead::read(links_.network, std::move(url), std::move(cancel), links_.homepageMs);
}

QCoro::Task<FirstRunAnswer> LiveFirstRunService::read(FirstRunAsk ask) {
    std::optional<API> api = links_.api ? links_.api() : std::nullopt;
    if (!api) throw FirstRunError::server();
    const QString method = QStringLiteral("POST");
    const QJsonValue body(ask.toJson());
    try {
        co_return co_await api->request<FirstRunAnswer>(method, quickStartPath, body, 30);
    } catch (const APIError& error) {
        throw mapQuickStartError(error);
    }
}

QCoro::Task<FirstRunAnswer> LiveFirstRunService::research(FirstRunAsk ask, QPointer<QObject> cancel) {
    if (!links_.network || !cancel) throw FirstRunError::server();
    // The public route of the service's own origin, sent bare: no token, business or cards header.
    QNetworkRequest request(links_.base.resolved(QUrl(researchPath)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // A move within the service's own origin is followed; one elsewhere is not.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = links_.network->post(request, Json::serialize(ask.toJson()));
    QObject::connect(cancel.data(), &QObject::destroyed, reply, &QNetworkReply::abort);
    // A limit for the whole answer, not between its bytes: a slow trickle ends too.
    QTimer::singleShot(links_.researchMs, reply, &QNetworkReply::abort);
    auto* gathered = new Network::CappedBody(reply, Network::maxAnswerBytes);
    co_await reply;
    const QByteArray body = gathered->take();
    // An answer past the cap is cut off as it arrives and reads as a failed read.
    if (gathered->tooLarge()) {
        reply->deleteLater();
        throw FirstRunError::server();
    }
    // Only the limit and `cancel` abort the reply; with `cancel` still there, the time ran out.
    const bool outOfTime = reply->error() == QNetworkReply::OperationCanceledError && cancel;
    reply->deleteLater();
    // Worded as the signed-in read words its timeout: a slow answer is no sign of being offline.
    if (outOfTime) throw FirstRunError::server();
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid()) throw FirstRunError(FirstRunError::Kind::offline);
    const int status = statusValue.toInt();
    if (status == 429) throw FirstRunError::server(tooManyFromNetwork);
    if (status < 200 || status > 299) throw FirstRunError::server();
    try {
        co_return FirstRunAnswer::fromJson(Json::parse(body));
    } catch (const DecodingError&) {
        throw FirstRunError::server();
    }
}

QCoro::Task<bool> LiveFirstRunService::saveIdentity(QString name, QString color, QString shape) {
    std::optional<API> api = links_.api ? links_.api() : std::nullopt;
    if (!api) co_return false;
    QJsonObject pick{{QStringLiteral("key"), QStringLiteral("ops")}, {QStringLiteral("color"), color},
                     {QStringLiteral("shape"), shape}};
    if (!name.isEmpty()) pick.insert(QStringLiteral("name"), name);
    const QString method = QStringLiteral("PUT");
    const QJsonValue body(pick);
    try {
        co_await api->request<JSONValue>(method, identityPath, body, 20);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> LiveFirstRunService::readFiles(QStringList links, QList<BusinessSources::File> files) {
    QPointer<BusinessStore> business = links_.business ? links_.business() : nullptr;
    if (!business) co_return;
    co_await business->read(QString(), std::move(links), std::move(files));
}
