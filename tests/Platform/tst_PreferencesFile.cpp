#include "Quorlith/Platform/Preferences.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
    // write says so, and the value still reads back for the rest of the run.
    void failedWriteIsReported() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        QVERIFY(QDir().mkpath(path));
        Preferences preferences(path);
        QSignalSpy failed(&preferences, &Preferences::writeFailed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^could not write quorlith\\.drafts\\.v1 to ")));
        QVERIFY(!preferences.setString(QStringLiteral("quorlith.drafts.v1"), QStringLiteral("hello")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("quorlith.drafts.v1"));
        QCOMPARE(preferences.string(QStringLiteral("quorlith.drafts.v1")), std::optional<QString>(QStringLiteral("hello")));
        // Once the file can be written again, the same value is written (it never reached the file).
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(preferences.setString(QStringLiteral("quorlith.drafts.v1"), QStringLiteral("hello")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(Preferences(path).string(QStringLiteral("quorlith.drafts.v1")), std::optional<QString>(QStringLiteral("hello")));

        Preferences working(dir.filePath(QStringLiteral("good.ini")));
        QSignalSpy fine(&working, &Preferences::writeFailed);
        QVERIFY(working.setString(QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(working.remove(QStringLiteral("k")));
        QCOMPARE(fine.count(), 0);
    }
};

QL_TEST(TestPreferencesFile)

#include "tst_PreferencesFile.moc"
