#include "Quorlith/Platform/LowPower.h"

#include "Quorlith/Platform/OnPool.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariant>

#include <iterator>

namespace {

// The daemon answers under its old name and, from version 0.20 on, under the UPower one as well.
struct Endpoint {
    const char* service;
    const char* path;
    const char* interface;
};
constexpr Endpoint endpoints[] = {
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles"},
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
     "org.freedesktop.UPower.PowerProfiles"},
};

// A daemon that has not answered by then is taken as absent.
constexpr int powerProfileTimeoutMs = 5000;

const QString powerProfilesPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

LowPower::LowPower(bool watch, QObject* parent) : QObject(parent) {
    if (!watch) return;
    // Connecting to the system bus waits for the bus to let the connection in: on the pool, never on
    // the thread that made this.
    onPool([] { return QDBusConnection::systemBus(); }).then(this, [this](const QDBusConnection& bus) { ask(bus, 0); });
}

LowPower::LowPower(const QDBusConnection& bus, QObject* parent) : QObject(parent) { ask(bus, 0); }

bool LowPower::enabled() const { return override_.value_or(saver_); }

void LowPower::setOverride(std::optional<bool> value) {
    const bool before = enabled();
    override_ = value;
    if (enabled() != before) Q_EMIT changed(enabled());
}

// Every question is asked without waiting: each answer arrives on this object's thread, and none
// arrives once it is gone (the watchers are its children).
void LowPower::ask(const QDBusConnection& bus, std::size_t endpoint) {
    if (!bus.isConnected() || endpoint >= std::size(endpoints)) return;
    // Only a daemon that runs now: asking an activatable name that is not running would start it.
    // Its unique name is then the one asked and listened to, so a change signal from any other
    // process on the bus is not taken for the daemon's.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << QString::fromLatin1(endpoints[endpoint].service);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, powerProfileTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, bus, endpoint](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QString> owner = *done;
        if (owner.isError() || owner.value().isEmpty()) ask(bus, endpoint + 1);
        else askProfile(bus, endpoint, owner.value());
    });
}

void LowPower::askProfile(const QDBusConnection& bus, std::size_t endpoint, const QString& owner) {
    const Endpoint& at = endpoints[endpoint];
    const QString path = QString::fromLatin1(at.path);
    // Listening before asking: a change the daemon makes after it answered comes after the answer.
    // (A daemon that restarts takes a new unique name, which is not followed.)
    QDBusConnection listening = bus;
    interface_ = QString::fromLatin1(at.interface);
    listening.connect(owner, path, powerProfilesPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage call = QDBusMessage::createMethodCall(owner, path, powerProfilesPropertiesInterface, QStringLiteral("Get"));
    call << interface_ << QStringLiteral("ActiveProfile");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, powerProfileTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, bus, endpoint, owner, path](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> profile = *done;
        if (!profile.isError()) {
            setProfile(profile.value().variant().toString());
            return;
        }
        QDBusConnection listening = bus;
        listening.disconnect(owner, path, powerProfilesPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                             SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        interface_.clear();
        ask(bus, endpoint + 1);
    });
}

void LowPower::propertiesChanged(const QString& interfaceName, const QVariantMap& changedProperties,
                                 const QStringList& invalidated) {
    Q_UNUSED(invalidated)
    if (interface_.isEmpty() || interfaceName != interface_) return;
    const auto found = changedProperties.constFind(QStringLiteral("ActiveProfile"));
    if (found != changedProperties.constEnd()) setProfile(found->toString());
}

void LowPower::setProfile(const QString& profile) {
    const bool before = enabled();
    saver_ = profile == QLatin1String("power-saver");
    if (enabled() != before) Q_EMIT changed(enabled());
}

#include "moc_LowPower.cpp"
