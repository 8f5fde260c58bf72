// The desktop's secret store against a real secret service: a session bus and an unlocked keyring of
// the test's own (in the test's temporary HOME), never the desktop's. Skipped where the bus daemon,
// the keyring daemon or secret-tool are not installed.

#include "Quorlith/Platform/SecretStore.h"
#include "tests/support/Await.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTest>


namespace {

const QString service = QStringLiteral("com.kovsolutions.quorlith.test");

// What another program on the desktop finds under the item, or nothing. Runs without the event loop.
std::optional<QByteArray> lookUp(const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"), service,
                                               QStringLiteral("user"), account});
    if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
    return tool.readAllStandardOutput();
}

// A read, with whether its answer came back on the thread that asked.
struct ReadOnThread {
    SecretStore::Read read;
    bool onAskingThread = false;
};

QCoro::Task<ReadOnThread> readAndSeeWhere(SecretStore* store, QString account) {
    QThread* const asking = QThread::currentThread();
    const SecretStore::Read read = co_await store->read(service, std::move(account));
    co_return ReadOnThread{read, QThread::currentThread() == asking};
}

}

class TestDesktopSecretStore : public QObject {
    Q_OBJECT
    QProcess keyring;
    std::optional<QByteArray> savedAddress;

    bool ownedBySecretService() {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                                QStringLiteral("string:org.freedesktop.secrets")});
        return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true");
    }

private Q_SLOTS:
    void initTestCase() {
        for (const char* tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "secret-tool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
        }
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray address = QLTest::startPrivateBus();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // The keyring is made on first unlock with this password, in the test's own data folder.
        keyring.start(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                                               QStringLiteral("--components=secrets")});
        QVERIFY(keyring.waitForStarted(5000));
        keyring.write("quorlith-test");
        keyring.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(ownedBySecretService(), QLTest::waitMs);
    }

    void cleanupTestCase() {
        if (keyring.state() != QProcess::NotRunning) {
            keyring.terminate();
            if (!keyring.waitForFinished(5000)) keyring.kill();
            keyring.waitForFinished(5000);
        }
        if (savedAddress) qputenv("DBUS_SESSION_BUS_ADDRESS", *savedAddress);
        else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void jobsRunWhileTheAskingThreadIsBusy() {
        DesktopSecretStore store;
        const QString account = QStringLiteral("busy");
        // Started, then the asking thread stays away from its event loop: the write still reaches the
        // secret service, as the launch's read does while the window is being made.
        QCoro::Task<SecretStore::Done> write = store.write(service, account, "made while busy");
        const QDeadlineTimer deadline(10000);
        std::optional<QByteArray> seen;
        while (!seen && !deadline.hasExpired()) seen = lookUp(account);
        QVERIFY2(seen, "the write waited for the asking thread's event loop");
        QCOMPARE(QByteArray::fromBase64(*seen), QByteArray("made while busy"));
        QCOMPARE(await(std::move(write)).value->outcome, SecretStore::Outcome::ok);

        const auto read = *await(readAndSeeWhere(&store, account)).value;
        QCOMPARE(read.read.outcome, SecretStore::Outcome::ok);
        QCOMPARE(read.read.data, QByteArray("made while busy"));
        QVERIFY(read.onAskingThread);
    }

    void jobsKeepTheOrderTheyWereAskedIn() {
        DesktopSecretStore store;
        const QString account = QStringLiteral("order");
        QVERIFY(await(store.write(service, account, "first")).ok());
        // None awaited before the next is asked for: each sees the one before it done.
        QCoro::Task<SecretStore::Done> replace = store.write(service, account, "second");
        QCoro::Task<SecretStore::Read> afterReplace = store.read(service, account);
        QCoro::Task<SecretStore::Done> remove = store.remove(service, account);
        QCoro::Task<SecretStore::Read> afterRemove = store.read(service, account);
        QCoro::Task<SecretStore::Done> removeAgain = store.remove(service, account);
        QCOMPARE(await(std::move(replace)).value->outcome, SecretStore::Outcome::ok);
        const auto replaced = *await(std::move(afterReplace)).value;
        QCOMPARE(replaced.outcome, SecretStore::Outcome::ok);
        QCOMPARE(replaced.data, QByteArray("second"));
        QCOMPARE(await(std::move(remove)).value->outcome, SecretStore::Outcome::ok);
        const auto removed = *await(std::move(afterRemove)).value;
        QCOMPARE(removed.outcome, SecretStore::Outcome::missing);
        QVERIFY(removed.data.isEmpty());
        QVERIFY(!lookUp(account));
        // The secret service does not tell a removal of nothing apart; it is no failure either way.
        QVERIFY(await(std::move(removeAgain)).value->outcome != SecretStore::Outcome::failed);
    }

    void aJobOutlivesTheStoreThatAskedForIt() {
        auto store = std::make_unique<DesktopSecretStore>();
        QCoro::Task<SecretStore::Done> write = store->write(service, QStringLiteral("outlives"), "kept");
        QCoro::Task<SecretStore::Read> read = store->read(service, QStringLiteral("never written"));
        store.reset();
        QCOMPARE(await(std::move(write)).value->outcome, SecretStore::Outcome::ok);
        QCOMPARE(await(std::move(read)).value->outcome, SecretStore::Outcome::missing);
        const std::optional<QByteArray> kept = lookUp(QStringLiteral("outlives"));
        QVERIFY(kept);
        QCOMPARE(QByteArray::fromBase64(*kept), QByteArray("kept"));
        // A later store finds the one queue still working.
        DesktopSecretStore again;
        QVERIFY(await(again.remove(service, QStringLiteral("outlives"))).ok());
        QCOMPARE(await(again.read(service, QStringLiteral("outlives"))).value->outcome, SecretStore::Outcome::missing);
    }
};

QL_TEST(TestDesktopSecretStore)
#include "tst_DesktopSecretStore.moc"
