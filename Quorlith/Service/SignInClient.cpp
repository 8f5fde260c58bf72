/*
 * Carries out the client half of the hosted sign-in: it makes the PKCE values and the page
 * address, checks the redirect that comes back, and posts to the authenticate endpoint for a token
 * pair. One attempt's PKCE ties the steps together: challenge and state go out in the address, the
 * state is compared on return, and the verifier goes with the code into the exchange. Code
 * exchange and renewal share postJSON, which turns the HTTP outcome into tokens or an AuthError.
 * Nothing is kept between calls, so the caller holds the PKCE and the tokens.
 */
#include "Quorlith/Service/SignInClient.h"

#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/ServiceConfig.h"
#include "Quorlith/Wire/Json.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcSignIn, "com.kovsolutions.quorlith.signin")

namespace {

// The length follows from 6 bits per character with no padding: 32 bytes are 256 bits and give 43
// characters, 16 bytes give 22.
QString base64URL(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Blank text counts as absent: " Ann " gives "Ann", while "  " gives nothing, which lets refresh
// fall back to the name or picture it already has.
std::optional<QString> trimmedOrNothing(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The authenticate endpoint's answer; every member may be missing or null.
struct AnswerUser {
    std::optional<QString> email, firstName, lastName, pictureURL;
    static AnswerUser fromJson(const QJsonValue& value) {
        const JsonReader r(value);
        return {r.optString(QStringLiteral("email")), r.optString(QStringLiteral("first_name")),
                r.optString(QStringLiteral("last_name")), r.optString(QStringLiteral("profile_picture_url"))};
    }
};

struct Answer {
    std::optional<QString> accessToken, refreshToken;
    std::optional<AnswerUser> user;
    static Answer fromJson(const QJsonValue& value) {
        const JsonReader r(value);
        return {r.optString(QStringLiteral("access_token")), r.optString(QStringLiteral("refresh_token")),
                r.optRecord<AnswerUser>(QStringLiteral("user"))};
    }
};

// The first occurrence of a query item, with whether it had a value at all ("?error" has none).
struct Item {
    bool present = false;
    bool hasValue = false;
    QString value;
};

// Splits the query while it is still percent-encoded, so an encoded separator inside a value stays
// part of it: "state=a%3Db&state=c" yields "a=b". With a repeated name the first one wins, even if
// it has no value.
Item firstItem(const QUrl& url, const QString& name) {
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty()) return {};
    for (const QString& pair : query.split(QLatin1Char('&'))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = QUrl::fromPercentEncoding(pair.left(equals < 0 ? pair.size() : equals).toUtf8());
        if (key != name) continue;
        if (equals < 0) return {true, false, {}};
        QString raw = pair.mid(equals + 1);
        // Has to come before the percent-decoding: "a+b%2Bc" becomes "a b+c", whereas the other
        // order would turn the encoded plus into a space as well.
        raw.replace(QLatin1Char('+'), QLatin1Char(' '));
        return {true, true, QUrl::fromPercentEncoding(raw.toUtf8())};
    }
    return {};
}

}

QJsonObject WorkOSTokens::toJson() const {
    QJsonObject object{{QStringLiteral("accessToken"), accessToken},
                       {QStringLiteral("refreshToken"), refreshToken},
                       {QStringLiteral("email"), email}};
    if (firstName) object.insert(QStringLiteral("firstName"), *firstName);
    if (pictureURL) object.insert(QStringLiteral("pictureURL"), *pictureURL);
    return object;
}

// Reads the stored form's own member names ("accessToken"), not the "access_token" spelling of the
// service's answer that Answer reads.
WorkOSTokens WorkOSTokens::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("accessToken")), r.string(QStringLiteral("refreshToken")),
            r.string(QStringLiteral("email")), r.optString(QStringLiteral("firstName")),
            r.optString(QStringLiteral("pictureURL"))};
}

