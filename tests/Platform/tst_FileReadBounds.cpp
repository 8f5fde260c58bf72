/*
 * Checks that readFileOffThread keeps to a byte limit and refuses links, pipes, folders and
 * devices, telling by its outcome how each read ended. initTestCase fills one temporary directory,
 * which the tests then share and only read from. The outcomes table pairs a path and a limit with
 * the outcome and bytes expected, while the last test covers the overload that takes no limit and
 * yields an optional.
 */
#include "Quorlith/Platform/FileRead.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file is closed as it goes out of scope, so the bytes are written out before a test reads
// them.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}

class TestFileReadBounds : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    [[nodiscard]] QString at(const QString& name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        write(at(QStringLiteral("small")), "hello");
        write(at(QStringLiteral("ten")), QByteArray(10, 'x'));
        write(at(QStringLiteral("empty")), {});
        // The link leads to a file that reads well, so a refusal can only come from its being a
        // link.
        QVERIFY(QFile::link(at(QStringLiteral("small")), at(QStringLiteral("link"))));
        // Nothing ever opens this pipe for writing, so a plain blocking open for reading would
        // wait for good.
        QCOMPARE(::mkfifo(QFile::encodeName(at(QStringLiteral("fifo"))).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    }

    void outcomes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("bytes");
        using O = FileRead::Outcome;
        QTest::newRow("a small file") << at(QStringLiteral("small")) << qint64(100) << int(O::read) << QByteArray("hello");
        QTest::newRow("an empty file") << at(QStringLiteral("empty")) << qint64(100) << int(O::read) << QByteArray();
        QTest::newRow("at the limit") << at(QStringLiteral("ten")) << qint64(10) << int(O::read) << QByteArray(10, 'x');
        // The limit is inclusive: ten bytes pass a limit of 10, but against 9 the result is
        // tooLarge with no bytes at all, not the first nine.
        QTest::newRow("one byte past the limit") << at(QStringLiteral("ten")) << qint64(9) << int(O::tooLarge) << QByteArray();
        QTest::newRow("a link is not followed") << at(QStringLiteral("link")) << qint64(100) << int(O::unopened) << QByteArray();
        QTest::newRow("a pipe") << at(QStringLiteral("fifo")) << qint64(100) << int(O::notAFile) << QByteArray();
        QTest::newRow("a folder") << at(QStringLiteral("folder")) << qint64(100) << int(O::notAFile) << QByteArray();
        QTest::newRow("an endless device") << QStringLiteral("/dev/zero") << qint64(100) << int(O::notAFile) << QByteArray();
        QTest::newRow("missing") << at(QStringLiteral("nothing")) << qint64(100) << int(O::unopened) << QByteArray();
    }
    void outcomes() {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QFETCH(int, outcome);
        QFETCH(QByteArray, bytes);
        // Off the GUI thread as the screens read; a reader that waited on the pipe would never finish.
        QFuture<FileRead::Result> future = readFileOffThread(path, limit);
        // Waiting here has a time limit; result() on an unfinished future would block the test
        // instead.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), QLTest::waitMs);
        QCOMPARE(int(future.result().outcome), outcome);
        QCOMPARE(future.result().bytes, bytes);
    }

    void theOneArgumentFormIsBoundedToo() {
        // Without an outcome to return, a refused pipe shows as nullopt, which stays distinct from
        // an empty file's bytes.
        QFuture<std::optional<QByteArray>> pipe = readFileOffThread(at(QStringLiteral("fifo")));
        QTRY_VERIFY_WITH_TIMEOUT(pipe.isFinished(), QLTest::waitMs);
        QCOMPARE(pipe.result(), std::nullopt);
        QFuture<std::optional<QByteArray>> small = readFileOffThread(at(QStringLiteral("small")));
        QTRY_VERIFY_WITH_TIMEOUT(small.isFinished(), QLTest::waitMs);
        QCOMPARE(small.result(), std::optional<QByteArray>("hello"));
    }
};

QL_TEST(TestFileReadBounds)
#include "tst_FileReadBounds.moc"
