#pragma once

#include <QObject>

#include <cstddef>
#include <optional>

class QDBusConnection;

// Whether the computer asks applications to save power: the power-profiles daemon's active profile
// is "power-saver". Without the daemon (or without a system bus) it is off. The value is asked for
// once, without waiting for the answer (it is off until the answer comes), and then kept current
// from the daemon's change signal, so asking is cheap enough for every use.
class LowPower final : public QObject {
    Q_OBJECT
public:
    // Asks the system bus's daemon for its profile (when `watch`) and follows it; without `watch` it
    // stays off unless forced.
    explicit LowPower(bool watch = true, QObject* parent = nullptr);
    // The same, of the daemon on `bus`.
    explicit LowPower(const QDBusConnection& bus, QObject* parent = nullptr);

    [[nodiscard]] bool enabled() const;
    // Forces the answer (screenshots, tests); nullopt returns to the daemon's.
    void setOverride(std::optional<bool> value);

Q_SIGNALS:
    void changed(bool enabled);

private:
    void ask(const QDBusConnection& bus, std::size_t endpoint);
    void askProfile(const QDBusConnection& bus, std::size_t endpoint, const QString& owner);
    void setProfile(const QString& profile);

private Q_SLOTS:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);

private:
    QString interface_;
    bool saver_ = false;
    std::optional<bool> override_;
};
