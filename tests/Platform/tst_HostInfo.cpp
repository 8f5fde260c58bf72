// The computer's description and the desktop's permission answers, read from small fixture trees.

#include "Quorlith/Platform/HostInfo.h"
#include "Quorlith/Platform/Permissions.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QSysInfo>
#include <QTest>

namespace {

// Makes the parent folders first, so a fixture can sit deep in a tree such as sys/class/dmi/id. A
// second call on the same path replaces the old text, which the tests below use to try several
// contents in turn.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}

// The fixtures lie under the home folder, and the functions tested take a root, a file path or a
// home as argument, so they can be pointed there instead of at the real machine's files.
class TestHostInfo : public QObject {
    Q_OBJECT

    // The session variables as the run found them, put back after the class.
    QList<std::pair<const char*, std::optional<QByteArray>>> saved;

private Q_SLOTS:
    // Qt Test runs this once, before the first init(), so the values are taken ahead of any reset
    // made there. An unset variable is kept as nullopt, apart from one that is set but empty.
    void initTestCase() {
        for (const char* name : {"XDG_SESSION_TYPE", "DISPLAY", "WAYLAND_DISPLAY"})
            saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
    }
    void cleanupTestCase() {
        for (const auto& [name, value] : saved) {
            if (value) qputenv(name, *value);
            else qunsetenv(name);
        }
    }
    // Runs before every test function and again before each data row.
    void init() { resetTestEnvironment(); }

    void hardwareModel_data() {
        QTest::addColumn<QByteArray>("vendor");
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QByteArray>("deviceTree");
        QTest::addColumn<QString>("model");
        // The files end in a newline, as the kernel's do; the model has both trimmed and joined by
        // one space.
        QTest::newRow("vendor and product") << QByteArray("LENOVO\n") << QByteArray("21CB\n") << QByteArray() << QStringLiteral("LENOVO 21CB");
        // A placeholder vendor is dropped by itself; the product beside it still counts.
        QTest::newRow("firmware placeholder vendor") << QByteArray("To Be Filled By O.E.M.\n") << QByteArray("X570 Board\n")
                                                     << QByteArray() << QStringLiteral("X570 Board");
        // The text has 30 characters, so a length of 31 keeps the closing NUL in the fixture, as
        // device tree strings have it. The expected model is without it.
        QTest::newRow("no DMI: the device tree") << QByteArray() << QByteArray() << QByteArray("Raspberry Pi 4 Model B Rev 1.4\0", 31)
                                                 << QStringLiteral("Raspberry Pi 4 Model B Rev 1.4");
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << QString();
    }
    void hardwareModel() {
        QFETCH(QByteArray, vendor);
        QFETCH(QByteArray, product);
        QFETCH(QByteArray, deviceTree);
        QFETCH(QString, model);
        const QString root = QDir::homePath() + QStringLiteral("/root");
        // An empty column leaves its file out altogether, so these rows try missing files, not
        // empty ones.
        if (!vendor.isEmpty()) writeFile(root + QStringLiteral("/sys/class/dmi/id/sys_vendor"), vendor);
        if (!product.isEmpty()) writeFile(root + QStringLiteral("/sys/class/dmi/id/product_name"), product);
        if (!deviceTree.isEmpty()) writeFile(root + QStringLiteral("/proc/device-tree/model"), deviceTree);
        QCOMPARE(HostInfo::hardwareModel(root), model);
    }

