#pragma once

#include "Quorlith/Platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>
#include <optional>

class OwnerCheck;
class SecretStore;

// Why a keychain write failed. Not a sentence for the user: callers decide what a failure means.
class KeychainFailure final : public Failure {
public:
    explicit KeychainFailure(int status, QString detail = {}) : status_(status), detail_(std::move(detail)) {}
    [[nodiscard]] QString text() const override;
    [[nodiscard]] int status() const { return status_; }
    [[nodiscard]] const QString& detail() const { return detail_; }

private:
    int status_;
    QString detail_;
};

// The application's few secrets, as items named by a key under the service "com.kovsolutions.quorlith"
// in the given secret store (the context's own). Every call is asynchronous and never blocks the GUI thread.
//
// A protected item can be read only after the device owner confirmed (OwnerCheck); the protection
// travels with the stored bytes, so every read of such an item is gated, whoever asks.
namespace Keychain {

inline const QString service = QStringLiteral("com.kovsolutions.quorlith");

// Statuses as the callers know them.
namespace Status {
inline constexpr int ok = 0;
inline constexpr int notFound = -25300;      // no such item
inline constexpr int param = -50;            // a protected item cannot be made here
inline constexpr int userCanceled = -128;    // the owner did not confirm
inline constexpr int authFailed = -25293;    // the owner check failed or is not available
inline constexpr int backend = -25291;       // the secret store failed (detail in `error`)
}

struct ReadResult {
    enum class Kind { missing, found, failed };
    Kind kind = Kind::missing;
    QByteArray data;
    int status = Status::notFound;
    QString error;  // the store's own words when it failed (never the secret)

    [[nodiscard]] bool found() const { return kind == Kind::found; }
    [[nodiscard]] bool failed() const { return kind == Kind::failed; }
};

// Reads the item. A protected item is read only after `owner` confirmed, asked with `reason` as its
// prompt; without either it is not read. Never throws.
QCoro::Task<ReadResult> read(SecretStore* store, QString key, OwnerCheck* owner = nullptr,
                             std::optional<QString> reason = std::nullopt);

// Writes the item, replacing any item under the key in one step (the old value stays when the write
// fails). `protectWith` asks for an item readable only after that owner check confirmed; when it
// has no way to confirm on this computer the call throws KeychainFailure(Status::param) and changes
// nothing.
QCoro::Task<> save(SecretStore* store, QByteArray data, QString key, OwnerCheck* protectWith = nullptr);

// Removes the item. True when it is gone (removed, or there was none); false when the secret store
// failed, and the item may still be there (logged). Never throws.
QCoro::Task<bool> remove(SecretStore* store, QString key);

}
