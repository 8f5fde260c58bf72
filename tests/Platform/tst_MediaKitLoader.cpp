// The media module: loaded only when asked, from the build's own output, and its absence reported
// rather than crashed on.

#include "Quorlith/Platform/MediaKit.h"
#include "Quorlith/Platform/MediaKitLoader.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The file of a library this process has mapped, by the start of its name.
QString mappedLibrary(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains(QByteArray(QByteArray("/") + name))) return QString::fromUtf8(line.mid(slash));
    }
    return {};
}

// The Qt media libraries this process has mapped.
QStringList mediaLibrariesMapped() {
    QStringList found;
    for (const char* name : {"libQt6Charts", "libQt6Multimedia", "libQt6TextToSpeech"})
        if (!mappedLibrary(name).isEmpty()) found << QLatin1String(name);
    return found;
}

}

class TestMediaKitLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The application's libraries (linked whole by this test) leave the media libraries unmapped
    // until the kit is asked for; then the module brings them, and asking again finds the same kit.
    void loadsTheModuleOnFirstUseOnly() {
        QCOMPARE(mediaLibrariesMapped(), QStringList());
        const QStringList candidates = MediaKitLoader::candidates();
        QCOMPARE(candidates.size(), 2);
        QCOMPARE(QFileInfo(candidates.first()).absolutePath(), QCoreApplication::applicationDirPath());
        QVERIFY2(QFileInfo(candidates.last()).isAbsolute() && QFileInfo::exists(candidates.last()),
                 qPrintable(candidates.last()));

        MediaKit* kit = MediaKitLoader::kit();
        QVERIFY(kit);
        QCOMPARE(MediaKitLoader::kit(), kit);
        QCOMPARE(mediaLibrariesMapped().size(), 3);
        QVERIFY(kit->makeSampleAudio());
        QVERIFY(kit->makeSpeech({}));
    }

    void aMissingModuleIsReportedNotLoaded_data() {
        QTest::addColumn<QString>("candidate");  // a file name below a fresh folder, or as is
        QTest::addColumn<QByteArray>("contents");  // written there when not empty
        QTest::addColumn<QString>("warning");
        QTest::newRow("no such file") << "missing/libquorlith-media.so" << QByteArray() << "missing";
        QTest::newRow("a bare name, never searched for") << "=libquorlith-media.so" << QByteArray() << "missing";
        QTest::newRow("not a library") << "libquorlith-media.so" << QByteArray("not an ELF file\n") << "did not load";
        QTest::newRow("a library without the entry") << "=Qt Core" << QByteArray() << "did not load";
    }
    void aMissingModuleIsReportedNotLoaded() {
        QFETCH(QString, candidate);
        QFETCH(QByteArray, contents);
        QFETCH(QString, warning);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString path = candidate.startsWith(QLatin1Char('=')) ? candidate.mid(1) : folder.filePath(candidate);
        if (path == QLatin1String("Qt Core")) path = mappedLibrary("libQt6Core.so");
        QVERIFY(!path.isEmpty());
        if (!contents.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1String("media module.*") + warning));
        QCOMPARE(MediaKitLoader::kitFrom({path}), nullptr);
    }
};

QL_TEST(TestMediaKitLoader)
#include "tst_MediaKitLoader.moc"
