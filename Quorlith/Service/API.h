#pragma once

#include "Quorlith/Service/APIError.h"
#include "Quorlith/Wire/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AccessTokens;
class Notices;
class QNetworkAccessManager;
class RequestScope;
class ServerFeatures;
class SnapshotCache;

// The one way the application talks to the service. A small value: the service base, the token store
// that hands out access tokens and the links below. Every routine is a coroutine on the GUI thread.
//
// The context makes the signed-out value (no business, no scope); each account session makes its own,
// with its business and its request scope: when the session closes the scope, its requests are aborted
// and nothing more is sent in its name.
//
// Paths are relative and start with exactly one "/"; a path that would leave the service's origin
// (another scheme, host or port) is refused before anything, and never a token, is sent. Ids and other
// free text inside a path segment go through encodePathSegment; query values through encodeQueryValue.
class API {
public:
    // What the routines use besides base and tokens. `network` is required; the others may be null.
    struct Links {
        QNetworkAccessManager* network = nullptr;
        Notices* notices = nullptr;              // hears "quorlith.unauthorized" on a 401
        QPointer<ServerFeatures> features;       // told which optional routes the server has
        SnapshotCache* snapshots = nullptr;      // keeps the launch answers
        std::optional<QString> business;         // sent as "x-quorlith-business"
        QPointer<RequestScope> scope;            // the owner's requests; see `scoped`
        bool scoped = false;                     // true: nothing is sent once the scope closed or died
        QUrl deskSession;                        // the remote desktop's session endpoint (none: empty)
    };

    API(QUrl base, AccessTokens* tokens, Links links);

    [[nodiscard]] const QUrl& base() const { return base_; }
    [[nodiscard]] AccessTokens* tokens() const { return tokens_; }
    [[nodiscard]] const Links& links() const { return links_; }
    [[nodiscard]] QNetworkAccessManager* network() const { return links_.network; }
    // The business this value speaks for (every store remembers it with its loads).
    [[nodiscard]] const std::optional<QString>& business() const { return links_.business; }
    // False once the owner's scope closed: an answer that arrives now belongs to nobody.
    [[nodiscard]] bool open() const;
    // The same value for another business (same scope).
    [[nodiscard]] API forBusiness(std::optional<QString> business) const;

    // The typed request: sends the body (when given) as JSON and decodes the answer as T
    // (`T::fromJson`). A successful GET hands its raw body to the launch snapshot writer.
    // Throws APIError, or the token store's error unchanged.
    template <class T>
    QCoro::Task<T> request(QString method, QString path, std::optional<QJsonValue> body, double timeout);

    // The typed request together with the service's clock: the answer's "Date" header, for a caller that
    // must count a time the service gave (an expiry) from the service's now rather than this computer's.
    template <class T>
    struct Dated {
        T answer;
        std::optional<QDateTime> serverDate;  // none without a readable "Date" header
    };
    template <class T>
    QCoro::Task<Dated<T>> requestDated(QString method, QString path, std::optional<QJsonValue> body, double timeout);

    // A read: the typed request with method "GET" and no body, sent once more at once when the first
    // attempt fails with `network` or `timeout`.
    template <class T>
    QCoro::Task<T> get(QString path, double timeout);

    // A read as `get` whose answer is read and decoded on a worker thread: for a large answer that a
    // poll brings again and again (a whole thread), so the window does not hold still while megabytes
    // of JSON become records. T must be plain values that `T::fromJson` makes from its input alone.
    template <class T>
    QCoro::Task<T> getDecodedOffThread(QString path, double timeout);

    // A conditional read: sends "If-None-Match" with the tag when one is given and asks past any local
    // cache. The answer is none exactly when the service said "not modified" (the tag then is the one
    // sent); otherwise the decoded answer and the answer's "ETag" (none without one). 401, a missing
    // route fail as in `request` (`unauthorized`, `notOnServer`); every other failure status, 403, 404
    // and 409 among them, is `server`. Sent once.
    template <class T>
    struct IfChanged {
        std::optional<T> answer;
        std::optional<QString> etag;
    };
    template <class T>
    QCoro::Task<IfChanged<T>> getIfChanged(QString path, std::optional<QString> etag, double timeout);

