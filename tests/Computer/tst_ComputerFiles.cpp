/*
 * Checks how a job id becomes a private folder on disk, and what that folder holds. An id is cut
 * down to safe characters, the folder is made under that name with its permissions file, and the
 * run's key is kept in a separate key store, looked up by the folder's path. The tests share the
 * process environment and the private root on disk. Before each test only the environment is
 * reset, so what a test leaves on disk is not cleared there.
 */
#include "tests/Computer/ComputerTestSupport.h"
#include "tests/support/TestMain.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerAnswerKeys.h"
#include "Quorlith/Runner/ComputerFiles.h"

#include <QRegularExpression>
#include <QTest>

class ComputerFilesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test and every data row. It sets up a plain X11 session,
    // which the folder test needs to find both permissions true, and it undoes what
    // permissionsFollowTheSession() changed.
    void init() {
        qputenv("DISPLAY", ":99");
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("WAYLAND_DISPLAY");
    }

    void safeNames_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("safe");
        QTest::newRow("slashes, dots and a space go") << QStringLiteral("job/../x y") << QStringLiteral("jobxy");
        QTest::newRow("hyphen and underscore stay") << QStringLiteral("abc-DEF_9") << QStringLiteral("abc-DEF_9");
        // Letters are judged by Unicode: a filter for ASCII alone would leave only "t_" here.
        QTest::newRow("letters of any script stay") << QStringLiteral("été_名前") << QStringLiteral("été_名前");
        QTest::newRow("nothing left") << QStringLiteral("/../ .") << QString();
    }
    void safeNames() {
        QFETCH(QString, id);
        QFETCH(QString, safe);
        QCOMPARE(ComputerFiles::safeName(id), safe);
    }

    void aJobWithoutAnySafeCharacterGetsAFreshUuidFolder() {
        static const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        const QString first = ComputerFiles::folderName(QStringLiteral("/../"));
        QVERIFY2(uuid.match(first).hasMatch(), qPrintable(first));
        // The same id gives two different names, so the fallback is not derived from the id and
        // two such jobs do not share a folder.
        QVERIFY(first != ComputerFiles::folderName(QStringLiteral("/../")));
        QCOMPARE(ComputerFiles::folderName(QStringLiteral("job 7")), QStringLiteral("job7"));
    }

    // Each run starts from an empty private folder with a new key: nothing of an earlier run of the
    // same job (events, questions, answers, a stop) is seen again.
    void eachRunGetsTheFolderAfreshAndPrivate() {
        ComputerAnswerKeys keys;
        const std::optional<ComputerSessionFiles> first = ComputerFiles::make(QStringLiteral("job/1"), keys);
        QVERIFY(first);
        QCOMPARE(first->dir, *PrivateFolder::root() + QStringLiteral("/computer/job1"));
        QCOMPARE(modeOf(first->dir), 0700);
        QCOMPARE(modeOf(first->dir + QStringLiteral("/answers")), 0700);
        QCOMPARE(modeOf(first->dir + QStringLiteral("/asks")), 0700);
        QCOMPARE(modeOf(first->dir + QStringLiteral("/permissions.json")), 0600);
        QCOMPARE(jsonObject(readAll(first->dir + QStringLiteral("/permissions.json"))),
                 (QJsonObject{{QStringLiteral("screenRecording"), true}, {QStringLiteral("accessibility"), true}}));
        const QByteArray firstKey = keys.key(first->dir);
        QCOMPARE(firstKey.size(), 32);

        // Leftovers of each kind a run can leave, plus a nested folder that only a recursive
        // removal clears.
        writeFile(first->dir + QStringLiteral("/events.jsonl"), "{\"kind\":\"start\",\"seq\":1}\n");
        writeFile(first->dir + QStringLiteral("/answers/ask-2.json"), "{\"approved\":true}");
        writeFile(first->dir + QStringLiteral("/asks/ask-2.json"), "{}");
        writeFile(first->dir + QStringLiteral("/STOP"), "stop\n");
        writeFile(first->dir + QStringLiteral("/deep/er/file"), "x");

        const std::optional<ComputerSessionFiles> second = ComputerFiles::make(QStringLiteral("job/1"), keys);
        QVERIFY(second);
        QCOMPARE(second->dir, first->dir);
        // Hidden entries are listed too, so a leftover dot file would fail this. QDir sorts by
        // name, which fixes the order compared.
        QCOMPARE(QDir(second->dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("answers"), QStringLiteral("asks"), QStringLiteral("permissions.json")}));
        QVERIFY(QDir(second->dir + QStringLiteral("/answers")).isEmpty());
        QVERIFY(QDir(second->dir + QStringLiteral("/asks")).isEmpty());
        const QByteArray secondKey = keys.key(second->dir);
        QCOMPARE(secondKey.size(), 32);
        // Both runs use the same path, so the second key must replace the first; an answer signed
        // in the earlier run then no longer fits.
        QVERIFY(secondKey != firstKey);

        keys.forget(second->dir);
        QVERIFY(keys.key(second->dir).isEmpty());
    }

    void noFolderWhenItCannotBeMadeSafely() {
        // The folder has to go first, because a plain file cannot take the name of an existing
        // directory. init() does not take that file away, so tests that need make() to succeed
        // belong above this one.
        QDir(*PrivateFolder::root() + QStringLiteral("/computer")).removeRecursively();
        writeFile(*PrivateFolder::root() + QStringLiteral("/computer"), "not a folder");
        ComputerAnswerKeys keys;
        QVERIFY(!ComputerFiles::make(QStringLiteral("job-2"), keys));
    }

    void permissionsFollowTheSession_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("x11") << QByteArray(":0") << QByteArray("x11") << true;
        QTest::newRow("a display without a session type") << QByteArray(":0") << QByteArray() << true;
        // The session type outweighs DISPLAY, which XWayland sets as well.
        QTest::newRow("wayland, even with XWayland") << QByteArray(":0") << QByteArray("wayland") << false;
        QTest::newRow("no display") << QByteArray() << QByteArray() << false;
    }
    void permissionsFollowTheSession() {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, session);
        QFETCH(bool, allowed);
        // An empty value in a row means the variable is absent, not set to an empty string.
        if (display.isEmpty()) qunsetenv("DISPLAY");
        else qputenv("DISPLAY", display);
        if (session.isEmpty()) qunsetenv("XDG_SESSION_TYPE");
        else qputenv("XDG_SESSION_TYPE", session);
        const ComputerFiles::Permissions now = ComputerFiles::permissions();
        QCOMPARE(now.screenRecording, allowed);
        QCOMPARE(now.accessibility, allowed);
    }

    void answerFilesAreNamedBySafeId() {
        const ComputerSessionFiles files{QStringLiteral("/x")};
        QCOMPARE(ComputerFiles::answerFile(files, QStringLiteral("ask/../7 b")), QStringLiteral("/x/answers/ask7b.json"));
        // Unlike folderName(), an id with nothing safe in it gets no UUID here: the name is just
        // the suffix, still inside "answers".
        QCOMPARE(ComputerFiles::answerFile(files, QStringLiteral("//")), QStringLiteral("/x/answers/.json"));
    }

    // A private file replaces a link planted at its name instead of writing through it.
    void privateFilesAreOwnerOnlyAndNeverFollowALink() {
        const QString dir = *PrivateFolder::folder(QStringLiteral("t"));
        const QString outside = QDir::homePath() + QStringLiteral("/outside.txt");
        writeFile(outside, "keep");
        QVERIFY(QFile::link(outside, dir + QStringLiteral("/answer.json")));
        QVERIFY(ComputerFiles::writeInFolder(dir, {}, QStringLiteral("answer.json"), "{\"approved\":false}"));
        QCOMPARE(readAll(outside), QByteArray("keep"));
        // readAll() would follow a link, so the content check below proves a new file only
        // together with this one.
        QVERIFY(!QFileInfo(dir + QStringLiteral("/answer.json")).isSymLink());
        QCOMPARE(modeOf(dir + QStringLiteral("/answer.json")), 0600);
        QCOMPARE(readAll(dir + QStringLiteral("/answer.json")), QByteArray("{\"approved\":false}"));
    }
};

QL_TEST(ComputerFilesTest)
#include "tst_ComputerFiles.moc"
