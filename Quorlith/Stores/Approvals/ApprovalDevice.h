#pragma once

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class SecretStore;

// Whether this computer holds an approval key, for the settings screens: unknown until the first
// refresh, then whether a device id is stored. Only a registration that stores a key sets it again.
class ApprovalDevice final : public QObject {
    Q_OBJECT
public:
    // `account`: the signed-in account's address; its own key is the one looked for.
    ApprovalDevice(SecretStore& secrets, QString account, QObject* parent = nullptr);

    [[nodiscard]] std::optional<bool> hasKey() const { return hasKey_; }
    void setHasKey(bool hasKey);

    // Reads the device id once (no prompt) while the answer is still unknown; later calls do nothing.
    QCoro::Task<> refresh();

Q_SIGNALS:
    void changed();

private:
    SecretStore& secrets_;
    QString account_;
    std::optional<bool> hasKey_;
};
