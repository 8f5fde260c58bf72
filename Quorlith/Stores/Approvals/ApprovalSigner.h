#pragma once

#include "Quorlith/Platform/Failure.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>


class ApprovalDevice;
class OwnerCheck;
class SecretStore;
namespace Keychain {
struct ReadResult;
}

// Why a challenge could not be signed; its text is the sentence for the person.
class ApprovalSignerFailure final : public Failure {
public:
    enum class Kind { changed, noKey };
    explicit ApprovalSignerFailure(Kind kind) : kind_(kind) {}
    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] QString text() const override;

private:
    Kind kind_;
};

// This computer's approval key and the proof it makes on a risky approve.
//
// The key is a random 32-byte secret, kept as a protected keyring item that only the owner's
// confirmation releases, and a device id kept as a plain item; both are registered with the service
// once per account. The unnamed pair (the one kept before accounts had their own) belongs to the first
// account that registers or finds a key in it (written down in ownerItem), so an existing key stays
// with the account that has been using it; every other account has its own pair, under item names
// that carry its address. A challenge is answered with the HMAC-SHA256 of its canonical text under that secret, or,
// where the service allows it and no key is at hand, with the text's SHA-256. A signature asks the
// owner first whenever this computer can check the owner; one without a key on a computer that cannot
// check is sent unasked, as the service allows that form.
class ApprovalSigner final : public QObject {
    Q_OBJECT
public:
    static inline const QString secretItem = QStringLiteral("kov.approvalKey.secret.v1");
    static inline const QString deviceIdItem = QStringLiteral("kov.approvalKey.deviceId.v1");
    // Whose the unnamed pair is (a plain item: an address).
    static inline const QString ownerItem = QStringLiteral("kov.approvalKey.account.v1");
    static inline const QString confirmReason = QStringLiteral("Confirm this approval");
    static inline const QString renewReason = QStringLiteral("Make a new approval key for this computer");
    // How the service lists this key among the owner's devices.
    static inline const QString label = QStringLiteral("quorlith for Linux");

    // The item names of one account's key.
    struct Items {
        QString secret;
        QString deviceId;
        bool unclaimed = false;  // the unnamed pair, nobody's yet: a registration claims it
    };
    // The names for `account`: the unnamed pair when it is that account's or nobody's yet, else
    // names of the account's own. Never throws.
    static QCoro::Task<Items> itemsFor(SecretStore* secrets, QString account);
    // Writes down that the unnamed pair is `account`'s. Never throws.
    static QCoro::Task<> claim(SecretStore* secrets, QString account);

    // `account`: the signed-in account's address, whose key this signer uses.
    ApprovalSigner(API api, SecretStore& secrets, OwnerCheck& owner, ApprovalDevice& device, QString account,
                   QObject* parent = nullptr);

    // Makes and registers the key when this computer has none: "exists" (a device id is stored;
    // nothing else is looked at), "unavailable" (no way to confirm the owner here), "stored" or
    // "failed" (nothing is kept and the next call starts again). A call while one runs gets that
    // run's word. Never throws.
    QCoro::Task<QString> registerDevice();

    // Forgets a key that cannot be used and makes a new one, when the owner agrees (asked with
    // renewReason). Returns the registration's word, or "cancelled" when the owner said no.
    QCoro::Task<QString> renewKey();

    // The decision body that answers `challenge` for `approval` (decision, challengeId, signedHash and,
    // when the key signed it, deviceId), or nothing when the owner did not confirm. Throws
    // ApprovalSignerFailure: `changed` when the challenge is not for this approval as it was loaded,
    // `noKey` when the service wants the key and there is none, or the stored one is unusable.
    QCoro::Task<std::optional<DecideBody>> sign(ApprovalChallenge challenge, Approval approval);

    // The bytes that are signed: approvalId, expiresAt, nonce and payloadHash as one JSON object, keys
    // in that order, no spaces.
    [[nodiscard]] static QByteArray canonicalText(const ApprovalChallenge& challenge);
    // One JSON string value with its quotes: `"` and `\` escaped, \b \f \n \r \t short, other control
    // characters as \u00xx in lower case; "/" and every other character as they are (UTF-8 once encoded).
    [[nodiscard]] static QString jsonString(const QString& text);
    // Lower-case hexadecimal, two digits per byte.
    [[nodiscard]] static QString hexString(const QByteArray& bytes);
    // base64url without padding back to bytes; nothing when it is not base64url.
    [[nodiscard]] static std::optional<QByteArray> base64URLDecode(const QString& text);
    // The text of a keyring item: present only when it was found and is valid UTF-8.
    [[nodiscard]] static std::optional<QString> textOf(const Keychain::ReadResult& read);

Q_SIGNALS:
    void registrationEnded(const QString& word);

private:
    QCoro::Task<QString> runRegistration();

    API api_;
    SecretStore& secrets_;
    OwnerCheck& owner_;
    ApprovalDevice& device_;
    QString account_;
    bool registering_ = false;
};
