#include "Quorlith/Platform/Preferences.h"
#include "tests/support/TestMain.h"
#include "tests/support/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

namespace {

int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quorlith");
}

}

// The preferences hold drafts, names and picks: the file is the user's alone, and a write that does
// not reach it says so.
class TestPreferencesFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileAndFolderArePrivate_data() {
        QTest::addColumn<bool>("existing");  // left by an earlier version with the umask's modes
        QTest::newRow("made now") << false;
        QTest::newRow("made before, open to others") << true;
    }
    void fileAndFolderArePrivate() {
        QFETCH(bool, existing);
        const QString folder = configFolder();
        QDir(folder).removeRecursively();
        const QString file = folder + QStringLiteral("/preferences.ini");
        if (existing) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[General]\nquorlith.drafts.v1=x\n");
            old.close();
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        }
        const std::unique_ptr<Preferences> standard = Preferences::openStandard();
        QVERIFY(standard->setString(QStringLiteral("quorlith.business.v1"), QStringLiteral("b1")));
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(file), 0600);
        // The test suite's copy is the same.
        const std::unique_ptr<Preferences> suite = Preferences::openAppSuite(*standard, {QStringLiteral("-QLTestPrefs")});
        QVERIFY(suite);
        QVERIFY(suite->setString(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(modeOf(suite->filePath()), 0600);
    }

    // Nothing can be written where the file should be (here a folder stands in its place): every
    // write says so (on the store's thread once its sync has failed, on a worker as its outcome), and
    // the value still reads back for the rest of the run.
    void failedWriteIsReported() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        QVERIFY(QDir().mkpath(path));
        Preferences preferences(path);
        QSignalSpy failed(&preferences, &Preferences::writeFailed);
        const QRegularExpression warning(QStringLiteral("^could not write quorlith\\.drafts\\.v1 to "));
        QTest::ignoreMessage(QtWarningMsg, warning);
        QVERIFY(preferences.setString(QStringLiteral("quorlith.drafts.v1"), QStringLiteral("hello")));
        QCOMPARE(preferences.string(QStringLiteral("quorlith.drafts.v1")), std::optional<QString>(QStringLiteral("hello")));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, QLTest::waitMs);
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("quorlith.drafts.v1"));
        // A worker's write waits for its sync and tells its outcome.
        QTest::ignoreMessage(QtWarningMsg, warning);
        bool workerWrote = true;
        QThread* worker = QThread::create([&] { workerWrote = preferences.setString(QStringLiteral("quorlith.drafts.v1"), QStringLiteral("hello")); });
        worker->start();
        QVERIFY(worker->wait(QLTest::waitMs));
        delete worker;
        QVERIFY(!workerWrote);
        QCOMPARE(failed.count(), 2);
        // Once the file can be written again, the same value is written (it never reached the file).
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(preferences.setString(QStringLiteral("quorlith.drafts.v1"), QStringLiteral("hello")));
        preferences.waitForWrites();
        QCoreApplication::processEvents();
        QCOMPARE(failed.count(), 2);
        QCOMPARE(Preferences(path).string(QStringLiteral("quorlith.drafts.v1")), std::optional<QString>(QStringLiteral("hello")));

        Preferences working(dir.filePath(QStringLiteral("good.ini")));
        QSignalSpy fine(&working, &Preferences::writeFailed);
        QVERIFY(working.setString(QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(working.remove(QStringLiteral("k")));
        working.waitForWrites();
        QCoreApplication::processEvents();
        QCOMPARE(fine.count(), 0);
    }

    // A write on the store's own thread (the window's) never waits for the disk: while the sync is
    // held (another holder keeps the lock of the file it writes), writes return and read back at
    // once, in this store and in another one on the same file; once it lets go, they reach the file.
    void writeWaitsForNoSync() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        {
            Preferences first(path);
            QVERIFY(first.setString(QStringLiteral("quorlith.gone.v1"), QStringLiteral("old")));
        }
        Preferences preferences(path);
        QLockFile held(path + QStringLiteral(".writing.lock"));
        QVERIFY(held.lock());
        QVERIFY(preferences.setString(QStringLiteral("quorlith.place.v1"), QStringLiteral("inbox")));
        QVERIFY(preferences.setString(QStringLiteral("quorlith.place.v1"), QStringLiteral("chat")));
        QVERIFY(preferences.remove(QStringLiteral("quorlith.gone.v1")));
        QCOMPARE(preferences.string(QStringLiteral("quorlith.place.v1")), std::optional<QString>(QStringLiteral("chat")));
        QVERIFY(!preferences.contains(QStringLiteral("quorlith.gone.v1")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("quorlith.place.v1"));
        file.close();
        QCOMPARE(Preferences(path).string(QStringLiteral("quorlith.place.v1")), std::optional<QString>(QStringLiteral("chat")));
        held.unlock();
        preferences.waitForWrites();
        const Preferences reopened(path);
        QCOMPARE(reopened.string(QStringLiteral("quorlith.place.v1")), std::optional<QString>(QStringLiteral("chat")));
        QVERIFY(!reopened.contains(QStringLiteral("quorlith.gone.v1")));
    }
};

QL_TEST(TestPreferencesFile)

#include "tst_PreferencesFile.moc"
