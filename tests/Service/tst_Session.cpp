/*
 * Drives a session through restoring a saved sign-in, signing in through a page, failed renewals,
 * ended sessions and signing out, over fake servers, a fake browser and secrets held in memory.
 * Tokens travel from the fake sign-in service through the token store into the secret store, and
 * sign-in tries the new token on the world state address before the session counts as signed in.
 * Tests await the operation they start, and poll for whatever the session does on its own
 * afterwards. The working parts are rebuilt for each test, while the preferences live on.
 */
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Service/SessionFixture.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The part after the slash is the name storeItem saves under; the two must change together.
const QString itemName = QStringLiteral("com.kovsolutions.quorlith/kov.workos.session");
using Phase = Session::Phase;

}

class TestSession : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FakeSignIn> signIn;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<Session> session;
    std::unique_ptr<FakeBrowser> browser;
    std::unique_ptr<MemorySecretStore> secretStore;
    std::unique_ptr<Notices> notices;
    std::unique_ptr<YourNameStore> names;
    std::unique_ptr<SnapshotCache> snapshots;

    MemorySecretStore& secrets() { return *secretStore; }
    // Puts a saved sign-in in place as if an earlier run had left it. A failing QVERIFY in a
    // helper returns only from the helper: the test is marked as failed, but its remaining lines
    // still run.
    void storeItem(const WorkOSTokens& tokens) {
        QVERIFY(await(Keychain::save(secretStore.get(), Json::serialize(tokens.toJson()), QStringLiteral("kov.workos.session"))).ok());
    }
    void makeSession(SignInConfig config) {
        // The old session works over the old token store, which the assignment to tokens destroys,
        // so the session has to go first.
        session.reset();
        const SessionParts parts{*notices, preferences.app(), *names, *snapshots};
        tokens = makeTokenStore(config, *secretStore, parts);
        session = sessionOver(config, *tokens, *service, parts, 100);
    }
    // What one account leaves in the preferences: its business and what its service was seen to offer.
    void rememberAccountChoices() {
        preferences.app().setString(QStringLiteral("quorlith.business.v1"), QStringLiteral("biz-1"));
        ServerFeatures(preferences.app(), service->base()).record(ServerFeatures::Feature::tasks, false);
        // Read back through a second object, so that the later check for forgotten records cannot
        // pass merely because nothing was ever stored.
        QVERIFY(ServerFeatures(preferences.app(), service->base()).isMissing(ServerFeatures::Feature::tasks));
    }
    void verifyAccountChoicesForgotten() {
        QVERIFY(!preferences.app().contains(QStringLiteral("quorlith.business.v1")));
        // Asks for the same base address as the recording did; another address would look empty
        // whether or not anything had been forgotten.
        QVERIFY(ServerFeatures(preferences.app(), service->base()).seen().isEmpty());
    }
    void signInThroughThePage() {
        // Has to be in place before signing in, because the new token is tried on this address and
        // any sign-in without a good answer fails.
        service->on("GET", "/api/world/state", FakeService::Response::json(R"({"enabled":true,"agents":[]})"));
        QVERIFY(await(session->signIn(browser.get(), QStringLiteral("authkit"))).ok());
        QCOMPARE(session->phase(), Phase::signedIn);
    }

