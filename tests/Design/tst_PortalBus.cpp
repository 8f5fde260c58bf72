#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "tests/support/TestMain.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QTest>

// The portal's settings object, as far as the case needs it: it counts the settings' reads and answers
// each as a portal without that setting does, so the state stays what the signals make it.
class PortalReads : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    int reads = 0;
public Q_SLOTS:
    QDBusVariant Read(const QString&, const QString&) {
        ++reads;
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such setting"));
        return {};
    }
};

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
        QVERIFY(portal_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &reads_, QDBusConnection::ExportAllSlots));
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
            // The settings start watching once the event loop runs: they ask for the signal, then read
            // the portal's settings on the same connection, so once a read has reached the portal the
            // bus has the settings' match rule.
            QTRY_VERIFY_WITH_TIMEOUT(reads_.reads > 0, QLTest::waitMs);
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
    PortalReads reads_;
    std::unique_ptr<QDBusConnection> portal_;
    std::unique_ptr<DesktopSettings> settings_;
};

QL_TEST(TestPortalBus)
#include "tst_PortalBus.moc"
