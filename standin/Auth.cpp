/*
 * Hands out one-time codes, trades them for signed access tokens and rotating refresh tokens, and
 * checks those access tokens later. The authorize step stores a code with its PKCE challenge,
 * authenticate passes the body on to exchangeCode or renew, and both end in issue, which builds
 * the token pair. The maps of codes, sessions and refresh tokens live in memory behind one mutex.
 * The signing key is drawn in the constructor, so a token is accepted only by the Auth object that
 * issued it.
 */
#include "Auth.h"

#include "Http.h"
#include "Options.h"
#include "Workspace.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Ten minutes, 600,000 ms, added to the current time when a code is stored.
constexpr qint64 codeLifetimeMs = 10 * 60 * 1000;
const QString callbackUri = QStringLiteral("kov://auth/callback");

// Uses the system generator, which is fit for key material. The array starts uninitialized, and
// generate writes all 32 bytes before it is returned.
QByteArray randomKey() {
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(key.begin(), key.end());
    return key;
}

// Qt takes the message first and the key second, the reverse of this function. Both are byte
// arrays, so a swap would still compile and yield wrong signatures. The result is 32 raw bytes,
// not text.
QByteArray sign(const QByteArray& key, const QByteArray& data) {
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// Checks a PKCE challenge or verifier; both length bounds are inclusive. The 43 passed by the
// callers is the length of a SHA-256 digest in unpadded base64url: 32 bytes are 256 bits, at 6
// bits a character.
bool isUrlSafe(const QString& text, int minLength, int maxLength) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._~-]+$"));
    return text.size() >= minLength && text.size() <= maxLength && allowed.match(text).hasMatch();
}

// For requests whose client or return address failed the check: the answer is shown in the
// browser, because there is no address yet that may receive a redirect.
void refusePage(httplib::Response& res, const QString& sentence) {
    res.status = 400;
    const QString page = QStringLiteral("<!doctype html><html><head><title>Sign-in</title></head><body><h1>Sign-in "
                                        "cannot start</h1><p>") +
                         sentence.toHtmlEscaped() + QStringLiteral("</p></body></html>");
    res.set_content(page.toStdString(), "text/html; charset=utf-8");
}

// The OAuth error answer of the authenticate endpoint.
void oauthError(httplib::Response& res, int status, const QString& code, const QString& description) {
    Http::sendJson(res, status, QJsonObject{{QStringLiteral("error"), code}, {QStringLiteral("error_description"), description}});
}

}

QString bearerToken(const QString& authorization) {
    // The prefix is matched with its case and its space, 7 characters in all, which is what mid(7)
    // skips. "Bearer abc " gives "abc".
    if (!authorization.startsWith(QLatin1String("Bearer "))) return {};
    return authorization.mid(7).trimmed();
}

// Options and account are kept as references, so both objects must outlive this one.
Auth::Auth(const Options& options, const Account& account)
    : options_(options), account_(account), signingKey_(randomKey()) {}