private Q_SLOTS:
    void init() {
        secretStore = std::make_unique<MemorySecretStore>();
        notices = std::make_unique<Notices>();
        names = std::make_unique<YourNameStore>(preferences.app());
        snapshots = std::make_unique<SnapshotCache>();
        // The preferences outlive a single test. A first name left by one would satisfy the wait
        // in restoreWithoutFirstNameAsksOnce before anything had been asked.
        for (const QString& key : {YourNameStore::firstNameKey, YourNameStore::ownNameKey,
                                   QStringLiteral("quorlith.firstNameChecked.bo@example.com")})
            preferences.app().remove(key);
        // The order matters from here: the fake sign-in is built on the service, and the session
        // needs the configuration that the fake sign-in provides.
        service = std::make_unique<FakeService>();
        signIn = std::make_unique<FakeSignIn>(*service);
        browser = std::make_unique<FakeBrowser>();
        makeSession(signIn->config());
    }
    void cleanup() {
        // Users go before what they use: the session before its token store and the other parts it
        // was handed, the fake sign-in before the service it was built on.
        session.reset();
        tokens.reset();
        browser.reset();
        signIn.reset();
        service.reset();
        snapshots.reset();
        names.reset();
        notices.reset();
        secretStore.reset();
    }

    void restoreFindsTheSavedSignInWithoutNetwork() {
        storeItem(signIn->issue(3600, QStringLiteral("ada@example.com"), QStringLiteral("Ada")));
        // A new session stays in the loading phase until restore is called; building it reads
        // nothing.
        QCOMPARE(session->phase(), Phase::loading);
        QVERIFY(await(session->restore()).ok());
        QCOMPARE(session->phase(), Phase::signedIn);
        QCOMPARE(session->email(), QStringLiteral("ada@example.com"));
        QCOMPARE(preferences.app().string(YourNameStore::firstNameKey), std::optional<QString>(QStringLiteral("Ada")));
        // The saved item alone is enough: its token is neither renewed nor tried on the service at
        // this point.
        QVERIFY(service->requests().isEmpty());
    }

    void restoreWithoutFirstNameAsksOnce() {
        storeItem(signIn->issue(3600, QStringLiteral("bo@example.com"), std::nullopt));
        signIn->setUser(QJsonObject{{"first_name", "Bo"}});
        QVERIFY(await(session->restore()).ok());
        QCOMPARE(session->phase(), Phase::signedIn);
        // The restore finishes without waiting for the name, which arrives later, so it has to be
        // polled for.
        QVERIFY(waitUntil([this] { return preferences.app().string(YourNameStore::firstNameKey).has_value(); }));
        // The name comes back with a token renewal, and exactly one renewal may be spent on it.
        QCOMPARE(signIn->renewals(), 1);
    }

    void unreadableKeychainRetriesOnItsOwn() {
        storeItem(signIn->issue(3600));
        // Set after storeItem, whose save would otherwise use up one of the failures. The number
        // must outlast the reads made by restore itself, yet run out soon enough for a later retry
        // to succeed within the wait.
        secrets().failNext(4);
        // The operation itself reports success; the unreadable store shows only in the phase and
        // the message.
        QVERIFY(await(session->restore()).ok());
        QCOMPARE(session->phase(), Phase::signedOut);
        QCOMPARE(session->message(), std::optional<QString>(QStringLiteral(
            "quorlith could not open your saved sign-in just now. It tries again on its own; nothing was removed.")));
        QVERIFY(secrets().items().contains(itemName));
        // The keychain answers again: the retry signs in without anyone doing anything.
        QVERIFY(waitUntil([this] { return session->phase() == Phase::signedIn; }, QLTest::waitMs));
        QCOMPARE(session->email(), QStringLiteral("ada@example.com"));
    }

    void missingItemIsSignedOutQuietly() {
        QVERIFY(await(session->restore()).ok());
        QCOMPARE(session->phase(), Phase::signedOut);
        // Nothing saved is the normal state of a first start, so unlike an unreadable store it
        // gets no message.
        QVERIFY(!session->message());
    }

    void signInEndToEnd() {
        signInThroughThePage();
        QCOMPARE(session->email(), QStringLiteral("ada@example.com"));
        QVERIFY(!session->busy());
        QVERIFY(!session->message());
        QCOMPARE(signIn->exchanges(), 1);
        QVERIFY(secrets().items().contains(itemName));
        // The page opened was the authorize page; the check used the new token and nothing else.
        QCOMPARE(browser->opened.size(), 1);
        QCOMPARE(browser->opened.first().path(), QStringLiteral("/user_management/authorize"));
        const auto check = service->requests("GET", "/api/world/state");
        // One sign-in makes exactly one check.
        QCOMPARE(check.size(), 1);
        QVERIFY(check.first().header("Authorization").startsWith(QStringLiteral("Bearer ey")));
        QVERIFY(!check.first().hasHeader("X-QL-Cards"));
    }

    void signInFailures_data() {
        QTest::addColumn<int>("checkStatus");
        QTest::addColumn<QString>("message");
        QTest::newRow("403 check") << 403 << "This account is not on the quorlith staff list.";
        // Both 401 and 403 mean that the account is not admitted, although the exchange itself
        // succeeded. Other failures name their status, as the 500 row shows.
        QTest::newRow("401 check") << 401 << "This account is not on the quorlith staff list.";
        QTest::newRow("500 check") << 500 << "Sign-in failed (500).";
    }
    void signInFailures() {
        QFETCH(int, checkStatus);
        QFETCH(QString, message);
        service->on("GET", "/api/world/state", FakeService::Response::json("{}", checkStatus));
        QVERIFY(await(session->signIn(browser.get(), QStringLiteral("authkit"))).ok());
        QCOMPARE(session->message(), std::optional<QString>(message));
        // Restore was not called here, so the phase is still the initial one: a failed sign-in
        // leaves it as it was.
        QCOMPARE(session->phase(), Phase::loading);
        QVERIFY(!session->busy());
        // A token that failed its check may survive neither in the secret store nor in memory, or
        // a later start could restore it.
        QVERIFY(secrets().items().isEmpty());
        QVERIFY(!tokens->cached());
    }

    void closingThePageShowsNothing() {
        browser->behaviour = FakeBrowser::Behaviour::close;
        QVERIFY(await(session->signIn(browser.get(), QStringLiteral("authkit"))).ok());
        // Closing the page is a choice and not an error, so there is nothing to report. Compare
        // refusedPage, where a refusal does show a message.
        QVERIFY(!session->message());
        QVERIFY(!session->busy());
        QCOMPARE(signIn->exchanges(), 0);
    }

    void cancelWhileWaiting() {
        browser->behaviour = FakeBrowser::Behaviour::hang;
        auto running = session->signIn(browser.get(), QStringLiteral("authkit"));
        // The sign-in is under way as soon as it is called, before anyone awaits it. That is what
        // lets the test cancel between the call and the await.
        QVERIFY(session->busy());
        browser->cancel();
        // Awaiting takes over the running operation, hence the move.
        QVERIFY(await(std::move(running)).ok());
        QVERIFY(!session->busy());
        QVERIFY(!session->message());
    }

    void refusedPage() {
        signIn->setRefusePage(true);
        QVERIFY(await(session->signIn(browser.get(), QStringLiteral("authkit"))).ok());
        QCOMPARE(session->message(), std::optional<QString>(QStringLiteral("Sign-in was refused. Sign in again.")));
        // The refusal arrives from the page itself, so no exchange is attempted.
        QCOMPARE(signIn->exchanges(), 0);
    }

    void exchangeFailureShowsItsText() {
        // This scripted answer meets the exchange, the first request that reaches the sign-in
        // service after the page.
        signIn->script(FakeService::Response::json("{}", 502));
        QVERIFY(await(session->signIn(browser.get(), QStringLiteral("authkit"))).ok());
        QCOMPARE(session->message(), std::optional<QString>(QStringLiteral("The sign-in service answered 502.")));
    }

    void failedSaveLeavesNothingBehind() {
        // The check is made to succeed, so that the secret store is the only thing that fails.
        service->on("GET", "/api/world/state", FakeService::Response::json("{}"));
        secrets().failNext(1);
        QVERIFY(await(session->signIn(browser.get(), QStringLiteral("authkit"))).ok());
        QCOMPARE(session->message(), std::optional<QString>(QStringLiteral("Sign-in did not finish. Try again.")));
        QVERIFY(!tokens->cached());
        // There are two layers here: the call succeeds and has a value, and that value is an empty
        // optional, meaning no token.
        QVERIFY(!await(tokens->validAccessToken()).value->has_value());
    }

    void withoutClientId() {
        // Replaces the session that init built; the other parts stay as they are.
        makeSession(signIn->configWithoutClient());
        QVERIFY(await(session->signIn(browser.get(), QStringLiteral("authkit"))).ok());
        QCOMPARE(session->message(), std::optional<QString>(QStringLiteral("This build has no sign-in set up.")));
        QVERIFY(!session->busy());
        QVERIFY(browser->opened.isEmpty());
    }

    void unauthorizedEndsTheSessionOnlyWhenSignedIn() {
        QSignalSpy posted(notices.get(), &Notices::posted);
        // With nothing saved this moves the session from loading to signed out, the state the
        // first half of the test needs.
        QVERIFY(await(session->restore()).ok());
        // The session hears a notice while it is posted: signed out, it has already let it pass.
        notices->post(NoticeName::unauthorized);
        QCOMPARE(session->phase(), Phase::signedOut);
        QVERIFY(!session->message());

        signInThroughThePage();
        rememberAccountChoices();
        snapshots->write(R"({"enabled":true,"agents":[]})", QStringLiteral("/api/world/state"), snapshots->generation());
        // Writes finish in the background, and read looks at what was stored, so reading without
        // this wait could miss the snapshot.
        snapshots->waitForWrites();
        QVERIFY(SnapshotCache::read(QStringLiteral("/api/world/state")));
        // Drops the notices from the first half and from signing in, so that the count at the end
        // covers only this ending.
        posted.clear();
        notices->post(NoticeName::unauthorized);
        notices->post(NoticeName::unauthorized);
        QVERIFY(waitUntil([this] { return session->phase() == Phase::signedOut; }));
        QCOMPARE(session->message(), std::optional<QString>(QStringLiteral("Your session ended. Sign in again.")));
        // An ended session keeps the address of the account, whereas signing out on purpose
        // empties it.
        QCOMPARE(session->email(), QStringLiteral("ada@example.com"));
        QVERIFY(secrets().items().isEmpty());
        verifyAccountChoicesForgotten();
        // Waits for pending writes again, so that a late one cannot hide whether the snapshot is
        // really gone.
        snapshots->waitForWrites();
        QVERIFY(!SnapshotCache::read(QStringLiteral("/api/world/state")));
        // The second notice of the burst was turned away while posted, the end under way; the one
        // end told the account change in the same step that signed out.
        int accountChanges = 0;
        // Each comparison adds 0 or 1, so the sum is the number of account change notices.
        for (const auto& args : posted) accountChanges += args.at(0).toString() == NoticeName::accountChanged;
        QCOMPARE(accountChanges, 1);
    }

    void refusedRenewalEndsTheSession() {
        // Issued with 10 instead of 3600, which makes the token store ask for a renewal as soon as
        // a token is wanted.
        storeItem(signIn->issue(10));
        QVERIFY(await(session->restore()).ok());
        signIn->script(FakeService::Response::json(R"({"error":"invalid_grant"})", 400));
        // The caller is told that there is no token, not that an error happened. The session ends
        // on its own afterwards, hence the wait below.
        QVERIFY(!await(tokens->validAccessToken()).value->has_value());
        QVERIFY(waitUntil([this] { return session->phase() == Phase::signedOut; }));
        QCOMPARE(session->message(), std::optional<QString>(QStringLiteral("Your session ended. Sign in again.")));
    }

    void signOutClearsTheAccount() {
        signInThroughThePage();
        rememberAccountChoices();
        preferences.app().setString(YourNameStore::ownNameKey, QStringLiteral("Ada"));
        QSignalSpy posted(notices.get(), &Notices::posted);
        // A message shown before stays.
        signIn->setRefusePage(true);
        // Trying to sign in again while signed in is refused, which puts up a message without
        // ending the session.
        QVERIFY(await(session->signIn(browser.get(), QStringLiteral("authkit"))).ok());
        QVERIFY(session->message());
        // Copied before signing out, so the later comparison is with the text as it was then.
        const auto shown = session->message();
        QVERIFY(await(session->signOut()).ok());
        QCOMPARE(session->phase(), Phase::signedOut);
        QCOMPARE(session->email(), QString());
        QCOMPARE(session->message(), shown);
        QVERIFY(secrets().items().isEmpty());
        verifyAccountChoicesForgotten();
        QVERIFY(!preferences.app().contains(YourNameStore::ownNameKey));
        // The spy has been listening since before the sign-out, so the notice counts whether it
        // came during the call or comes later.
        QVERIFY(waitUntil([&posted] {
            for (const auto& args : posted)
                if (args.at(0).toString() == NoticeName::accountChanged) return true;
            return false;
        }));
    }

    void deletionNotice_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::newRow("with a date") << "May 4" << "Your account will be deleted on May 4. Sign in before then to stop it.";
        // An empty date is passed on as nullopt, which selects the sentence without a day.
        QTest::newRow("without") << "" << "Your account is set to be deleted.";
    }
    void deletionNotice() {
        QFETCH(QString, date);
        QFETCH(QString, message);
        signInThroughThePage();
        rememberAccountChoices();
        QVERIFY(await(session->signOutForDeletion(date.isEmpty() ? std::nullopt : std::optional<QString>(date))).ok());
        QCOMPARE(session->phase(), Phase::signedOut);
        // Unlike a plain sign-out, which leaves the shown message alone, this one sets its own;
        // the account data is cleared just the same.
        QCOMPARE(session->message(), std::optional<QString>(message));
        QVERIFY(secrets().items().isEmpty());
        verifyAccountChoicesForgotten();
    }
};

QL_TEST(TestSession)
#include "tst_Session.moc"
