#include "Quorlith/Platform/LowPower.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariant>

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

}  // namespace

LowPower::LowPower(bool watch, QObject* parent) : QObject(parent) {
    if (watch) readProfile();
}

bool LowPower::enabled() const { return override_.value_or(saver_); }

void LowPower::setOverride(std::optional<bool> value) {
    const bool before = enabled();
    override_ = value;
    if (enabled() != before) Q_EMIT changed(enabled());
}

void LowPower::readProfile() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()) return;
    for (const Endpoint& endpoint : endpoints) {
        // Only a daemon that runs now: asking an activatable name that is not running would start it.
        const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(QString::fromLatin1(endpoint.service));
        if (!registered.isValid() || !registered.value()) continue;
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(endpoint.service),
                                                           QString::fromLatin1(endpoint.path),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QString::fromLatin1(endpoint.interface) << QStringLiteral("ActiveProfile");
        const QDBusMessage answer = bus.call(call, QDBus::Block, 500);
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) continue;
        service_ = QString::fromLatin1(endpoint.service);
        path_ = QString::fromLatin1(endpoint.path);
        interface_ = QString::fromLatin1(endpoint.interface);
        setProfile(answer.arguments().constFirst().value<QDBusVariant>().variant().toString());
        bus.connect(service_, path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        return;
    }
}

void LowPower::propertiesChanged(const QString& interfaceName, const QVariantMap& changedProperties,
                                 const QStringList& invalidated) {
    Q_UNUSED(invalidated)
    if (interfaceName != interface_) return;
    const auto found = changedProperties.constFind(QStringLiteral("ActiveProfile"));
    if (found != changedProperties.constEnd()) setProfile(found->toString());
}

void LowPower::setProfile(const QString& profile) {
    const bool before = enabled();
    saver_ = profile == QLatin1String("power-saver");
    if (enabled() != before) Q_EMIT changed(enabled());
}

#include "moc_LowPower.cpp"