// Failures come in two kinds. A wrong client or return address ends in a 400 page; once both are
// accepted, later problems travel to the callback as error items, so these two checks must stay
// first.
void Auth::authorize(const httplib::Request& req, httplib::Response& res) {
    const QString clientId = Http::queryValue(req, QStringLiteral("client_id"));
    const QString redirect = Http::queryValue(req, QStringLiteral("redirect_uri"));
    // Never redirect anywhere but the registered callback of the known client.
    if (clientId != options_.clientId) return refusePage(res, QStringLiteral("This application is not known here."));
    if (redirect != callbackUri) return refusePage(res, QStringLiteral("The return address is not registered."));

    const QString state = Http::queryValue(req, QStringLiteral("state"));
    QStringList answer;  // query items of the callback, each value percent-encoded
    auto item = [&answer](const char* key, const QString& value) {
        // Encoding keeps a value from breaking the query apart: "a&b" becomes "a%26b".
        answer << QLatin1String(key) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    const QString provider = Http::queryValue(req, QStringLiteral("provider"));
    const QString challenge = Http::queryValue(req, QStringLiteral("code_challenge"));
    QString problem;
    // The first failing test sets the message and the rest are skipped. An empty provider passes,
    // as does "authkit".
    if (Http::queryValue(req, QStringLiteral("response_type")) != QLatin1String("code"))
        problem = QStringLiteral("Only the authorization code flow is offered.");
    else if (!provider.isEmpty() && provider != QLatin1String("authkit"))
        problem = QStringLiteral("Unknown sign-in provider.");
    else if (Http::queryValue(req, QStringLiteral("code_challenge_method")) != QLatin1String("S256") ||
             !isUrlSafe(challenge, 43, 128))
        problem = QStringLiteral("A PKCE challenge with the S256 method is required.");
    if (problem.isEmpty()) {
        // The demo person signs in at once: there is no page to fill in.
        const QString code = Http::randomToken(24);
        {
            // The lock covers just the insertion. The challenge is stored with the code so that
            // exchangeCode can demand the matching verifier.
            std::lock_guard lock(mutex_);
            codes_.insert(code, Code{challenge, Http::nowMs() + codeLifetimeMs});
        }
        item("code", code);
    } else {
        item("error", QStringLiteral("invalid_request"));
        item("error_description", problem);
    }
    // The state goes back on success and on error alike, so the client can match the answer to its
    // request.
    if (!state.isEmpty()) item("state", state);
    res.set_redirect(QString(callbackUri + QLatin1Char('?') + answer.join(QLatin1Char('&'))).toStdString(), 302);
}

// The body and the client are checked before the grant type is looked at, so exchangeCode and
// renew can rely on both.
void Auth::authenticate(const httplib::Request& req, httplib::Response& res) {
    const std::optional<QJsonObject> body = Http::jsonBody(req);
    if (!body) return oauthError(res, 400, QStringLiteral("invalid_request"), QStringLiteral("The body must be a JSON object."));
    if (body->value(QStringLiteral("client_id")).toString() != options_.clientId)
        return oauthError(res, 400, QStringLiteral("invalid_client"), QStringLiteral("This application is not known here."));
    const QString grant = body->value(QStringLiteral("grant_type")).toString();
    if (grant == QLatin1String("authorization_code")) return exchangeCode(*body, res);
    if (grant == QLatin1String("refresh_token")) return renew(*body, res);
    oauthError(res, 400, QStringLiteral("unsupported_grant_type"), QStringLiteral("Use authorization_code or refresh_token."));
}

// Takes the code out of the map before testing expiry or verifier, so a failed attempt uses it up
// too. The lock is held through issue, which needs it.
void Auth::exchangeCode(const QJsonObject& body, httplib::Response& res) {
    const QString code = body.value(QStringLiteral("code")).toString();
    const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
    std::unique_lock lock(mutex_);
    // A code is good once, whatever happens next.
    const std::optional<Code> found = codes_.contains(code) ? std::optional(codes_.take(code)) : std::nullopt;
    // Unknown and expired codes get the same answer. A code still counts in the very millisecond
    // it expires.
    if (!found || found->expiresAtMs < Http::nowMs())
        return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("The code is unknown, used or expired."));
    // The S256 rule: the challenge sent to authorize must equal the base64url SHA-256 of the
    // verifier sent now.
    const QString expected = Http::base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
    if (!isUrlSafe(verifier, 43, 128) || expected != found->challenge)
        return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("The code verifier does not match."));
    const QString sessionId = QStringLiteral("session_") + Http::randomToken(12);
    sessions_.insert(sessionId, Session{});
    issue(sessionId, res);
}

// Swaps a refresh token for a new pair within the same session. The token leaves the index before
// issue runs, so presenting it a second time finds no session and is refused.
void Auth::renew(const QJsonObject& body, httplib::Response& res) {
    const QString token = body.value(QStringLiteral("refresh_token")).toString();
    std::unique_lock lock(mutex_);
    const QString sessionId = refreshIndex_.value(token);
    if (token.isEmpty() || sessionId.isEmpty())
        return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("The refresh token is unknown or was already used."));
    refreshIndex_.remove(token);
    issue(sessionId, res);
}

