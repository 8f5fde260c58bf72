#pragma once

#include "Quorlith/Platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Every failure of a call to the service, as the screens see it: one case with one short sentence.
class APIError final : public Failure {
public:
    enum class Kind { forbidden, notFound, conflict, server, noSession, unauthorized, network, timeout, badResponse, notOnServer };

    static APIError forbidden(QString text) { return APIError(Kind::forbidden, 0, std::move(text)); }
    static APIError notFound(QString text) { return APIError(Kind::notFound, 0, std::move(text)); }
    static APIError conflict(QString text) { return APIError(Kind::conflict, 0, std::move(text)); }
    static APIError server(int status, QString text) { return APIError(Kind::server, status, std::move(text)); }
    static APIError noSession() { return APIError(Kind::noSession); }
    static APIError unauthorized() { return APIError(Kind::unauthorized); }
    static APIError network() { return APIError(Kind::network); }
    static APIError timeout() { return APIError(Kind::timeout); }
    static APIError badResponse() { return APIError(Kind::badResponse); }
    static APIError notOnServer() { return APIError(Kind::notOnServer); }

    [[nodiscard]] Kind kind() const { return kind_; }
    // The status of a `server` error (0 when the answer was not HTTP).
    [[nodiscard]] int status() const { return status_; }
    // The payload text as the server or the routine gave it, unchanged.
    [[nodiscard]] const QString& payload() const { return payload_; }
    // The user's sentence (errorDescription): payload texts with former host names rewritten.
    [[nodiscard]] QString text() const override;

    friend bool operator==(const APIError& a, const APIError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_ && a.payload_ == b.payload_;
    }

private:
    explicit APIError(Kind kind, int status = 0, QString payload = {})
        : kind_(kind), status_(status), payload_(std::move(payload)) {}
    Kind kind_;
    int status_;
    QString payload_;
};

// The fixed sentences the request routines use when the server gives none of its own.
namespace Fallback {
inline const QString noStream = QStringLiteral("No stream.");
inline const QString notFound = QStringLiteral("Not found.");
inline const QString forbidden = QStringLiteral("This account is not allowed to do that.");
inline const QString conflict = QStringLiteral("That changed on the server. Refresh and try again.");
inline const QString tooMany = QStringLiteral("Too many tries in a row. Wait a minute and try again.");
inline const QString notSetUp = QStringLiteral("That part of quorlith is not set up yet.");
inline const QString serverFailed = QStringLiteral("The server could not do that right now. Try again.");
// The fallback of a failure status that has no sentence of its own (429, 503 or any other).
[[nodiscard]] QString forStatus(int status);
}

namespace ServerMessages {
// The server's own sentence in a failed answer's JSON body, or nothing.
[[nodiscard]] std::optional<QString> serverMessage(const QByteArray& body, int status);
// Whether an answer means this server lacks the route: an HTML page with a success or 404 status,
// or a 404 whose JSON "code" is "not_on_server". `isHttp` is false when there was no HTTP answer.
[[nodiscard]] bool isNotOnServer(const QByteArray& body, const QByteArray& contentType, int status, bool isHttp);
}