    // A request whose answer is raw bytes (exports, pictures, audio).
    QCoro::Task<QByteArray> requestData(QString method, QString path, double timeout);

    // A GET with a token in hand; returns the HTTP status (0 when the answer is not HTTP) and drops the
    // body. Transport errors are thrown as they are (a TransportError).
    QCoro::Task<int> getWithToken(QString path, QString token);

    // One multipart part named "file"; success has no value.
    QCoro::Task<> upload(QString path, QByteArray data, QString fileName, QString contentType, double timeout);

    // One path segment, percent-encoded: unreserved characters, sub-delimiters, ":" and "@" stay, and
    // "." and ".." are encoded too, so a segment can never walk up the path.
    [[nodiscard]] static QString encodePathSegment(const QString& segment);
    // One query value: everything but the unreserved characters is encoded ("&", "=", "+", "#", "?").
    [[nodiscard]] static QString encodeQueryValue(const QString& value);

    // The answer of one exchange, after the shared status handling. Public for the routines' templates.
    struct Answer {
        QByteArray body;
        int status = 0;
        int snapshotGeneration = 0;  // the launch snapshots' generation when the request left
        std::optional<QDateTime> serverDate;  // the answer's "Date" header, when readable
    };
    // The typed routine up to decoding: token, headers, send, 401, missing route, status table.
    QCoro::Task<Answer> send(QString method, QString path, std::optional<QJsonValue> body, double timeout);
    // The conditional exchange up to decoding: no body means "not modified".
    struct ConditionalAnswer {
        std::optional<QByteArray> body;
        std::optional<QString> etag;
    };
    QCoro::Task<ConditionalAnswer> sendIfChanged(QString path, std::optional<QString> etag, double timeout);
    // The one request to an absolute address: POST to the remote desktop's session endpoint
    // (`links().deskSession`), with the token and the usual headers and status handling. The endpoint
    // must be https, or plain http on a loopback host while the service base is one too; otherwise
    // nothing is sent. Never repeated.
    template <class T>
    QCoro::Task<T> requestDeskSession(std::optional<QJsonValue> body, double timeout);
    QCoro::Task<Answer> sendToDeskSession(std::optional<QJsonValue> body, double timeout);
    // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT", RFC 9110) in UTC; none when it is not one.
    [[nodiscard]] static std::optional<QDateTime> parseHttpDate(const QByteArray& text);
    // Whether `endpoint` may receive the token, for a service at `base` (see requestDeskSession).
    [[nodiscard]] static bool acceptableDeskEndpoint(const QUrl& endpoint, const QUrl& base);

    // Runs `work` (which throws nothing) on the application's pool; done when it has run.
    static QCoro::Task<> runOffThread(std::function<void()> work);
    // Called on the worker once a large answer's decoding has let go of its parse: gives the freed
    // pages back to the system (the worker's allocator would keep them as its own).
    static void releaseDecodingMemory(qsizetype answerBytes);
    // The same on the pool a moment later, for a caller on the GUI thread that has just let go of a
    // large decoded answer (the records were freed into the worker's part of the heap, which only
    // such a walk gives back).
    static void releaseFreedMemoryLater();

    // After a decoded answer: the path's features are offered; a GET's body goes to the snapshot writer.
    void delivered(const QString& method, const QString& path, const Answer& answer, bool keepSnapshot) const;

private:
    QUrl base_;
    AccessTokens* tokens_;
    Links links_;
};

// A transport failure that the request routine does not map (only getWithToken and streams pass them on).
class TransportError final : public Failure {
public:
    explicit TransportError(QString detail, bool timedOut = false) : detail_(std::move(detail)), timedOut_(timedOut) {}
    [[nodiscard]] QString text() const override { return QStringLiteral("Could not reach the server."); }
    [[nodiscard]] const QString& detail() const { return detail_; }
    [[nodiscard]] bool timedOut() const { return timedOut_; }

private:
    QString detail_;
    bool timedOut_;
};

