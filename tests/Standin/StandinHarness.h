/*
 * Runs a server executable as a child process and talks to it over HTTP from inside a test.
 * Session ties the parts together: open() starts a Standin, hands the address it printed to a
 * Client, and keeps the token that the sign-in returns, while close() takes them down in reverse.
 * Client calls block until the reply finishes or the wait runs out, so a test reads as a plain
 * sequence of steps. Failures are not thrown; they show as an empty base, a status of 0, an empty
 * JSON object or an empty token, which the caller has to check.
 */
#pragma once

// The stand-in as its tests drive it: the real executable started on a free port, and a small HTTP
// client that signs in the way the application does.

#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

namespace StandinHarness {

// Put into the child's environment by Standin and sent back as a header by Client::admin(), so
// both sides have to take it from here.
inline const QByteArray adminKey = "standin-test-admin";
inline const QString clientId = QStringLiteral("client_quorlith_standin");

// A path from the build wins when the macro is defined, and it must expand to a quoted literal for
// QStringLiteral. The fallback is relative to the test executable's folder, so the working
// directory does not matter.
inline QString binaryPath() {
#ifdef QL_STANDIN_BINARY
    return QStringLiteral(QL_STANDIN_BINARY);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../standin/quorlith-standin");
#endif
}

// The URL alphabet without trailing "=" is the form PKCE requires for the verifier and the
// challenge; 32 bytes become 43 characters.
inline QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// One running stand-in, ended with the test that started it.
class Standin {
public:
    explicit Standin(QStringList arguments = {}) {
        // Starts from the inherited environment, since setting a process environment replaces the
        // whole of it, and must be done before start().
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QL_STANDIN_ADMIN_KEY"), QString::fromLatin1(adminKey));
        process.setProcessEnvironment(environment);
        // Only standard error is passed through to the test's own output. Standard output stays
        // readable here, because the address arrives on it.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(binaryPath(), arguments << QStringLiteral("--port") << QStringLiteral("0") << QStringLiteral("--quiet")
                                              << QStringLiteral("--exit-with-parent"));
        if (!process.waitForStarted(10000)) return;
        waitUntil([this] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, QLTest::waitMs);
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        const QString prefix = QStringLiteral("quorlith-standin listening on ");
        if (line.startsWith(prefix)) base = line.mid(prefix.size());
    }
    ~Standin() {
        // Asks for a normal exit first and forces it only after ten seconds.
        process.terminate();
        if (!process.waitForFinished(10000)) process.kill();
    }

    QProcess process;
    QString base;  // "http://127.0.0.1:PORT", empty when it did not start
};

// What is left of a reply once it is deleted. A status of 0 means that no HTTP status was
// received.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray location;
    QByteArray etag;
    // A body that is not a JSON object gives an empty object, so a lookup in it yields an
    // undefined value instead of failing.
    [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

struct Event {
    QString name;
    QString id;
    QJsonObject data;
};

// An empty token or business leaves its header out altogether, which is how a test sends a request
// without signing in.
inline QNetworkRequest request(const QString& url, const QString& token, const QByteArray& business = {}) {
    QNetworkRequest req{QUrl(url)};
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!token.isEmpty()) req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (!business.isEmpty()) req.setRawHeader("x-quorlith-business", business);
    return req;
}

class Client {
public:
    explicit Client(QString base) : base(std::move(base)) {}

