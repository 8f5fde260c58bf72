/*
 * Tests a browser sign-in from the opened page to the callback that ends it. A test starts a wait
 * on a fake browser, then hands a kov: link to the local socket as a second process would, and the
 * wait ends with that URL. The last tests cover the desktop entry that makes the system start the
 * program with such a link.
 */
#include "Quorlith/Platform/WebAuthSession.h"
#include "tests/support/Await.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/TestMain.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>

namespace {

const QUrl page(QStringLiteral("https://signin.example/user_management/authorize?state=s"));

// Writes to the socket without handOffCallback(), so a test can send what is not a callback. A
// wait must already be running, or there is nothing to connect to.
void sendRaw(const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(WebAuthSession::handOffSocketPath());
    QVERIFY(socket.waitForConnected(1000));
    socket.write(bytes);
    // The write may only be buffered and no event loop runs here, so the bytes are pushed out
    // before the socket goes out of scope.
    QVERIFY(socket.waitForBytesWritten(1000));
    socket.disconnectFromServer();
}

}

class TestWebAuthSession : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBrowser> browser;

private Q_SLOTS:
    void init() {
        browser = std::make_unique<FakeBrowser>();
        // The wait then stays open after the page is opened, until the test itself ends it.
        browser->behaviour = FakeBrowser::Behaviour::hang;
    }
    // Without this, init() would build the next browser while the last one still lived, as the
    // assignment frees the old one only afterwards.
    void cleanup() { browser.reset(); }

    void secondProcessHandsTheCallbackOver() {
        auto waiting = browser->authenticate(page, QStringLiteral("kov"));
        QVERIFY(browser->waiting());
        QCOMPARE(browser->opened, QList<QUrl>{page});
        const QString callback = QStringLiteral("kov://auth/callback?code=c1&state=s");
        // The list is shaped like a command line, program first; true means that a callback was
        // found in it.
        QVERIFY(WebAuthSession::handOffCallback({QStringLiteral("/usr/bin/quorlith"), callback}));
        const auto outcome = await(std::move(waiting));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, QUrl(callback));
        QVERIFY(!browser->waiting());
    }

    void handOffArguments() {
        QVERIFY(!WebAuthSession::handOffCallback({QStringLiteral("quorlith")}));
        QVERIFY(!WebAuthSession::handOffCallback({QStringLiteral("quorlith"), QStringLiteral("-QLTestPrefs")}));
        // A callback nobody waits for still ends the second process, once its hand-off has settled
        // (later, from the event loop).
        bool settled = false;
        QVERIFY(WebAuthSession::handOffCallback({QStringLiteral("quorlith"), QStringLiteral("kov://auth/callback?x")},
                                                [&settled] { settled = true; }));
        // Completion must not be reported from inside the call; QTRY_VERIFY then runs the event
        // loop that delivers it.
        QVERIFY(!settled);
        QTRY_VERIFY(settled);
    }

    void otherMessagesAreIgnored() {
        auto waiting = browser->authenticate(page, QStringLiteral("kov"));
        // Two lines that are no callback: a URL of another scheme, then 20000 letters that begin
        // like the scheme but hold no colon.
        sendRaw("https://elsewhere.example/?code=1\n");
        sendRaw(QByteArray(20000, 'k') + '\n');
        QVERIFY(browser->waiting());
        // A callback handed over after them is the one the wait ends with: the others came first and
        // were passed over.
        const QString callback = QStringLiteral("kov://auth/callback?code=c3");
        QVERIFY(WebAuthSession::handOffCallback({QStringLiteral("q"), callback}));
        const auto outcome = await(std::move(waiting));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, QUrl(callback));
    }

    void aNewerSignInEndsTheOlderWait() {
        auto first = browser->authenticate(page, QStringLiteral("kov"));
        auto second = browser->authenticate(page, QStringLiteral("kov"));
        // The older wait ends with an error even though page and scheme are the same, so the
        // callback below can only go to the newer one.
        QVERIFY(await(std::move(first)).errorAs<WebAuthCancelled>());
        QVERIFY(WebAuthSession::handOffCallback({QStringLiteral("q"), QStringLiteral("kov://auth/callback?code=2")}));
        QCOMPARE(*await(std::move(second)).value, QUrl(QStringLiteral("kov://auth/callback?code=2")));
    }

    void onlyWebPagesAreOpened() {
        const auto outcome = await(browser->authenticate(QUrl(QStringLiteral("file:///etc/passwd")), QStringLiteral("kov")));
        QVERIFY(outcome.errorAs<WebAuthFailed>());
        // An empty list shows that the address was refused before the browser was asked to open
        // it.
        QVERIFY(browser->opened.isEmpty());
    }

    void socketLivesInThePrivateFolder() {
        // The wait comes first so that the folder is looked at while in use; a missing folder
        // would report no permissions and match the empty set below.
        auto waiting = browser->authenticate(page, QStringLiteral("kov"));
        const QFileInfo folder(QFileInfo(WebAuthSession::handOffSocketPath()).path());
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                         QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(folder.path().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
        browser->cancel();
        QVERIFY(await(std::move(waiting)).errorAs<WebAuthCancelled>());
    }

    void execLine_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "/opt/quorlith/Quorlith" << R"("/opt/quorlith/Quorlith" %u)";
        QTest::newRow("space") << "/home/a b/Quorlith" << R"("/home/a b/Quorlith" %u)";
        // Two layers of escaping add up: quoting the argument turns a quote into \" and the
        // entry's string rules double that backslash, giving \\" in the file. A single backslash
        // becomes two, then four.
        QTest::newRow("quote and dollar") << R"(/x/"$HOME"/q)" << R"("/x/\\"\\$HOME\\"/q" %u)";
        QTest::newRow("backslash") << R"(/x\y)" << R"("/x\\\\y" %u)";
        // A percent sign in the path is doubled, or its %u would be read as the field that the
        // link replaces. The real %u stays outside the quotes.
        QTest::newRow("percent") << "/x%u/q" << R"("/x%%u/q" %u)";
    }
    void execLine() {
        QFETCH(QString, executable);
        QFETCH(QString, line);
        QCOMPARE(WebAuthSession::execLine(executable), line);
    }

    void schemeHandlerEntry() {
        const QString folder = qEnvironmentVariable("HOME") + QStringLiteral("/apps");
        const QString path = WebAuthSession::writeSchemeHandlerEntry(QStringLiteral("/opt/q/Quorlith"), folder);
        QVERIFY(!path.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        QVERIFY(content.startsWith(QStringLiteral("[Desktop Entry]\n")));
        // The line breaks on both sides make this match a whole line, not a part of one.
        QVERIFY(content.contains(QStringLiteral("\nExec=\"/opt/q/Quorlith\" %u\n")));
        QVERIFY(content.contains(QStringLiteral("\nMimeType=x-scheme-handler/kov;\n")));
        QVERIFY(content.contains(QStringLiteral("\nNoDisplay=true\n")));
        // A line break in the path would start a second Exec line in the entry, so nothing is
        // written and the returned path is empty.
        QVERIFY(WebAuthSession::writeSchemeHandlerEntry(QStringLiteral("/x\nExec=evil"), folder).isEmpty());
    }
};

QL_TEST(TestWebAuthSession)
#include "tst_WebAuthSession.moc"
