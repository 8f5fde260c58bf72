// The power-saving check against a power-profiles daemon of the test's own, on a private bus (never
// the system's). The daemon holds its answer until the test gives it: the check must not wait for it.
// Skipped where the bus daemon is not installed.

#include "Quorlith/Platform/LowPower.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

struct DaemonName {
    QString service;
    QString path;
    QString interface;
};
const DaemonName oldName{QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles"),
                         QStringLiteral("net.hadess.PowerProfiles")};
const DaemonName upowerName{QStringLiteral("org.freedesktop.UPower.PowerProfiles"),
                            QStringLiteral("/org/freedesktop/UPower/PowerProfiles"),
                            QStringLiteral("org.freedesktop.UPower.PowerProfiles")};

// The daemon's properties object: each question of its active profile is held until answered (or
// refused) by the test.
class ProfilesObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.interface() != propertiesInterface || message.member() != QLatin1String("Get")) return false;
        const QMutexLocker lock(&mutex_);
        held_ << message;
        return true;
    }
    [[nodiscard]] QStringList heldQuestions() const {
        const QMutexLocker lock(&mutex_);
        QStringList asked;
        for (const QDBusMessage& message : held_) {
            const QVariantList arguments = message.arguments();
            asked << arguments.value(0).toString() + QLatin1Char('.') + arguments.value(1).toString();
        }
        return asked;
    }
    // Answers every held question with `profile`, or with an error when it is empty.
    void answer(QDBusConnection bus, const QString& profile) {
        QList<QDBusMessage> held;
        {
            const QMutexLocker lock(&mutex_);
            held.swap(held_);
        }
        for (const QDBusMessage& message : held) {
            bus.send(profile.isEmpty() ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no"))
                                       : message.createReply(QVariant::fromValue(QDBusVariant(profile))));
        }
    }

private:
    mutable QMutex mutex_;
    QList<QDBusMessage> held_;
};

// A daemon on a connection of its own, under one of its names.
struct Daemon {
    explicit Daemon(const QString& address, const DaemonName& name, const QString& connection)
        : name(name), bus(QDBusConnection::connectToBus(address, connection)) {
        bus.registerVirtualObject(name.path, &object);
        bus.registerService(name.service);
    }
    ~Daemon() { QDBusConnection::disconnectFromBus(bus.name()); }
    void answer(const QString& profile) { object.answer(bus, profile); }
    void announce(const QString& profile) { announceFrom(bus, name, profile); }
    static void announceFrom(QDBusConnection from, const DaemonName& name, const QString& profile) {
        QDBusMessage signal = QDBusMessage::createSignal(name.path, propertiesInterface, QStringLiteral("PropertiesChanged"));
        signal << name.interface << QVariantMap{{QStringLiteral("ActiveProfile"), profile}} << QStringList();
        from.send(signal);
    }
    DaemonName name;
    ProfilesObject object;
    QDBusConnection bus;
};

// Hears every change signal on a path, whoever sends it.
class Listener final : public QObject {
    Q_OBJECT
public:
    QStringList heard;
public Q_SLOTS:
    void propertiesChanged(const QString&, const QVariantMap& changed, const QStringList&) {
        heard << changed.value(QStringLiteral("ActiveProfile")).toString();
    }
};

}  // namespace

class TestLowPower : public QObject {
    Q_OBJECT
    QString address;
    int connections = 0;

