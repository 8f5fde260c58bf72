#include "Quorlith/Runner/RunnerHttp.h"

#include "Quorlith/Service/Network.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcRunnerHttp, "com.kovsolutions.quorlith.runner")

}

namespace RunnerHttp {

static_assert(bodyCap == Network::maxAnswerBytes, "the runner's answers are bounded as the service's are");

QCoro::Task<Answer> send(QPointer<QNetworkAccessManager> manager, QNetworkRequest request, QByteArray method, std::optional<QByteArray> body, double timeout,
                         CancelToken cancel, qint64 limit) {
    Answer answer;
    if (isCancelled(cancel) || !manager) {
        answer.cancelled = true;
        answer.error = QNetworkReply::OperationCanceledError;
        answer.errorText = QStringLiteral("cancelled");
        co_return answer;
    }
    request.setTransferTimeout(0);
    QNetworkReply* reply = body ? manager->sendCustomRequest(request, method, *body) : manager->sendCustomRequest(request, method);
    auto timedOut = std::make_shared<bool>(false);
    const double seconds = std::isfinite(timeout) && timeout > 0 ? std::min(timeout, 86400.0) : 60.0;
    Network::armIdleTimeout(reply, seconds, timedOut);
    auto aborted = std::make_shared<bool>(false);
    // The body is taken as it arrives, never more than the cap: past it the rest is dropped and the
    // request is ended.
    const qint64 cap = std::clamp<qint64>(limit, 0, bodyCap);
    auto* capped = new Network::CappedBody(reply, cap);
    if (cancel)
        QObject::connect(cancel.get(), &Cancellation::cancelled, reply, [reply, aborted] {
            *aborted = true;
            reply->abort();
        });
    co_await Network::finished(reply);

    QByteArray received = capped->take();
    const bool tooLarge = capped->tooLarge();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.isHttp = status.isValid() && !*aborted && !*timedOut && !tooLarge;
    answer.status = answer.isHttp ? status.toInt() : 0;
    if (answer.isHttp) answer.body = std::move(received);
    answer.error = reply->error();
    answer.timedOut = *timedOut;
    answer.cancelled = *aborted;
    answer.tooLarge = tooLarge;
    if (answer.tooLarge) qCWarning(lcRunnerHttp) << "an answer larger than" << cap << "bytes was cut off";
    if (!answer.isHttp) answer.errorText = reply->errorString();
    reply->deleteLater();
    co_return answer;
}

}

RequestFailure::RequestFailure(const RunnerHttp::Answer& answer) : detail_(answer.errorText) {
    if (answer.tooLarge) kind_ = Kind::tooLarge;
    else if (answer.timedOut) kind_ = Kind::timedOut;
    else if (answer.cancelled) kind_ = Kind::cancelled;
    else {
        switch (answer.error) {
        case QNetworkReply::ConnectionRefusedError: kind_ = Kind::cannotConnect; break;
        case QNetworkReply::HostNotFoundError: kind_ = Kind::hostNotFound; break;
        case QNetworkReply::RemoteHostClosedError: kind_ = Kind::connectionLost; break;
        case QNetworkReply::TimeoutError: kind_ = Kind::timedOut; break;
        default: kind_ = Kind::other;
        }
    }
}

QString RequestFailure::text() const {
    switch (kind_) {
    case Kind::timedOut: return QStringLiteral("The request timed out.");
    case Kind::cannotConnect: return QStringLiteral("Could not connect to the server.");
    case Kind::hostNotFound: return QStringLiteral("A server with the specified hostname could not be found.");
    case Kind::connectionLost: return QStringLiteral("The network connection was lost.");
    case Kind::cancelled: return QStringLiteral("cancelled");
    case Kind::tooLarge: return QStringLiteral("The answer was larger than 32 MB, so this Mac stopped reading it.");
    case Kind::other: break;
    }
    return detail_.isEmpty() ? QStringLiteral("The request failed.") : detail_;
}

bool RequestFailure::nothingAnswered() const {
    return kind_ == Kind::timedOut || kind_ == Kind::cannotConnect || kind_ == Kind::hostNotFound ||
           kind_ == Kind::connectionLost;
}