    Answer send(const QByteArray& method, const QString& path, const QString& token = {},
                const std::optional<QJsonObject>& body = std::nullopt, const QList<std::pair<QByteArray, QByteArray>>& headers = {}) {
        QNetworkRequest req = request(base + path, token);
        // Runs after the token is set, so an Authorization entry here replaces it; entries with an
        // empty value are skipped.
        for (const auto& [name, value] : headers)
            if (!value.isEmpty()) req.setRawHeader(name, value);
        QByteArray data;
        // An absent body sends no content type, while an empty object is still a body and goes out
        // as "{}".
        if (body) {
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            data = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        }
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(req, method, data));
        waitUntil([&] { return reply->isFinished(); }, QLTest::waitMs);
        // Copies all that is needed before the reply is deleted on return. After a wait that ran
        // out, this holds whatever had arrived.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->rawHeader("Location"), reply->rawHeader("ETag")};
    }

    // Reads an event stream until `enough` says so, the server ends it, or the watchdog fires.
    QList<Event> events(const QString& path, const QString& token, const std::function<bool(const QList<Event>&)>& enough,
                        int* status = nullptr) {
        QNetworkRequest req = request(base + path, token);
        req.setRawHeader("Accept", "text/event-stream");
        std::unique_ptr<QNetworkReply> reply(network.get(req));
        QList<Event> events;
        QByteArray buffer;
        Event pending;
        // Cuts complete lines off the buffer and keeps an unfinished tail for the next read: from
        // "id: 7\neve" it takes "id: 7" and leaves "eve". Each data line is parsed as a JSON
        // document of its own.
        const auto read = [&] {
            buffer += reply->readAll();
            qsizetype end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                const QByteArray line = buffer.left(end);
                buffer.remove(0, end + 1);
                if (line.startsWith("id: ")) pending.id = QString::fromUtf8(line.mid(4));
                else if (line.startsWith("event: ")) pending.name = QString::fromUtf8(line.mid(7));
                else if (line.startsWith("data: ")) pending.data = QJsonDocument::fromJson(line.mid(6)).object();
                else if (line.isEmpty() && !pending.name.isEmpty()) events.append(std::exchange(pending, Event{}));
            }
        };
        QObject::connect(reply.get(), &QNetworkReply::readyRead, read);
        waitUntil([&] { return enough(events) || reply->isFinished(); }, QLTest::waitMs);
        // Picks up bytes that came in after the last signal, so the list can hold more events than
        // `enough` asked for.
        read();
        if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Ends a stream that may still be open while the variables captured by the connected
        // lambda exist; they are destroyed before the reply.
        reply->abort();
        return events;
    }

    // The hosted sign-in as the application does it: authorize with PKCE, then exchange the code.
    QJsonObject signIn() {
        const QString verifier = base64Url(randomBytes(32));
        // The hash covers the verifier's text, not the 32 random bytes behind it, because the text
        // is what the exchange sends.
        const QString challenge = base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
        // The code comes from the query of the redirect's Location. Without a redirect it is
        // empty, and the exchange then answers without a token.
        const QUrlQuery callback(QUrl(QString::fromUtf8(authorize(challenge, QStringLiteral("s-1")).location)).query());
        return send("POST", QStringLiteral("/user_management/authenticate"), {},
                    QJsonObject{{QStringLiteral("client_id"), clientId},
                                {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                {QStringLiteral("code"), callback.queryItemValue(QStringLiteral("code"))},
                                {QStringLiteral("code_verifier"), verifier}})
            .json();
    }

    // The access token of a fresh sign-in.
    QString signInToken() { return signIn().value(QStringLiteral("access_token")).toString(); }

    // The demo's admin view of a route.
    Answer admin(const QString& path) { return send("GET", path, {}, std::nullopt, {{"x-standin-key", adminKey}}); }

    // Gives the raw answer, so a test can look at the redirect itself or try another redirect
    // address.
    Answer authorize(const QString& challenge, const QString& state, const QString& redirect = QStringLiteral("kov://auth/callback")) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), clientId);
        query.addQueryItem(QStringLiteral("redirect_uri"), redirect);
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("provider"), QStringLiteral("authkit"));
        query.addQueryItem(QStringLiteral("code_challenge"), challenge);
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        query.addQueryItem(QStringLiteral("state"), state);
        return send("GET", QStringLiteral("/user_management/authorize?") + query.toString(QUrl::FullyEncoded));
    }

    static QByteArray randomBytes(int count) {
        QByteArray bytes(count, Qt::Uninitialized);
        // The upper bound is exclusive, so values run from 0 to 255, and each uninitialized byte
        // is overwritten.
        for (char& byte : bytes) byte = char(QRandomGenerator::global()->bounded(256));
        return bytes;
    }

    QString base;
    QNetworkAccessManager network;
};

// A fresh stand-in with a signed-in client, for a route test class to take as a second base: open() in
// init() (or initTestCase()), close() in the matching cleanup.
struct Session {
    std::unique_ptr<Standin> standin;
    std::unique_ptr<Client> client;
    QString token;

    // Empty when the stand-in runs and the sign-in gave a token, else what went wrong.
    [[nodiscard]] QString open(QStringList arguments = {}) {
        standin = std::make_unique<Standin>(std::move(arguments));
        // Leaves before a client is made, as without an address there is nothing to sign in to;
        // the message names the path tried.
        if (standin->base.isEmpty()) return QStringLiteral("no stand-in at ") + binaryPath();
        client = std::make_unique<Client>(standin->base);
        token = client->signInToken();
        return token.isEmpty() ? QStringLiteral("the sign-in gave no token") : QString();
    }
    void close() {
        // The client goes first, so its network manager drops its connections before the server
        // ends. Resetting an empty pointer does nothing, so this also works after a failed open().
        client.reset();
        standin.reset();
    }
};

// Reads the middle of the three dot-separated parts, "b" in "a.b.c", without looking at the
// signature. Text without dots gives an empty object.
inline QJsonObject payloadOf(const QString& jwt) {
    return QJsonDocument::fromJson(QByteArray::fromBase64(jwt.section(QLatin1Char('.'), 1, 1).toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

// The parameter hides the constant clientId above: this is the caller's own value for the message,
// not the sign-in's client.
inline QJsonObject turn(const QString& words, const QString& clientId) {
    return {{QStringLiteral("message"), words}, {QStringLiteral("clientId"), clientId}};
}

}