// Called with the mutex held: a new token pair for the session, the old refresh token retired.
void Auth::issue(const QString& sessionId, httplib::Response& res) {
    // This reference points into sessions_, so nothing may be inserted into that map while it is
    // in use; the insertion below goes to refreshIndex_.
    Session& session = sessions_[sessionId];
    // After a code exchange the session has no earlier token, and after renew the old one is
    // already gone; removing an absent key does nothing.
    refreshIndex_.remove(session.refreshToken);
    session.refreshToken = Http::randomToken(32);
    refreshIndex_.insert(session.refreshToken, sessionId);
    // Runs under the mutex, which is not recursive, so accessToken and userJson must not lock it.
    Http::sendJson(res, 200,
                   QJsonObject{{QStringLiteral("user"), userJson()},
                               {QStringLiteral("organization_id"), QJsonValue::Null},
                               {QStringLiteral("access_token"), accessToken(sessionId)},
                               {QStringLiteral("refresh_token"), session.refreshToken},
                               {QStringLiteral("authentication_method"), QStringLiteral("Password")}});
}

QString Auth::accessToken(const QString& sessionId) const {
    // Token times are in whole seconds: 1700000000500 ms becomes 1700000000. The lifetime is added
    // in seconds as well.
    const qint64 now = Http::nowMs() / 1000;
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")}, {QStringLiteral("typ"), QStringLiteral("JWT")},
                             {QStringLiteral("kid"), QStringLiteral("standin")}};
    const QJsonObject payload{{QStringLiteral("iss"), options_.origin},
                              {QStringLiteral("sub"), account_.userId},
                              {QStringLiteral("sid"), sessionId},
                              {QStringLiteral("jti"), Http::randomToken(9)},
                              {QStringLiteral("iat"), now},
                              {QStringLiteral("exp"), now + options_.tokenTtlSeconds}};
    // The signature covers the encoded text, not the JSON, so acceptsAccessToken can check the
    // received characters without serializing anything again.
    const QByteArray signingInput = Http::base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)).toLatin1() + '.' +
                                    Http::base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact)).toLatin1();
    return QString::fromLatin1(signingInput) + QLatin1Char('.') + Http::base64Url(sign(signingKey_, signingInput));
}

// Checks the signature before reading the payload, so expiry and session id are taken only from
// content signed with this object's key.
bool Auth::acceptsAccessToken(const QString& authorization) const {
    const QString token = bearerToken(authorization);
    const QStringList parts = token.split(QLatin1Char('.'));
    // A header that is not a bearer gives an empty token, which splits into one part and is
    // refused here.
    if (parts.size() != 3) return false;
    const QByteArray signingInput = (parts.at(0) + QLatin1Char('.') + parts.at(1)).toLatin1();
    const QByteArray signature = QByteArray::fromBase64(parts.at(2).toLatin1(), QByteArray::Base64UrlEncoding);
    const QByteArray expected = sign(signingKey_, signingInput);
    // The loop below indexes both arrays by the expected length, so the sizes must agree first.
    if (signature.size() != expected.size()) return false;
    int difference = 0;  // compared in full, so the time does not tell how much matched
    for (qsizetype i = 0; i < expected.size(); ++i) difference |= signature.at(i) ^ expected.at(i);
    if (difference != 0) return false;
    const QJsonObject payload =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding)).object();
    // A missing "exp" reads as 0 and counts as expired. With exp 100, a clock at 99.999 s passes
    // and one at 100 s does not.
    if (payload.value(QStringLiteral("exp")).toDouble() <= double(Http::nowMs()) / 1000.0) return false;
    // Taken only for the session lookup; the signing key is const and needs no lock.
    std::lock_guard lock(mutex_);
    return sessions_.contains(payload.value(QStringLiteral("sid")).toString());
}

// Identity fields come from the account; the verified flag and both timestamps are fixed.
QJsonObject Auth::userJson() const {
    return {{QStringLiteral("object"), QStringLiteral("user")},
            {QStringLiteral("id"), account_.userId},
            {QStringLiteral("email"), account_.email},
            {QStringLiteral("email_verified"), true},
            {QStringLiteral("first_name"), account_.firstName},
            {QStringLiteral("last_name"), account_.lastName},
            {QStringLiteral("profile_picture_url"), QString(options_.origin + QStringLiteral("/static/avatar.svg"))},
            {QStringLiteral("created_at"), QStringLiteral("2025-03-02T09:14:00.000Z")},
            {QStringLiteral("updated_at"), QStringLiteral("2025-03-02T09:14:00.000Z")}};
}
