#pragma once

#include <QObject>

#include <optional>

// Whether the computer asks applications to save power: the power-profiles daemon's active profile
// is "power-saver". Without the daemon (or without a system bus) it is off. The value is read once
// and then kept current from the daemon's change signal, so asking is cheap enough for every use.
class LowPower final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static LowPower& shared();
    // Shorthand for shared().enabled().
    [[nodiscard]] static bool isEnabled();

    [[nodiscard]] bool enabled() const;
    // Tests: force the answer (nullopt returns to the daemon's).
    void setOverrideForTesting(std::optional<bool> value);

Q_SIGNALS:
    void changed(bool enabled);

private:
    explicit LowPower(QObject* parent = nullptr);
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
