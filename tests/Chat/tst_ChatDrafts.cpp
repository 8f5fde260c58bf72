#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/Chat/ChatDrafts.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The composer's drafts reach the preferences file in coalesced writes, never one per keystroke,
// and nothing typed is lost when the store ends.
class TestChatDrafts : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    int writes = 0;

    QString stored(const QString& chat) const {
        const QByteArray bytes = preferences.app().data(ChatDrafts::preferenceKey).value_or("{}");
        return QJsonDocument::fromJson(bytes).object().value(chat).toString();
    }

private Q_SLOTS:
    void init() {
        preferences.app().remove(ChatDrafts::preferenceKey);
        writes = 0;
        // Written on the drafts' worker; counted here, on the test's thread.
        connect(&preferences.app(), &Preferences::changed, this, [this](const QString& key) {
            if (key == ChatDrafts::preferenceKey) ++writes;
        });
    }
    void cleanup() { disconnect(&preferences.app(), nullptr, this, nullptr); }

    void typingIsCoalesced() {
        ChatDrafts drafts(preferences.app());
        const QString words = QStringLiteral("Order forty pounds of the Ethiopian");
        for (qsizetype typed = 1; typed <= words.size(); ++typed) drafts.store(QStringLiteral("main:main"), words.left(typed));
        QCOMPARE(drafts.text(QStringLiteral("main:main")), words);  // read back from memory at once
        QVERIFY(drafts.pending());
        QCOMPARE(writes, 0);  // still inside the interval
        QTRY_COMPARE(writes, 1);
        QCOMPARE(stored(QStringLiteral("main:main")), words);
        QVERIFY(!drafts.pending());  // nothing more to write
        QCOMPARE(writes, 1);

        // Another conversation and an emptied draft are written without waiting for the interval.
        drafts.store(QStringLiteral("bot:b1"), QStringLiteral("for Ledger"));
        QTRY_COMPARE(writes, 2);
        QCOMPARE(stored(QStringLiteral("bot:b1")), QStringLiteral("for Ledger"));
        drafts.store(QStringLiteral("bot:b1"), QString());
        QTRY_COMPARE(writes, 3);
        QVERIFY(stored(QStringLiteral("bot:b1")).isEmpty());
    }

    void theEndOfTheStoreWritesWhatIsPending() {
        {
            ChatDrafts drafts(preferences.app());
            drafts.store(QStringLiteral("main:main"), QStringLiteral("half a sentence"));
        }
        // Synchronously: the application may be quitting.
        QCOMPARE(stored(QStringLiteral("main:main")), QStringLiteral("half a sentence"));
        QCOMPARE(ChatDrafts(preferences.app()).text(QStringLiteral("main:main")), QStringLiteral("half a sentence"));
    }

    // The composer's words that cannot reach the file are said to be at risk, and no longer once a
    // later write goes through.
    void aFailedWriteIsReported() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        QVERIFY(QDir().mkpath(path));  // a folder where the file should be: nothing can be written
        Preferences broken(path);
        ChatDrafts drafts(broken);
        QSignalSpy told(&drafts, &ChatDrafts::writeFailingChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^could not write quorlith\\.drafts\\.v1")));
        drafts.store(QStringLiteral("main:main"), QStringLiteral("words at risk"));
        drafts.flush();
        QTRY_VERIFY(drafts.writeFailing());
        QCOMPARE(told.count(), 1);
        QVERIFY(QDir(path).removeRecursively());
        drafts.store(QStringLiteral("main:main"), QStringLiteral("words kept"));
        drafts.flush();
        QTRY_VERIFY(!drafts.writeFailing());
    }
};

QL_TEST(TestChatDrafts)

#include "tst_ChatDrafts.moc"
