#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "tests/support/TestMain.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QTest>

// The desktop's appearance as the portal announces it: a signal on the session bus, sent by the
// portal's own name, reaches the settings while the application runs. Run on a bus of its own
// (dbus-run-session); without a session bus the case has nothing to speak to.
class TestPortalBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected()) {
            if (!qEnvironmentVariableIsEmpty("QL_REQUIRE_SESSION_BUS")) QFAIL("no session bus");
            QSKIP("no session bus to send the portal's signals on");
        }
        portal_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fakePortal")));
        QVERIFY(portal_->isConnected());
        QVERIFY(portal_->interface()->registerService(QStringLiteral("org.freedesktop.portal.Desktop")).isValid());
    }
    void cleanupTestCase() {
        if (portal_) QDBusConnection::disconnectFromBus(QStringLiteral("fakePortal"));
    }

    // Each announced setting as the portal sends it (the value in a variant, the way every portal
    // speaks), and what the application shows after it.
    void settingChangedSignalReachesTheApplication_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("contrast");
        const QString appearance = QStringLiteral("org.freedesktop.appearance");
        QTest::newRow("prefers dark") << appearance << QStringLiteral("color-scheme") << QVariant(1u) << true << false;
        QTest::newRow("higher contrast") << appearance << QStringLiteral("contrast") << QVariant(1u) << true << true;
        QTest::newRow("prefers light") << appearance << QStringLiteral("color-scheme") << QVariant(2u) << false << true;
        QTest::newRow("no contrast preference") << appearance << QStringLiteral("contrast") << QVariant(0u) << false << false;
    }
    void settingChangedSignalReachesTheApplication() {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        QFETCH(bool, contrast);
        if (!settings_) {
            settings_ = std::make_unique<DesktopSettings>(QStringList{QStringLiteral("Quorlith")});
            // The settings start watching once the event loop runs; the watch is up when the bus
            // has the settings' match rule, which the first read's round trip shows.
            QTest::qWait(0);
            QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
        }
        QObject owner;
        int repaints = 0;
        new AppearanceWatch(&owner, [&repaints] { ++repaints; });
        const bool wasDark = settings_->dark();

        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(portal_->send(signal));

        QTRY_VERIFY_WITH_TIMEOUT(settings_->dark() == dark && settings_->increasedContrast() == contrast, QLTest::waitMs);
        QCOMPARE(Color::ink(), dark ? QColor(Qt::white) : QColor(Qt::black));
        QCOMPARE(QApplication::palette().color(QPalette::Window).lightness() < 128, dark);
        if (wasDark != dark) QTRY_VERIFY_WITH_TIMEOUT(repaints > 0, QLTest::waitMs);
    }

private:
    std::unique_ptr<QDBusConnection> portal_;
    std::unique_ptr<DesktopSettings> settings_;
};

QL_TEST(TestPortalBus)
#include "tst_PortalBus.moc"
