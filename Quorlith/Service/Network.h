#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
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

// The most of an answer's body any exchange takes in. The service's largest answers (a long chat, a
// workspace's lists) are a few megabytes; past this the reply is aborted while it arrives, and the
// answer reads as unreadable ("The server sent something unreadable.").
inline constexpr qsizetype maxAnswerBytes = qsizetype(32) * 1024 * 1024;

struct Result {
    bool isHttp = false;
    int status = 0;                 // 0 when the answer is not HTTP
    QByteArray body;
    QByteArray contentType;
    std::optional<QByteArray> etag;  // the "ETag" header, when the answer had one
    std::optional<QByteArray> date;  // the "Date" header, when the answer had one
    bool timedOut = false;          // the idle timeout fired
    bool tooLarge = false;          // the body passed maxAnswerBytes: it was cut off and is empty here
    QString transportError;         // set when there was no HTTP answer
    QNetworkReply::NetworkError transportCode = QNetworkReply::NoError;  // likewise, what kind of failure
};

// The log's line for an exchange that got no HTTP answer: the address without its query or user info
// (either may carry a value of the person's) and what the network said, a refused certificate's reason
// among it.
[[nodiscard]] QString transportFailure(const QUrl& url, const Result& result);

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

// Gathers a reply's body as it arrives, up to `cap` bytes: one byte more empties it, sets `tooLarge`
// and aborts the reply, so no more than the cap and one read are ever held. Made a child of the reply
// before it can have data; take() the body once it finished.
class CappedBody final : public QObject {
public:
    CappedBody(QNetworkReply* reply, qsizetype cap);
    // What was gathered, with whatever the reply still holds.
    [[nodiscard]] QByteArray take();
    [[nodiscard]] bool tooLarge() const { return tooLarge_; }

private:
    void gather();
    QNetworkReply* reply_;
    qsizetype cap_;
    QByteArray body_;
    bool tooLarge_ = false;
};

// Arms the idle timeout on a reply; the flag turns true when it fired (the reply is aborted then).
void armIdleTimeout(QNetworkReply* reply, double idleSeconds, std::shared_ptr<bool> timedOut);

}