// Decodes an answer body as T; `JSONValue` answers accept an empty body or 204 as null.
namespace APIDecode {
template <class T>
T decode(const API::Answer& answer) {
    if constexpr (std::is_same_v<T, JSONValue>) {
        if (answer.status == 204 || answer.body.isEmpty()) return JSONValue();
    }
    try {
        return T::fromJson(Json::parse(answer.body));
    } catch (const DecodingError&) {
        throw APIError::badResponse();
    }
}
}

template <class T>
QCoro::Task<T> API::request(QString method, QString path, std::optional<QJsonValue> body, double timeout) {
    const Answer answer = co_await send(method, path, std::move(body), timeout);
    T decoded = APIDecode::decode<T>(answer);
    // An empty JSONValue answer decoded nothing, so there is nothing worth keeping for the next launch.
    const bool emptyJsonValue = std::is_same_v<T, JSONValue> && (answer.status == 204 || answer.body.isEmpty());
    delivered(method, path, answer, !emptyJsonValue);
    co_return decoded;
}

template <class T>
QCoro::Task<API::Dated<T>> API::requestDated(QString method, QString path, std::optional<QJsonValue> body, double timeout) {
    const Answer answer = co_await send(method, path, std::move(body), timeout);
    Dated<T> dated{APIDecode::decode<T>(answer), answer.serverDate};
    delivered(method, path, answer, true);
    co_return dated;
}

template <class T>
QCoro::Task<API::IfChanged<T>> API::getIfChanged(QString path, std::optional<QString> etag, double timeout) {
    const ConditionalAnswer answer = co_await sendIfChanged(path, std::move(etag), timeout);
    IfChanged<T> result;
    result.etag = answer.etag;
    if (!answer.body) co_return result;
    try {
        result.answer = T::fromJson(Json::parse(*answer.body));
    } catch (const DecodingError&) {
        throw APIError::badResponse();
    }
    delivered(QStringLiteral("GET"), path, Answer{}, false);
    co_return result;
}

template <class T>
QCoro::Task<T> API::requestDeskSession(std::optional<QJsonValue> body, double timeout) {
    const Answer answer = co_await sendToDeskSession(std::move(body), timeout);
    co_return APIDecode::decode<T>(answer);
}

template <class T>
QCoro::Task<T> API::get(QString path, double timeout) {
    try {
        co_return co_await request<T>(QStringLiteral("GET"), path, std::nullopt, timeout);
    } catch (const APIError& error) {
        if (error.kind() != APIError::Kind::network && error.kind() != APIError::Kind::timeout) throw;
    }
    co_return co_await request<T>(QStringLiteral("GET"), path, std::nullopt, timeout);
}

template <class T>
QCoro::Task<T> API::getDecodedOffThread(QString path, double timeout) {
    const QString method = QStringLiteral("GET");
    std::optional<Answer> answer;
    try {
        answer = co_await send(method, path, std::nullopt, timeout);
    } catch (const APIError& error) {
        if (error.kind() != APIError::Kind::network && error.kind() != APIError::Kind::timeout) throw;
    }
    if (!answer) answer = co_await send(method, path, std::nullopt, timeout);
    // The worker writes the record or its failure; they are read here once it has finished.
    auto decoded = std::make_shared<std::optional<T>>();
    auto failure = std::make_shared<std::exception_ptr>();
    std::function<void()> work = [decoded, failure, body = *answer] {
        try {
            decoded->emplace(APIDecode::decode<T>(body));
        } catch (...) {
            *failure = std::current_exception();
        }
        releaseDecodingMemory(body.body.size());
    };
    co_await runOffThread(std::move(work));
    if (*failure) std::rethrow_exception(*failure);
    delivered(method, path, *answer, true);
    co_return std::move(**decoded);
}