    QString connectionName() { return QStringLiteral("low-power-test-%1").arg(++connections); }

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) QSKIP("dbus-daemon is not installed");
        address = QString::fromUtf8(QLTest::startPrivateBus());
        QVERIFY(!address.isEmpty());
    }
    void cleanupTestCase() {
        for (int made = 1; made <= connections; ++made)
            QDBusConnection::disconnectFromBus(QStringLiteral("low-power-test-%1").arg(made));
    }

    // The profile is asked for without waiting: the thread that made the check goes on (here it is
    // the daemon's own thread, which a waiting check would keep from answering) and takes the answer
    // when it comes, under either of the daemon's names; a name that does not answer is passed over.
    void theAnswerIsTakenWhenItComes_data() {
        QTest::addColumn<bool>("oldNameRefuses");
        QTest::addColumn<bool>("upowerNameAnswers");
        QTest::newRow("old name") << false << false;
        QTest::newRow("upower name only") << false << true;
        QTest::newRow("old name refuses, then the upower name") << true << true;
    }
    void theAnswerIsTakenWhenItComes() {
        QFETCH(bool, oldNameRefuses);
        QFETCH(bool, upowerNameAnswers);
        std::unique_ptr<Daemon> old;
        if (oldNameRefuses || !upowerNameAnswers) old = std::make_unique<Daemon>(address, oldName, connectionName());
        std::unique_ptr<Daemon> upower;
        if (upowerNameAnswers) upower = std::make_unique<Daemon>(address, upowerName, connectionName());

        LowPower power(QDBusConnection::connectToBus(address, connectionName()));
        QSignalSpy changes(&power, &LowPower::changed);
        QVERIFY(!power.enabled());
        if (oldNameRefuses) {
            QTRY_COMPARE(old->object.heldQuestions(), QStringList{oldName.interface + QStringLiteral(".ActiveProfile")});
            old->answer(QString());
        }
        Daemon& answering = upowerNameAnswers ? *upower : *old;
        QTRY_COMPARE(answering.object.heldQuestions(), QStringList{answering.name.interface + QStringLiteral(".ActiveProfile")});
        QVERIFY(!power.enabled());
        QCOMPARE(changes.count(), 0);
        answering.answer(QStringLiteral("power-saver"));
        QTRY_VERIFY(power.enabled());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toBool(), true);
    }

    // After the answer it follows the daemon's changes, and only the daemon's: the same signal from
    // another program on the bus changes nothing.
    void followsTheDaemonOnly() {
        Daemon daemon(address, oldName, connectionName());
        QDBusConnection client = QDBusConnection::connectToBus(address, connectionName());
        LowPower power(client);
        QTRY_COMPARE(daemon.object.heldQuestions().size(), 1);
        daemon.answer(QStringLiteral("balanced"));
        QSignalSpy changes(&power, &LowPower::changed);
        Listener listener;
        QVERIFY(client.connect(QString(), oldName.path, propertiesInterface, QStringLiteral("PropertiesChanged"), &listener,
                               SLOT(propertiesChanged(QString, QVariantMap, QStringList))));

        daemon.announce(QStringLiteral("power-saver"));
        QTRY_VERIFY(power.enabled());
        QTRY_COMPARE(listener.heard, QStringList{QStringLiteral("power-saver")});

        QDBusConnection intruder = QDBusConnection::connectToBus(address, connectionName());
        Daemon::announceFrom(intruder, oldName, QStringLiteral("balanced"));
        QTRY_COMPARE(listener.heard.size(), 2);
        // Both hear a signal at once: what was handed to the check has been delivered by now.
        QCoreApplication::sendPostedEvents();
        QVERIFY(power.enabled());

        daemon.announce(QStringLiteral("performance"));
        QTRY_VERIFY(!power.enabled());
        QCOMPARE(changes.count(), 2);
        QDBusConnection::disconnectFromBus(intruder.name());
        QDBusConnection::disconnectFromBus(client.name());
    }

    // A check that is gone before its answer comes takes nothing from it.
    void anAnswerAfterTheCheckIsGone() {
        Daemon daemon(address, oldName, connectionName());
        auto power = std::make_unique<LowPower>(QDBusConnection::connectToBus(address, connectionName()));
        QTRY_COMPARE(daemon.object.heldQuestions().size(), 1);
        power.reset();
        daemon.answer(QStringLiteral("power-saver"));
        LowPower next(QDBusConnection::connectToBus(address, connectionName()));
        QTRY_COMPARE(daemon.object.heldQuestions().size(), 1);
        daemon.answer(QStringLiteral("power-saver"));
        QTRY_VERIFY(next.enabled());
    }
};

QL_TEST(TestLowPower)
#include "tst_LowPower.moc"
