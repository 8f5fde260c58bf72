/*
 * Runs a complete session over a fake service, browser and keyring and follows what survives when
 * the keyring will not delete the stored sign-in, or when foreign callbacks arrive during a
 * sign-in. start() replaces the token store and the session but keeps the secrets and preferences,
 * so the tests can quit and launch again. The keyring item and the signed-out mark in the
 * preferences carry the state across that restart, and restore() has to weigh one against the
 * other. The keyring tests first sign in through the page; the callback test leaves the page open
 * and delivers the addresses itself.
 */
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Service/YourNameStore.h"
#include "tests/Service/SessionFixture.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QTest>
#include <QUrlQuery>

namespace {

// The name of the stored item: a prefix, a slash and the key under which the session is saved.
const QString itemName = QStringLiteral("com.kovsolutions.quorlith/kov.workos.session");
using Phase = Session::Phase;

}

// A sign-out the keyring does not carry out, and a sign-in page that is not the only one able to
// reach this application's callback address.
class TestSignOutKeyring : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FakeSignIn> signIn;
    std::unique_ptr<MemorySecretStore> secrets;
    std::unique_ptr<Notices> notices;
    std::unique_ptr<YourNameStore> names;
    std::unique_ptr<SnapshotCache> snapshots;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<Session> session;
    std::unique_ptr<FakeBrowser> browser;

    // A new start of the application over the same keyring and preferences.
    void start() {
        // The old session works on the token store that is replaced below, so it has to go first.
        session.reset();
        const SessionParts parts{*notices, preferences.app(), *names, *snapshots};
        tokens = makeTokenStore(signIn->config(), *secrets, parts);
        session = sessionOver(signIn->config(), *tokens, *service, parts);
    }
    void signInThroughThePage() {
        browser->behaviour = FakeBrowser::Behaviour::follow;
        QVERIFY(await(session->signIn(browser.get(), QStringLiteral("authkit"))).ok());
        QCOMPARE(session->phase(), Phase::signedIn);
        QVERIFY(secrets->items().contains(itemName));
    }
    static void handOver(const QString& callback) {
        bool settled = false;
        // The address is passed as the second entry of an argument list, after the program's name.
        // The flag matters for the checks that follow: without waiting for it, "still waiting"
        // could be true only because the callback had not arrived yet.
        QVERIFY(WebAuthSession::handOffCallback({QStringLiteral("quorlith"), callback}, [&settled] { settled = true; }));
        QTRY_VERIFY(settled);
    }

