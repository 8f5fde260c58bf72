#include "Quorlith/Service/Keychain.h"

#include "Quorlith/Platform/OwnerCheck.h"
#include "Quorlith/Platform/SecretStore.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKeychain, "com.kovsolutions.quorlith.keychain")

namespace {

// A protected item is stored with this header in front of its bytes. The secret service has no
// per-item access control, so the gate lives here, and it goes with the bytes: a protected item can
// never be read as a plain one.
const QByteArray protectedHeader = QByteArrayLiteral("quorlith-protected-v1\n");

Keychain::ReadResult failed(int status, QString error) {
    return {Keychain::ReadResult::Kind::failed, {}, status, std::move(error)};
}

}

QString KeychainFailure::text() const {
    return QStringLiteral("The keychain could not keep the item (%1).").arg(status_);
}

namespace Keychain {

QCoro::Task<ReadResult> read(SecretStore* store, QString key, OwnerCheck* owner, std::optional<QString> reason) {
    const SecretStore::Read item = co_await store->read(service, key);
    switch (item.outcome) {
    case SecretStore::Outcome::missing:
        co_return ReadResult{};
    case SecretStore::Outcome::failed:
        qCWarning(lcKeychain) << "reading" << key << "failed:" << item.error;
        co_return failed(Status::backend, item.error);
    case SecretStore::Outcome::ok:
        break;
    }
    if (!item.data.startsWith(protectedHeader)) co_return ReadResult{ReadResult::Kind::found, item.data, Status::ok, {}};

    // Protected: only after the owner confirmed, and only when the caller said why it asks.
    if (!owner || !reason || reason->isEmpty()) co_return failed(Status::authFailed, QStringLiteral("protected item read without a reason"));
    switch (co_await owner->confirm(*reason)) {
    case OwnerCheck::Result::confirmed:
        co_return ReadResult{ReadResult::Kind::found, item.data.mid(protectedHeader.size()), Status::ok, {}};
    case OwnerCheck::Result::cancelled:
        co_return failed(Status::userCanceled, QStringLiteral("the owner did not confirm"));
    case OwnerCheck::Result::unavailable:
    case OwnerCheck::Result::failed:
        break;
    }
    co_return failed(Status::authFailed, QStringLiteral("the owner could not be confirmed"));
}

QCoro::Task<> save(SecretStore* store, QByteArray data, QString key, OwnerCheck* protectWith) {
    if (protectWith) {
        // An item nobody could ever confirm is not made at all; the old one stays as it was.
        if (!protectWith->available()) throw KeychainFailure(Status::param, QStringLiteral("no owner check on this computer"));
        data.prepend(protectedHeader);
    }
    // One write replaces the old value in place: there is no moment without an item.
    const SecretStore::Done done = co_await store->write(service, key, data);
    if (done.outcome == SecretStore::Outcome::failed) {
        qCWarning(lcKeychain) << "saving" << key << "failed:" << done.error;
        throw KeychainFailure(Status::backend, done.error);
    }
}

QCoro::Task<bool> remove(SecretStore* store, QString key) {
    const SecretStore::Done done = co_await store->remove(service, key);
    if (done.outcome != SecretStore::Outcome::failed) co_return true;
    qCWarning(lcKeychain) << "removing" << key << "failed:" << done.error;
    co_return false;
}

}
