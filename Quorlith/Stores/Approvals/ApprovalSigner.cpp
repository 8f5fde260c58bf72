/*
 * Keeps one account's approval key in the keyring, registers it with the service and answers
 * approval challenges with it. The item names are picked first, and registration, renewal and
 * signing then work on that pair. Registration stores the secret, sends it with the device id to
 * the service and writes the device id last, because a stored id is what later calls take for a
 * finished key. Signing turns the challenge's canonical text into a SHA-256 or an HMAC, depending
 * on the mode and on what the keyring holds. The signer can be destroyed while one of its
 * coroutines waits, which is what the QPointer checks are for.
 */
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"

#include "Quorlith/Platform/OwnerCheck.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>
#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcApprovalKey, "com.kovsolutions.quorlith.approvals.key")

namespace {

// Fills whole 32-bit words from the system generator, so count must be a multiple of 4, or the
// last bytes would stay uninitialized. The callers ask for 32 bytes (8 words) and 12 bytes (3
// words).
QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

// The presence of deviceId tells the two forms apart: it is set for an HMAC made with the key and
// left out for a plain SHA-256.
DecideBody approveBody(const ApprovalChallenge& challenge, QString signedHash, std::optional<QString> deviceId) {
    DecideBody body;
    body.decision = QStringLiteral("approve");
    body.challengeId = challenge.challengeId;
    body.signedHash = std::move(signedHash);
    body.deviceId = std::move(deviceId);
    return body;
}

QString sha256Hex(const QByteArray& text) {
    return ApprovalSigner::hexString(QCryptographicHash::hash(text, QCryptographicHash::Sha256));
}

}

QString ApprovalSignerFailure::text() const {
    switch (kind_) {
    case Kind::changed:
        return QStringLiteral("This request changed after you opened it. Nothing was sent. Refresh and look at it again.");
    case Kind::noKey:
        return QStringLiteral("This computer has no working approval key. Nothing was approved.");
    }
    return {};
}

// The store, the owner check and the device are held by reference, and running coroutines keep
// using the first two, so they must outlive the signer and its unfinished calls.
ApprovalSigner::ApprovalSigner(API api, SecretStore& secrets, OwnerCheck& owner, ApprovalDevice& device, QString account,
                               QObject* parent)
    : QObject(parent), api_(std::move(api)), secrets_(secrets), owner_(owner), device_(device), account_(std::move(account)) {}

QCoro::Task<ApprovalSigner::Items> ApprovalSigner::itemsFor(SecretStore* secrets, QString account) {
    const QString address = account.trimmed().toLower();
    // Percent-encoding keeps the item name plain ASCII: an "@" in the address becomes "%40".
    const QString suffix = QLatin1Char('.') + QString::fromLatin1(QUrl::toPercentEncoding(address));
    // Without an address the unnamed pair is used but not reported as unclaimed, so no empty owner
    // is written down for it.
    if (address.isEmpty()) co_return Items{secretItem, deviceIdItem, false};
    const std::optional<QString> holder = textOf(co_await Keychain::read(secrets, ownerItem));
    // Nobody has claimed the unnamed pair yet: it is this account's, claimed once it is used.
    if (!holder) co_return Items{secretItem, deviceIdItem, true};
    // Both sides are trimmed and lowered, so a difference in case or outer blanks does not send an
    // account to a second pair.
    if (holder->trimmed().toLower() == address) co_return Items{secretItem, deviceIdItem, false};
    co_return Items{secretItem + suffix, deviceIdItem + suffix, false};
}

QCoro::Task<> ApprovalSigner::claim(SecretStore* secrets, QString account) {
    try {
        const QByteArray address = account.trimmed().toLower().toUtf8();
        co_await Keychain::save(secrets, address, ownerItem);
    } catch (const Failure& failure) {
        // Not written down: the next account to look may take the pair for its own.
        qCWarning(lcApprovalKey) << "the approval key's account could not be kept:" << failure.text();
    }
}