QString AuthError::text() const {
    switch (kind_) {
    case Kind::unavailable: return text_;
    case Kind::notConfigured: return QStringLiteral("This build has no sign-in set up.");
    case Kind::rejected: return QStringLiteral("Sign-in was refused. Sign in again.");
    case Kind::notStaff: return QStringLiteral("This account is not on the quorlith staff list.");
    case Kind::badCallback: return QStringLiteral("The sign-in page sent back something unreadable. Try again.");
    }
    return text_;
}

SignInConfig SignInConfig::app(QNetworkAccessManager& network) {
    // The client id is passed as a function, not a value, so each sign-in reads the setting
    // afresh; 20 is the post timeout in seconds.
    return {ServiceConfig::signInAuthorizeURL(), ServiceConfig::signInAuthenticateURL(), &ServiceConfig::signInClientID, 20,
            &network};
}

SignInConfig SignInConfig::at(const QUrl& base, std::optional<QString> clientID, QNetworkAccessManager& network) {
    QUrl authorize = base;
    authorize.setPath(QStringLiteral("/user_management/authorize"));
    QUrl authenticate = base;
    authenticate.setPath(QStringLiteral("/user_management/authenticate"));
    return {authorize, authenticate, [clientID] { return clientID; }, 20, &network};
}

namespace SignIn {

// `count` is in bytes, not characters. The source delivers 4 bytes a round, so a count of 10
// collects 12 and the surplus is cut off before encoding.
QString randomURLSafeString(int count) {
    QByteArray bytes;
    bytes.reserve(count + 4);
    while (bytes.size() < count) {
        const quint32 word = QRandomGenerator::system()->generate();
        bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
    }
    bytes.truncate(count);
    return base64URL(bytes);
}

PKCE makePKCE() {
    PKCE pkce;
    pkce.verifier = randomURLSafeString(32);
    // Hashes the verifier's text, not the 32 bytes behind it, because the text is what the
    // exchange sends and what the service hashes to compare.
    pkce.challenge = base64URL(QCryptographicHash::hash(pkce.verifier.toUtf8(), QCryptographicHash::Sha256));
    pkce.state = randomURLSafeString(16);
    return pkce;
}

QUrl authorizeURL(const QUrl& endpoint, const QString& clientID, const QString& provider, const PKCE& pkce) {
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("client_id"), clientID},
                         {QStringLiteral("redirect_uri"), redirectURI},
                         {QStringLiteral("response_type"), QStringLiteral("code")},
                         {QStringLiteral("provider"), provider},
                         {QStringLiteral("code_challenge"), pkce.challenge},
                         {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                         {QStringLiteral("state"), pkce.state}});
    QUrl url = endpoint;
    // Replaces any query the endpoint already carried, so the address holds these items alone.
    url.setQuery(query);
    return url;
}

QString parseSignInCallback(const QUrl& callback, const QString& sentState) {
    const Item state = firstItem(callback, QStringLiteral("state"));
    if (!state.hasValue || state.value != sentState) throw AuthError::badCallback();
    if (firstItem(callback, QStringLiteral("error")).present) throw AuthError::rejected();
    const Item code = firstItem(callback, QStringLiteral("code"));
    // A missing code, a bare "code" and an empty "code=" all end here as an unreadable callback.
    if (!code.hasValue || code.value.isEmpty()) throw AuthError::badCallback();
    return code.value;
}

// A redirect that reports an error also counts as the answer when its state matches; it ends the
// wait, and parseSignInCallback then throws the refusal.
bool isCallbackFor(const QUrl& callback, const QString& sentState) {
    const QUrl expected(redirectURI);
    if (callback.scheme().compare(expected.scheme(), Qt::CaseInsensitive) != 0 ||
        callback.host().compare(expected.host(), Qt::CaseInsensitive) != 0 || callback.path() != expected.path())
        return false;
    const Item state = firstItem(callback, QStringLiteral("state"));
    // An empty `sentState` matches nothing, so an address with a bare "state=" cannot pass for an
    // answer.
    return state.hasValue && !sentState.isEmpty() && state.value == sentState;
}

