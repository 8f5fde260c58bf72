#include "Quorlith/Service/Network.h"

#include <algorithm>

#include "Quorlith/Service/RequestPath.h"
#include "Quorlith/Service/RequestScope.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace Network {

std::optional<QUrl> resolve(const QUrl& base, const QString& path) { return RequestPath::resolve(base, path); }

QNetworkRequest request(const QUrl& url) {
    QNetworkRequest made(url);
    made.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    made.setTransferTimeout(0);  // our own idle timeout decides, so a timeout is never read as a cancel
    return made;
}

ReplyFinished::ReplyFinished(QNetworkReply* reply) : reply_(reply) {}

bool ReplyFinished::await_ready() const noexcept { return !reply_ || reply_->isFinished(); }

void ReplyFinished::await_suspend(std::coroutine_handle<> waiter) {
    // The reply is the context: a reply deleted unfinished drops the connection with it (its waiter
    // then never resumes, as with QCoro's awaiter; our replies are deleted only after their end).
    auto resumed = std::make_shared<bool>(false);
    QObject::connect(reply_, &QNetworkReply::finished, reply_, [resumed, waiter] {
        if (std::exchange(*resumed, true)) return;
        waiter.resume();
    });
}

CappedBody::CappedBody(QNetworkReply* reply, qsizetype cap) : QObject(reply), reply_(reply), cap_(cap) {
    connect(reply, &QNetworkReply::readyRead, this, &CappedBody::gather);
}

void CappedBody::gather() {
    if (!reply_->isOpen()) return;
    if (tooLarge_) {
        (void)reply_->skip(reply_->bytesAvailable());
        return;
    }
    // One byte past the cap is enough to know. Only what has come is read: a read asked for more
    // holds a buffer of the whole size asked, however little came.
    const qint64 want = std::min<qint64>(reply_->bytesAvailable(), cap_ + 1 - body_.size());
    if (want <= 0) return;
    body_.append(reply_->read(want));
    if (body_.size() <= cap_) return;
    tooLarge_ = true;
    body_ = QByteArray();
    (void)reply_->skip(reply_->bytesAvailable());
    // Ended in the next turn, so the reply is not torn down inside its own signal.
    QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
}

QByteArray CappedBody::take() {
    gather();
    return std::exchange(body_, QByteArray());
}

void armIdleTimeout(QNetworkReply* reply, double idleSeconds, std::shared_ptr<bool> timedOut) {
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(std::max(1, int(idleSeconds * 1000.0)));
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    const auto restart = [timer] { timer->start(); };
    QObject::connect(reply, &QNetworkReply::readyRead, timer, restart);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, restart);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();
}

QString transportFailure(const QUrl& url, const Result& result) {
    return QStringLiteral("request to %1 failed: %2")
        .arg(url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo),
             result.timedOut ? QStringLiteral("no data in time") : result.transportError);
}

QCoro::Task<Result> exchange(QNetworkAccessManager* manager, RequestScope* scope, QNetworkRequest request,
                             QByteArray method, std::optional<QByteArray> body, double idleSeconds) {
    // A POST or PUT without a body still says its length: a server may otherwise wait for a body
    // until its read timeout, or refuse the request.
    if (!body && (method == "POST" || method == "PUT" || method == "PATCH"))
        request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    QNetworkReply* reply = body ? manager->sendCustomRequest(request, method, *body)
                                : manager->sendCustomRequest(request, method);
    if (scope) scope->track(reply);
    auto timedOut = std::make_shared<bool>(false);
    armIdleTimeout(reply, idleSeconds, timedOut);
    auto* gathered = new CappedBody(reply, maxAnswerBytes);
    co_await finished(reply);

    Result result;
    // Qt also reports 4xx/5xx as errors: an answer is HTTP when it has a status, whatever error() says.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.isHttp = status.isValid();
    result.status = result.isHttp ? status.toInt() : 0;
    result.body = gathered->take();
    result.tooLarge = gathered->tooLarge();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (result.contentType.isEmpty()) result.contentType = reply->rawHeader("Content-Type");
    if (reply->hasRawHeader("ETag")) result.etag = reply->rawHeader("ETag");
    if (reply->hasRawHeader("Date")) result.date = reply->rawHeader("Date");
    result.timedOut = *timedOut;
    if (!result.isHttp) {
        result.transportError = reply->errorString();
        result.transportCode = reply->error();
    }
    reply->deleteLater();
    co_return result;
}

}
