#include "Quorlith/Service/SignInClient.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "fuzz/FuzzSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

// The address the sign-in page sends back and the tokens of the sign-in service. The input is cut at
// its NUL bytes into a callback address, the state sent, a code and a token's payload. The oracles: a
// callback that carries the state sent and a code gives that code, one with another state never does;
// base64url text decodes to the bytes it was made from; a token's expiry is its payload's "exp".
namespace {

void fail(const char* what) { FuzzSupport::broken("sign-in", what); }

QString base64URL(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> callbackCode(const QUrl& callback, const QString& state) {
    try {
        return SignIn::parseSignInCallback(callback, state);
    } catch (const AuthError&) {
        return std::nullopt;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = FuzzSupport::pieces(FuzzSupport::bytes(data, size), 4);
    const QString address = QString::fromUtf8(parts.at(0));
    const QString state = QString::fromUtf8(parts.at(1));
    const QString code = QString::fromUtf8(parts.at(2));
    const QByteArray payload = parts.at(3);

    if (const std::optional<QString> got = callbackCode(QUrl(address), state); got && got->isEmpty())
        fail("a callback gave an empty code");

    const QString query = QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(code)) +
                          QStringLiteral("&state=") + QString::fromLatin1(QUrl::toPercentEncoding(state));
    const QUrl ours(QStringLiteral("kov://auth/callback?") + query);
    if (!code.isEmpty() && callbackCode(ours, state) != code) fail("the callback's own code was not read back");
    const QUrl foreign(QStringLiteral("kov://auth/callback?") + query + QStringLiteral("x"));
    if (callbackCode(foreign, state + QStringLiteral("y"))) fail("a callback with another state gave a code");

    for (const QString& text : {address, state, code}) {
        (void)base64URLDecode(text);
        (void)ApprovalSigner::base64URLDecode(text);
        (void)jwtExpiry(text);
    }
    if (base64URLDecode(base64URL(payload)) != payload) fail("base64url text did not decode to its bytes");
    if (ApprovalSigner::base64URLDecode(base64URL(payload)) != payload)
        fail("base64url text did not decode to its bytes (approval key)");

    const std::optional<double> expiry = jwtExpiry(QStringLiteral("e30.") + base64URL(payload) + QStringLiteral(".c2ln"));
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    const QJsonValue exp = document.isObject() ? document.object().value(QStringLiteral("exp")) : QJsonValue();
    const std::optional<double> expected = exp.isDouble() ? std::optional<double>(exp.toDouble()) : std::nullopt;
    if (!payload.isEmpty() && expiry != expected) fail("a token's expiry is not its payload's exp");
    return 0;
}
