/*
 * Tracks whether a device id is stored for the account, reading the secret store while that is
 * unknown and emitting changed when the answer moves.
 */
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"

#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"

#include <QPointer>

ApprovalDevice::ApprovalDevice(SecretStore& secrets, QString account, QObject* parent)
    : QObject(parent), secrets_(secrets), account_(std::move(account)) {}

void ApprovalDevice::setHasKey(bool hasKey) {
    if (hasKey_ == hasKey) return;
    hasKey_ = hasKey;
    Q_EMIT changed();
}

QCoro::Task<> ApprovalDevice::refresh() {
    // Tests that an answer exists, not that it is true: a known false also ends the call.
    if (hasKey_) co_return;
    QPointer<ApprovalDevice> self(this);
    const ApprovalSigner::Items items = co_await ApprovalSigner::itemsFor(&secrets_, account_);
    // A registration may have set the answer during the wait, and the older read must not
    // overwrite it.
    if (!self || self->hasKey_) co_return;
    const Keychain::ReadResult read = co_await Keychain::read(&self->secrets_, items.deviceId);
    if (!self || self->hasKey_) co_return;
    self->setHasKey(ApprovalSigner::textOf(read).has_value());
}

#include "moc_ApprovalDevice.cpp"
