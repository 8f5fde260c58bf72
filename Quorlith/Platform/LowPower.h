#pragma once

#include <QObject>

#include <optional>

// Whether the computer asks applications to save power: the power-profiles daemon's active profile
// is "power-saver". Without the daemon (or without a system bus) it is off. The value is read once
// and then kept current from the daemon's change signal, so asking is cheap enough for every use.
class LowPower final : public QObject {
    Q_OBJECT
public:
    // Reads the daemon's profile now (when `watch`) and follows it; without `watch` it stays off
    // unless forced.
    explicit LowPower(bool watch = true, QObject* parent = nullptr);

    [[nodiscard]] bool enabled() const;
    // Forces the answer (screenshots, tests); nullopt returns to the daemon's.
    void setOverride(std::optional<bool> value);

Q_SIGNALS:
    void changed(bool enabled);

private:
    void readProfile();
    void setProfile(const QString& profile);

private Q_SLOTS:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);

private:
    QString service_;
    QString path_;
    QString interface_;
    bool saver_ = false;
    std::optional<bool> override_;
};
