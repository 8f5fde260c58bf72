#include "Quorlith/Stores/Approvals/ApprovalDevice.h"

#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"

#include <QPointer>

ApprovalDevice::ApprovalDevice(SecretStore& secrets, QObject* parent) : QObject(parent), secrets_(secrets) {}

void ApprovalDevice::setHasKey(bool hasKey) {
    if (hasKey_ == hasKey) return;
    hasKey_ = hasKey;
    Q_EMIT changed();
}

QCoro::Task<> ApprovalDevice::refresh() {
    if (hasKey_) co_return;
    QPointer<ApprovalDevice> self(this);
    const Keychain::ReadResult read = co_await Keychain::read(&secrets_, ApprovalSigner::deviceIdItem);
    if (!self || self->hasKey_) co_return;
    self->setHasKey(ApprovalSigner::textOf(read).has_value());
}

#include "moc_ApprovalDevice.cpp"