    void computerNameAsksNoBus() {
        // A system bus that takes the connection and never answers: a D-Bus call would wait on it (this
        // runs before anything else of the process reaches the system bus).
        QLocalServer silent;
        const QString socket = QDir::homePath() + QStringLiteral("/silent-bus");
        // Listening is enough for a client to connect; nothing here ever reads from the socket or
        // replies.
        QVERIFY(silent.listen(socket));
        const std::optional<QByteArray> address =
            qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS") ? std::optional<QByteArray>(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")) : std::nullopt;
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socket.toUtf8());
        const QString info = QDir::homePath() + QStringLiteral("/machine-info");
        // One clock covers all three lookups, so a wait in any of them counts towards the limit of
        // 2000 ms.
        QElapsedTimer clock;
        clock.start();
        // The key is not on the first line, and the apostrophe inside the double quotes must
        // survive when they are taken off.
        writeFile(info, "CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ada's desk\"\n");
        QCOMPARE(HostInfo::computerName(info), QStringLiteral("Ada's desk"));
        // An empty pretty name counts as none: the result is the host name, the same as for the
        // file that does not exist.
        writeFile(info, "PRETTY_HOSTNAME=\nCHASSIS=laptop\n");
        QCOMPARE(HostInfo::computerName(info), QSysInfo::machineHostName());
        QCOMPARE(HostInfo::computerName(QDir::homePath() + QStringLiteral("/none")), QSysInfo::machineHostName());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
        if (address) qputenv("DBUS_SYSTEM_BUS_ADDRESS", *address);
        else qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // PRETTY_NAME wins even though NAME stands before it. With only NAME in the file that is used,
    // and single quotes are taken off as well as double ones.
    void systemName() {
        const QString path = QDir::homePath() + QStringLiteral("/os-release");
        writeFile(path, "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n");
        QCOMPARE(HostInfo::systemName(path), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        writeFile(path, "NAME='Arch Linux'\n");
        QCOMPARE(HostInfo::systemName(path), QStringLiteral("Arch Linux"));
        // This reads the machine the test runs on, so no particular name can be expected.
        QVERIFY(!HostInfo::current().name.isEmpty());
    }

    void sessionTypes_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("X11") << QByteArray("x11") << QByteArray(":0") << QByteArray() << true;
        // DISPLAY is set here too, so finding an X display is not enough to allow capture; the
        // Wayland session decides.
        QTest::newRow("Wayland with XWayland") << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0") << false;
        QTest::newRow("Wayland, no type given") << QByteArray() << QByteArray() << QByteArray("wayland-0") << false;
        QTest::newRow("no display at all") << QByteArray() << QByteArray() << QByteArray() << false;
    }
    void sessionTypes() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(bool, allowed);
        // An empty column unsets the variable, so that a value from the desktop running the test
        // cannot leak into the row.
        const auto set = [](const char* name, const QByteArray& value) {
            if (value.isEmpty()) qunsetenv(name);
            else qputenv(name, value);
        };
        set("XDG_SESSION_TYPE", type);
        set("DISPLAY", display);
        set("WAYLAND_DISPLAY", wayland);
        // Made only after the variables are set, so the row holds whether they are read on
        // construction or at each question.
        const DesktopPermissions permissions;
        QCOMPARE(permissions.screenCapture(), allowed);
        QCOMPARE(permissions.accessibility(), allowed);
    }

    void protectedFolders() {
        const QString home = QDir::homePath();
        // Folders that are not there hold nothing back; one that cannot be read does.
        QVERIFY(DesktopPermissions::protectedFoldersReadable(home));
        // An ordinary, readable Documents folder must not change the answer; only the permissions
        // taken away below may.
        QDir(home).mkpath(QStringLiteral("Documents"));
        QVERIFY(DesktopPermissions(home).filesReadable());
        // Leaves the owner write permission alone, without the right to list or enter the folder.
        QFile::setPermissions(home + QStringLiteral("/Documents"), QFileDevice::WriteOwner);
        // The expected answer is measured, not fixed: an ordinary user gets false here and root
        // gets true, so the test holds for both.
        const bool root = QFileInfo(home + QStringLiteral("/Documents")).isReadable();  // root reads anything
        QCOMPARE(DesktopPermissions::protectedFoldersReadable(home), root);
        // Gives the owner full access again, so that the folder can be listed and emptied
        // afterwards.
        QFile::setPermissions(home + QStringLiteral("/Documents"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QL_TEST(TestHostInfo)
#include "tst_HostInfo.moc"
