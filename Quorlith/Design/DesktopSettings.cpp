#include "Quorlith/Design/DesktopSettings.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesignLog.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPalette>
#include <QStyle>
#include <QThread>
#include <QWidget>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");

int tri(std::optional<bool> value) { return value ? int(*value) : -1; }

// The portal wraps values in one or two variants.
QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// A palette in the adaptive colours, so stock widgets (fields, pickers, scroll bars) follow too.
QPalette adaptivePalette(bool dark) {
    QPalette palette = QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
    const QColor page = adaptiveBackground(dark);
    const QColor text = adaptiveLabel(dark);
    QColor base = dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(0xFF, 0xFF, 0xFF);
    QColor button = dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xF2, 0xF2, 0xF7);
    palette.setColor(QPalette::Window, page);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, button);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, adaptiveSecondaryLabel(dark));
    palette.setColor(QPalette::Highlight, dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF));
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    palette.setColor(QPalette::Mid, Color::separator(dark));
    QColor disabledText = text;
    disabledText.setAlphaF(0.35f);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return palette;
}

}

DesktopSettings::DesktopSettings(const QStringList& launchArguments, QObject* parent) : QObject(parent) {
    if (auto* app = QCoreApplication::instance()) {
        app->setProperty(launchReduceMotionProperty, launchArguments.contains(QStringLiteral("-QLReduceMotion")));
        publishReduceMotion();
        // The adaptive colours from the first frame, not only after the appearance first changes: the
        // desktop style's own palette (a grey window) would stand under every screen until then.
        if (qobject_cast<QApplication*>(app)) QApplication::setPalette(adaptivePalette(dark()));
        // Watching starts once the event loop runs.
        QMetaObject::invokeMethod(this, [this] { watchPortal(); }, Qt::QueuedConnection);
    }
}

DesktopSettings::~DesktopSettings() {
    if (auto* app = QCoreApplication::instance()) {
        app->setProperty(systemReduceMotionProperty, QVariant());
        app->setProperty(launchReduceMotionProperty, QVariant());
    }
}

void DesktopSettings::publishReduceMotion() {
    if (auto* app = QCoreApplication::instance()) app->setProperty(systemReduceMotionProperty, reduceMotion());
}

bool DesktopSettings::dark() const {
    if (const int forced = darkOverride_.load(); forced >= 0) return forced == 1;
    if (const int portal = portalDark_.load(); portal >= 0) return portal == 1;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QThread::currentThread() == thread())
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return false;
}

bool DesktopSettings::reduceMotion() const {
    if (const int forced = reduceOverride_.load(); forced >= 0) return forced == 1;
    return portalReduce_.load() == 1;
}

bool DesktopSettings::increasedContrast() const {
    if (const int forced = contrastOverride_.load(); forced >= 0) return forced == 1;
    return portalContrast_.load() == 1;
}

void DesktopSettings::setDarkOverride(std::optional<bool> dark) {
    const bool before = this->dark();
    darkOverride_ = tri(dark);
    announceAppearance(before);
}

void DesktopSettings::setReduceMotionOverride(std::optional<bool> reduce) {
    const bool before = reduceMotion();
    reduceOverride_ = tri(reduce);
    announceReduceMotion(before);
}

void DesktopSettings::setIncreasedContrastOverride(std::optional<bool> increased) {
    const bool before = increasedContrast();
    contrastOverride_ = tri(increased);
    announceContrast(before);
}

void DesktopSettings::setPortalDark(std::optional<bool> dark) {
    const bool before = this->dark();
    portalDark_ = tri(dark);
    announceAppearance(before);
}

void DesktopSettings::setPortalReduceMotion(std::optional<bool> reduce) {
    const bool before = reduceMotion();
    portalReduce_ = tri(reduce);
    announceReduceMotion(before);
}

void DesktopSettings::setPortalContrast(std::optional<bool> increased) {
    const bool before = increasedContrast();
    portalContrast_ = tri(increased);
    announceContrast(before);
}

void DesktopSettings::announceAppearance(bool before) {
    const bool now = dark();
    if (now == before) return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A new application palette reaches every widget as a palette change and repaints it.
        QApplication::setPalette(adaptivePalette(now));
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
    }
    Q_EMIT appearanceChanged(now);
}

void DesktopSettings::announceReduceMotion(bool before) {
    publishReduceMotion();
    const bool now = reduceMotion();
    if (now != before) Q_EMIT reduceMotionChanged(now);
}

void DesktopSettings::announceContrast(bool before) {
    if (increasedContrast() == before) return;
    // Outlines read the contrast while painting: every widget draws again.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

void DesktopSettings::applyPortalSetting(const QString& group, const QString& key, const QVariant& raw) {
    const QVariant value = unwrap(raw);
    if (group == appearanceGroup && key == QLatin1String("color-scheme")) {
        // 1 prefers dark, 2 prefers light, 0 (or anything else) leaves it to the palette.
        const uint scheme = value.toUInt();
        setPortalDark(scheme == 1 ? std::optional(true) : scheme == 2 ? std::optional(false) : std::nullopt);
    } else if (group == appearanceGroup && key == QLatin1String("contrast")) {
        // 1 asks for higher contrast, 0 states no preference.
        setPortalContrast(value.toUInt() == 1);
    } else if (group == gnomeInterfaceGroup && key == QLatin1String("enable-animations")) {
        setPortalReduceMotion(!value.toBool());
    } else if (group == kdeGroup && key == QLatin1String("AnimationDurationFactor")) {
        setPortalReduceMotion(value.toDouble() == 0.0);
    }
}

void DesktopSettings::portalSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 3) return;
    applyPortalSetting(arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2));
}

void DesktopSettings::watchPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (!bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(portalSettingChanged(QDBusMessage))))
        qCWarning(lcDesign) << "the desktop portal's setting changes cannot be followed:" << bus.lastError().message();
    readPortal(appearanceGroup, QStringLiteral("color-scheme"));
    readPortal(appearanceGroup, QStringLiteral("contrast"));
    readPortal(gnomeInterfaceGroup, QStringLiteral("enable-animations"));
    readPortal(kdeGroup, QStringLiteral("AnimationDurationFactor"));
}

void DesktopSettings::readPortal(const QString& group, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<QVariant> reply = *done;
        if (!reply.isError()) applyPortalSetting(group, key, reply.value());
        done->deleteLater();
    });
}

#include "moc_DesktopSettings.cpp"