// Bytes that are not valid UTF-8 count as absent, so callers handle a damaged item as they handle
// a missing one.
std::optional<QString> ApprovalSigner::textOf(const Keychain::ReadResult& read) {
    if (!read.found()) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(read.data);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QCoro::Task<QString> ApprovalSigner::registerDevice() {
    if (registering_) {
        // Two appearances of the main view in a row: the second waits for the first instead of making
        // a second key whose secret and id could end up crossed in the keyring.
        const QString word = co_await qCoro(this, &ApprovalSigner::registrationEnded);
        co_return word;
    }
    QPointer<ApprovalSigner> self(this);
    // Set before the first wait, so a call that arrives while the registration is suspended takes
    // the waiting branch above.
    registering_ = true;
    const QString word = co_await runRegistration();
    if (self) {
        // Cleared before the signal, so a call made in answer to it starts a run of its own
        // instead of waiting for an end that has already been announced.
        self->registering_ = false;
        Q_EMIT self->registrationEnded(word);
    }
    co_return word;
}

QCoro::Task<QString> ApprovalSigner::runRegistration() {
    QPointer<ApprovalSigner> self(this);
    SecretStore* secrets = &secrets_;
    const Items items = co_await itemsFor(secrets, account_);
    if (!self) co_return QStringLiteral("failed");
    const Keychain::ReadResult stored = co_await Keychain::read(secrets, items.deviceId);
    if (!self) co_return QStringLiteral("failed");
    if (textOf(stored)) {
        // Finding a key in the unnamed pair is enough to claim it; from then on other accounts get
        // suffixed names.
        if (items.unclaimed) co_await claim(secrets, account_);
        co_return QStringLiteral("exists");
    }
    // Checked before anything is made, because the secret is saved as an item bound to the owner
    // check.
    if (!owner_.available()) co_return QStringLiteral("unavailable");

    // 32 random bytes give 43 base64url characters once the padding is dropped; this text is what
    // both the keyring and the service receive.
    const QString secret = QString::fromLatin1(
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The 12 bytes become 24 hex digits, so the id is 27 characters long with its prefix.
    const QString deviceId = QStringLiteral("ph-") + hexString(randomBytes(12));

    // C++ does not allow co_await inside a catch handler, so the failure is noted in a flag and
    // the clean-up waits until after the block.
    bool kept = true;
    try {
        co_await Keychain::save(secrets, secret.toUtf8(), items.secret, &owner_);
    } catch (const Failure& failure) {
        qCWarning(lcApprovalKey) << "the approval secret could not be kept:" << failure.text();
        kept = false;
    }
    if (!self) co_return QStringLiteral("failed");
    if (!kept) {
        co_await Keychain::remove(secrets, items.secret);
        co_return QStringLiteral("failed");
    }

    const QJsonObject body{{QStringLiteral("deviceId"), deviceId},
                           {QStringLiteral("secret"), secret},
                           {QStringLiteral("label"), label}};
    // The copy lives in the coroutine's frame, so the request does not depend on the signer
    // staying alive while it runs.
    API api = api_;
    const QString path = QStringLiteral("/api/world/approval-keys");
    bool accepted = true;
    try {
        co_await api.request<JSONValue>(QStringLiteral("POST"), path, QJsonValue(body), 20);
    } catch (const std::exception&) {
        accepted = false;
    }
    if (!self) co_return QStringLiteral("failed");
    if (!accepted) {
        // Not kept: the device id was never stored, so the next appearance starts again.
        co_await Keychain::remove(secrets, items.secret);
        co_return QStringLiteral("failed");
    }
    try {
        co_await Keychain::save(secrets, deviceId.toUtf8(), items.deviceId);
    } catch (const Failure& failure) {
        qCWarning(lcApprovalKey) << "the approval device id could not be kept:" << failure.text();
    }
    if (items.unclaimed) co_await claim(secrets, account_);
    if (!self) co_return QStringLiteral("stored");
    // device_ is reached through the signer, so this comes after the check that it still exists. A
    // run that ends at "exists" does not get here.
    device_.setHasKey(true);
    co_return QStringLiteral("stored");
}

QCoro::Task<QString> ApprovalSigner::renewKey() {
    QPointer<ApprovalSigner> self(this);
    // The owner is asked before anything is removed, so any answer other than confirmed leaves the
    // present key as it was.
    const OwnerCheck::Result answer = co_await owner_.confirm(renewReason);
    if (!self) co_return QStringLiteral("failed");
    if (answer != OwnerCheck::Result::confirmed) co_return QStringLiteral("cancelled");
    SecretStore* secrets = &secrets_;
    const Items items = co_await itemsFor(secrets, account_);
    if (!self) co_return QStringLiteral("failed");
    // The device id goes first: if the run stops between the two removals, the next registration
    // finds no id and makes a new pair, where a leftover id would make it answer "exists".
    co_await Keychain::remove(secrets, items.deviceId);
    if (!self) co_return QStringLiteral("failed");
    co_await Keychain::remove(secrets, items.secret);
    if (!self) co_return QStringLiteral("failed");
    // Going through registerDevice lets the renewal share a registration that is already running.
    co_return co_await self->registerDevice();
}

// Both records are taken by value, since the caller's own may be gone by the time a wait ends. The
// failures thrown here reach the caller when it awaits the task.
QCoro::Task<std::optional<DecideBody>> ApprovalSigner::sign(ApprovalChallenge challenge, Approval approval) {
    if (challenge.approvalId != approval.id) throw ApprovalSignerFailure(ApprovalSignerFailure::Kind::changed);
    // An approval loaded without a payload hash is matched by its id alone.
    if (approval.payloadHash && *approval.payloadHash != challenge.payloadHash)
        throw ApprovalSignerFailure(ApprovalSignerFailure::Kind::changed);

    QPointer<ApprovalSigner> self(this);
    const QByteArray text = canonicalText(challenge);
    SecretStore* secrets = &secrets_;
    OwnerCheck* owner = &owner_;
    const Items items = co_await itemsFor(secrets, account_);
    if (!self) co_return std::nullopt;
    // The id is a plain item, so whether a key exists is known before the owner is asked anything.
    const std::optional<QString> deviceId = textOf(co_await Keychain::read(secrets, items.deviceId));
    if (!self) co_return std::nullopt;

    if (!deviceId) {
        if (challenge.mode == QLatin1String("device_key")) throw ApprovalSignerFailure(ApprovalSignerFailure::Kind::noKey);
        // The service takes the unkeyed form here. Where this computer can check the owner it does so
        // first; where it cannot, asking would only ever end as "cancelled", and the hash is sent as
        // it is (the service learns no more from a check that cannot happen).
        if (owner->available()) {
            const OwnerCheck::Result answer = co_await owner->confirm(confirmReason);
            if (!self || answer != OwnerCheck::Result::confirmed) co_return std::nullopt;
        }
        co_return approveBody(challenge, sha256Hex(text), std::nullopt);
    }

    // Reading the protected secret asks the owner.
    const Keychain::ReadResult read = co_await Keychain::read(secrets, items.secret, owner, confirmReason);
    if (!self) co_return std::nullopt;
    // A refusal by the owner is an answer, not a fault, and ends with nothing to send. Other
    // failed reads go on to the noKey failure below.
    if (read.failed() && (read.status == Keychain::Status::userCanceled || read.status == Keychain::Status::authFailed))
        co_return std::nullopt;
    const std::optional<QString> secret = textOf(read);
    // A device id without a readable secret is a broken key: say so, so that a new one can be made.
    if (!secret) throw ApprovalSignerFailure(ApprovalSignerFailure::Kind::noKey);

    // In this mode the secret has served only to make the owner confirm; the plain hash is sent
    // without a device id, although a key exists.
    if (challenge.mode == QLatin1String("nonce")) co_return approveBody(challenge, sha256Hex(text), std::nullopt);

    const std::optional<QByteArray> key = base64URLDecode(*secret);
    // The 43 stored characters must decode to exactly 32 bytes; any other length is treated as an
    // unusable key.
    if (!key || key->size() != 32) throw ApprovalSignerFailure(ApprovalSignerFailure::Kind::noKey);
    // The message comes first and the key second. The key is the decoded bytes, not the stored
    // text, and the result is 64 hex digits.
    const QByteArray mac = QMessageAuthenticationCode::hash(text, *key, QCryptographicHash::Sha256);
    co_return approveBody(challenge, hexString(mac), deviceId);
}

// Built by hand because the hash covers exact bytes: another key order, an added space or a
// different escape would change the signature.
QByteArray ApprovalSigner::canonicalText(const ApprovalChallenge& challenge) {
    const QString text = QStringLiteral("{\"approvalId\":") + jsonString(challenge.approvalId) +
                         QStringLiteral(",\"expiresAt\":") + jsonString(challenge.expiresAt) +
                         QStringLiteral(",\"nonce\":") + jsonString(challenge.nonce) +
                         QStringLiteral(",\"payloadHash\":") + jsonString(challenge.payloadHash) + QLatin1Char('}');
    return text.toUtf8();
}

QString ApprovalSigner::jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString ApprovalSigner::hexString(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

// Maps the URL alphabet to the standard one and restores the padding: 43 characters get one "=" to
// make 44, which decode to 32 bytes.
std::optional<QByteArray> ApprovalSigner::base64URLDecode(const QString& text) {
    QByteArray standard = text.toLatin1();
    standard.replace('-', '+').replace('_', '/');
    while (standard.size() % 4 != 0) standard.append('=');
    // Without the abort option Qt skips invalid characters, and a damaged secret could decode to a
    // wrong key instead of nothing.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(standard, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

#include "moc_ApprovalSigner.cpp"
