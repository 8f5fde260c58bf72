#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

class SecretStore;

// Whether this computer holds an approval key, for the settings screens: unknown until the first
// refresh, then whether a device id is stored. Only a registration that stores a key sets it again.
class ApprovalDevice final : public QObject {
    Q_OBJECT
public:
    explicit ApprovalDevice(SecretStore& secrets, QObject* parent = nullptr);

    [[nodiscard]] std::optional<bool> hasKey() const { return hasKey_; }
    void setHasKey(bool hasKey);

    // Reads the device id once (no prompt) while the answer is still unknown; later calls do nothing.
    QCoro::Task<> refresh();

Q_SIGNALS:
    void changed();

private:
    SecretStore& secrets_;
    std::optional<bool> hasKey_;
};
