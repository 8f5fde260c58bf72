#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>
#include <qcoro/qcorotask.h>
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
    bool timedOut = false;          // the idle timeout fired
    QString transportError;         // set when there was no HTTP answer
};

// Sends on `manager` and waits for the whole answer. `idleSeconds` bounds the wait for data: it restarts
// whenever bytes move in either direction. A reply sent in a `scope` is aborted when the scope closes.
QCoro::Task<Result> exchange(QNetworkAccessManager* manager, RequestScope* scope, QNetworkRequest request,
                             QByteArray method, std::optional<QByteArray> body, double idleSeconds);

// Arms the idle timeout on a reply; the flag turns true when it fired (the reply is aborted then).
void armIdleTimeout(QNetworkReply* reply, double idleSeconds, std::shared_ptr<bool> timedOut);

}
