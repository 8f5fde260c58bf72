/*
 * Offers the sources editor a pipe, a plain file and a symbolic link to that file, and expects
 * just the plain file's bytes to be kept. A refused path does not fail the call: addFiles still
 * comes back ok, and the refusal shows in the editor's note.
 */
#include "Quorlith/Business/BusinessSourcesEditor.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestBusinessSourcesFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatIsNoFileIsRefusedUnread() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("orders.pipe"));
        // Opening a pipe for reading normally blocks until a writer opens it too, and none does
        // here, so a plain open would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QFile menu(dir.filePath(QStringLiteral("menu.txt")));
        QVERIFY(menu.open(QIODevice::WriteOnly));
        menu.write("Soup");
        menu.close();
        QVERIFY(QFile::link(menu.fileName(), dir.filePath(QStringLiteral("menu-link.txt"))));

        // A pipe dropped among the sources: nothing waits on it, and the files beside it are added.
        BusinessSourcesEditor editor;
        const Outcome<void> added =
            await(editor.addFiles({fifo, menu.fileName(), dir.filePath(QStringLiteral("menu-link.txt"))}), QLTest::waitMs);
        QVERIFY(added.ok());
        QCOMPARE(editor.sources().files.size(), 1);
        QCOMPARE(editor.sources().files.at(0).data, QByteArray("Soup"));
        // The last refusal stands: a link is not followed.
        QCOMPARE(editor.note(), std::optional<QString>(QStringLiteral("I could not open menu-link.txt.")));
        // A call with nothing but a refused path is still ok and drops nothing added earlier.
        QVERIFY(await(editor.addFiles({fifo}), QLTest::waitMs).ok());
        QCOMPARE(editor.note(), std::optional<QString>(QStringLiteral("I could not open orders.pipe.")));
        QCOMPARE(editor.sources().files.size(), 1);
    }
};

QL_TEST(TestBusinessSourcesFiles)
#include "tst_BusinessSourcesFiles.moc"