std::optional<WorkOSTokens> tokensFromAnswer(const QByteArray& body) {
    std::optional<Answer> answer;
    try {
        answer = Answer::fromJson(Json::parse(body));
    } catch (const DecodingError&) {
    }
    // A body that could not be decoded and one lacking either token are treated alike. The user
    // part is optional: without it the pair is still returned, with an empty e-mail.
    if (!answer || !answer->accessToken || answer->accessToken->isEmpty() || !answer->refreshToken ||
        answer->refreshToken->isEmpty())
        return std::nullopt;
    WorkOSTokens tokens;
    tokens.accessToken = *answer->accessToken;
    tokens.refreshToken = *answer->refreshToken;
    if (answer->user) {
        tokens.email = answer->user->email.value_or(QString());
        tokens.firstName = trimmedOrNothing(answer->user->firstName);
        tokens.pictureURL = trimmedOrNothing(answer->user->pictureURL);
    }
    return tokens;
}

// The parameters are taken by value because the coroutine suspends during the exchange, and
// references to a caller's temporaries could dangle by then.
QCoro::Task<WorkOSTokens> postJSON(QNetworkAccessManager* network, QUrl endpoint, QMap<QString, QString> body, double timeout) {
    QJsonObject object;
    for (auto it = body.cbegin(); it != body.cend(); ++it) object.insert(it.key(), it.value());

    QNetworkRequest request = Network::request(endpoint);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    const Network::Result result = co_await Network::exchange(network, nullptr, request, "POST", Json::serialize(object), timeout);

    if (!result.isHttp) {
        // Tested before the transport error, so a result carrying both gets the timeout sentence.
        // The transport's own detail goes to the log only; the thrown sentence stays general.
        if (result.timedOut) {
            qCWarning(lcSignIn) << "the sign-in service sent no data in time";
            throw AuthError::unavailable(QStringLiteral("The sign-in service did not answer in time. Try again."));
        }
        if (!result.transportError.isEmpty()) {
            qCWarning(lcSignIn).noquote() << "sign-in service unreachable:" << result.transportError;
            throw AuthError::unavailable(QStringLiteral("Could not reach the sign-in service."));
        }
    }
    const int status = result.status;
    // A client error is a refusal, which ends a session; but a rate limit (429) or a request that took
    // too long (408) only says "try later" and nothing about the tokens, which are kept for the next try.
    if (status >= 400 && status <= 499 && status != 408 && status != 429) throw AuthError::rejected();
    if (status >= 200 && status <= 299) {
        std::optional<WorkOSTokens> tokens = tokensFromAnswer(result.body);
        // A success status without a token pair is "unavailable", not "rejected", so it is not
        // taken as a refusal of the tokens.
        if (!tokens) throw AuthError::unavailable(QStringLiteral("The sign-in service sent no session."));
        co_return *tokens;
    }
    // Left over are 408, 429 and the statuses outside 2xx and 4xx; a 503 reads "The sign-in
    // service answered 503."
    throw AuthError::unavailable(QStringLiteral("The sign-in service answered %1.").arg(status));
}

QCoro::Task<WorkOSTokens> refresh(QNetworkAccessManager* network, QUrl endpoint, QString clientID, WorkOSTokens current, double timeout) {
    QMap<QString, QString> body;
    body.insert(QStringLiteral("client_id"), clientID);
    body.insert(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    body.insert(QStringLiteral("refresh_token"), current.refreshToken);
    // Both tokens come from the answer, and only the details about the person fall back to
    // `current`. Nothing is saved here, and an AuthError from the post passes straight to the
    // caller.
    WorkOSTokens fresh = co_await postJSON(network, endpoint, std::move(body), timeout);
    if (fresh.email.isEmpty()) fresh.email = current.email;
    if (!fresh.firstName) fresh.firstName = current.firstName;
    if (!fresh.pictureURL) fresh.pictureURL = current.pictureURL;
    co_return fresh;
}

}
