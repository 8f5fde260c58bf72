#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class RequestScope;

// The transport under every service routine: the context's network manager on the GUI thread, and the
// per-request idle timeout that tells "timed out" apart from other failures.
namespace Network {

// Resolves a service path against the base through the one request-path guard (RequestPath::resolve):
// anything it refuses gives nothing, and nothing may be sent.
[[nodiscard]] std::optional<QUrl> resolve(const QUrl& base, const QString& path);

// A request with the protocol's defaults for the service (same-origin redirects only).
[[nodiscard]] QNetworkRequest request(const QUrl& url);

struct Result {
    bool isHttp = false;
    int status = 0;                 // 0 when the answer is not HTTP
    QByteArray body;
    QByteArray contentType;
    std::optional<QByteArray> etag;  // the "ETag" header, when the answer had one
    std::optional<QByteArray> date;  // the "Date" header, when the answer had one
    bool timedOut = false;          // the idle timeout fired
    QString transportError;         // set when there was no HTTP answer
};

// Sends on `manager` and waits for the whole answer. `idleSeconds` bounds the wait for data: it restarts
// whenever bytes move in either direction. A reply sent in a `scope` is aborted when the scope closes.
QCoro::Task<Result> exchange(QNetworkAccessManager* manager, RequestScope* scope, QNetworkRequest request,
                             QByteArray method, std::optional<QByteArray> body, double idleSeconds);

// `co_await Network::finished(reply)` waits for the reply's end, and only for its first `finished`.
// QCoro's own awaiter of a reply stays connected for good, and Qt 6.4 emits `finished` a second time
// for a reply aborted while its answer was already queued (a stop that lands between the answer's
// arrival and its delivery): that second emission would resume a coroutine that has ended and been
// freed. The waiter resumes inside the first emission, as QCoro's does.
class ReplyFinished final {
public:
    explicit ReplyFinished(QNetworkReply* reply);
    [[nodiscard]] bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> reply_;
};
[[nodiscard]] inline ReplyFinished finished(QNetworkReply* reply) { return ReplyFinished(reply); }

// Arms the idle timeout on a reply; the flag turns true when it fired (the reply is aborted then).
void armIdleTimeout(QNetworkReply* reply, double idleSeconds, std::shared_ptr<bool> timedOut);

}