private Q_SLOTS:
    void init() {
        // The preferences live as long as the test object while the keyring is new for each test,
        // so a mark left by the test before would refer to an item that is gone.
        preferences.app().remove(TokenStore::signedOutKey);
        service = std::make_unique<FakeService>();
        service->on("GET", "/api/world/state", FakeService::Response::json(R"({"enabled":true,"agents":[]})"));
        signIn = std::make_unique<FakeSignIn>(*service);
        secrets = std::make_unique<MemorySecretStore>();
        notices = std::make_unique<Notices>();
        names = std::make_unique<YourNameStore>(preferences.app());
        snapshots = std::make_unique<SnapshotCache>();
        browser = std::make_unique<FakeBrowser>();
        // Comes last because it builds on the service, keyring, notices, names and snapshots made
        // above.
        start();
    }
    void cleanup() {
        // The order runs from user to used: the session before the token store, and both before
        // the objects they were built on.
        session.reset();
        tokens.reset();
        browser.reset();
        signIn.reset();
        service.reset();
        snapshots.reset();
        names.reset();
        notices.reset();
        secrets.reset();
    }

    // "end" picks the way out of the session: 0 for a sign-out, 1 for a notice that the session is
    // no longer authorized, 2 for an account deletion. Where the end has a reason of its own, that
    // comes first in the message and the note on the keyring follows.
    void keyringKeepsTheItem_data() {
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("sign-out") << 0 << Session::keyringKept;
        QTest::newRow("session ended") << 1 << Session::sessionEnded + QStringLiteral(" ") + Session::keyringKept;
        QTest::newRow("deletion") << 2
                                  << QStringLiteral("Your account is set to be deleted. Could not remove the sign-in from the keyring.");
    }
    // The person is signed out and told; the next start obeys the mark, not the item, and removes the
    // item once the keyring lets it.
    void keyringKeepsTheItem() {
        QFETCH(int, end);
        QFETCH(QString, message);
        signInThroughThePage();
        secrets->failRemovals(true);
        if (end == 0) QVERIFY(await(session->signOut()).ok());
        if (end == 1) {
            notices->post(NoticeName::unauthorized);
            // Posting a notice gives no task to await, so the phase is polled until the session
            // has reacted.
            QTRY_COMPARE(session->phase(), Phase::signedOut);
        }
        if (end == 2) QVERIFY(await(session->signOutForDeletion(std::nullopt)).ok());
        QCOMPARE(session->phase(), Phase::signedOut);
        QCOMPARE(session->message(), std::optional<QString>(message));
        QVERIFY(secrets->items().contains(itemName));

        // Second launch, with removals still failing. The item holds complete tokens, yet they
        // must not be loaded, which the empty cache shows. The message is now the keyring note
        // alone; the reason for the earlier end is not repeated.
        start();
        QVERIFY(await(session->restore()).ok());
        QCOMPARE(session->phase(), Phase::signedOut);
        QCOMPARE(session->message(), std::optional<QString>(Session::keyringKept));
        QVERIFY(!tokens->cached());

        // Third launch, with removals working: restore() deletes the item, drops the mark and has
        // nothing left to report.
        secrets->failRemovals(false);
        start();
        QVERIFY(await(session->restore()).ok());
        QCOMPARE(session->phase(), Phase::signedOut);
        QVERIFY(!session->message());
        QVERIFY(!secrets->items().contains(itemName));
        QVERIFY(!tokens->removalPending());
    }

    // A new sign-in replaces the item the keyring kept, and the one after it restores again.
    void newSignInLiftsTheMark() {
        signInThroughThePage();
        secrets->failRemovals(true);
        QVERIFY(await(session->signOut()).ok());
        // The keyring works again, but no restore has run since the failed removal, so the next
        // sign-in has to lift the mark itself.
        secrets->failRemovals(false);
        signInThroughThePage();
        QVERIFY(!tokens->removalPending());
        // If the mark had stayed, this launch would obey it and discard the new sign-in.
        start();
        QVERIFY(await(session->restore()).ok());
        QCOMPARE(session->phase(), Phase::signedIn);
    }

    // While a sign-in waits, any page can send the browser to "kov://auth/callback?error=x", and a
    // connector's or an older attempt's answer can arrive: none ends or fails this sign-in. Its own
    // answer (here a refusal carrying its state) still does.
    void foreignCallbacksDoNotEndTheWait() {
        browser->behaviour = FakeBrowser::Behaviour::hang;
        // Not awaited yet: the task runs until it waits for the page, and the test keeps it in
        // that state while it delivers callbacks.
        auto running = session->signIn(browser.get(), QStringLiteral("authkit"));
        QVERIFY(browser->waiting());
        QCOMPARE(browser->opened.size(), 1);
        // The state is random for each attempt, so the test can learn it only from the address
        // that was opened.
        const QString state = QUrlQuery(browser->opened.first()).queryItemValue(QStringLiteral("state"));
        QVERIFY(!state.isEmpty());

        // The last address carries the right state but belongs to the connectors, so the state
        // alone is not enough; the part before the query has to match too.
        for (const QString& foreign : QStringList{QStringLiteral("kov://auth/callback?error=x"),
                                       QStringLiteral("kov://auth/callback?error=x&state=other"),
                                       QStringLiteral("kov://auth/callback?code=c9&state=other"),
                                       QStringLiteral("kov://connectors/callback?code=c1&state=") + state}) {
            handOver(foreign);
            QVERIFY2(browser->waiting(), qPrintable(foreign));
            QVERIFY(session->busy());
            QVERIFY(!session->message());
        }
        handOver(QStringLiteral("kov://auth/callback?error=access_denied&state=") + state);
        // A refused sign-in still completes without an error; the person learns of it through the
        // session's message.
        QVERIFY(await(std::move(running)).ok());
        QVERIFY(!browser->waiting());
        QVERIFY(!session->busy());
        QCOMPARE(session->message(), std::optional<QString>(QStringLiteral("Sign-in was refused. Sign in again.")));
        // The refusal brings no code to exchange, and neither c9 nor c1 from the foreign callbacks
        // was sent to the service.
        QCOMPARE(signIn->exchanges(), 0);
    }
};

QL_TEST(TestSignOutKeyring)

#include "tst_SignOutKeyring.moc"
