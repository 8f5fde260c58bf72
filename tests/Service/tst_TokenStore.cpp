/*
 * Checks how the token store keeps one pair of tokens usable across the keychain, its own memory
 * and the sign-in service. A typical test writes an item with storeItem, scripts the service's
 * answer, asks for validAccessToken and then compares the returned token, the cached pair, the
 * stored item and the number of renewals. Three results are kept apart throughout: a token, an
 * empty value when there is no session, and a network error that leaves the tokens as they were.
 * init must create the secrets and names before makeStore, since the store is built over those
 * same objects.
 */
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/APIError.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

const QString sessionKey = QStringLiteral("kov.workos.session");
const QString itemName = QStringLiteral("com.kovsolutions.quorlith/kov.workos.session");

// The secrets of the test that runs (each test makes its own in init).
std::unique_ptr<MemorySecretStore> testSecrets;
MemorySecretStore& secrets() { return *testSecrets; }

// Writes past the token store, as another process would, so a pair the store already holds in
// memory does not change.
void storeItem(const WorkOSTokens& tokens) {
    QVERIFY(await(Keychain::save(testSecrets.get(), Json::serialize(tokens.toJson()), sessionKey)).ok());
}

// Looks at the keyring itself and not at the store's cache. A missing item gives no value; an item
// that lacks a required field makes fromJson throw.
std::optional<WorkOSTokens> storedItem() {
    const auto items = secrets().items();
    if (!items.contains(itemName)) return std::nullopt;
    return WorkOSTokens::fromJson(Json::parse(items.value(itemName)));
}

// An answer without a user. Passing both values in one arg() call keeps a "%2" inside the first
// from being replaced by the second.
QString opaqueAnswer(const QString& access, const QString& refresh) {
    return QStringLiteral(R"({"access_token":"%1","refresh_token":"%2"})").arg(access, refresh);
}

}

class TestTokenStore : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FakeSignIn> signIn;
    std::unique_ptr<TokenStore> store;
    std::unique_ptr<YourNameStore> names;
    // Counts how often the store reports an expired session. A final refusal raises it by one; an
    // outage or a sign-out must leave it alone.
    int expired = 0;

    // Also called by tests that need another configuration. The new store starts with nothing in
    // memory and has to read the keychain again.
    void makeStore(SignInConfig config) {
        store = std::make_unique<TokenStore>(std::move(config), secrets(), preferences.app(), *names);
        // A short wait between repeated keychain reads, so that the failing reads in keychainReads
        // do not slow the run.
        store->setReadRetryWait(10);
        store->setOnExpired([this] { ++expired; });
    }

private Q_SLOTS:
    void init() {
        testSecrets = std::make_unique<MemorySecretStore>();
        names = std::make_unique<YourNameStore>(preferences.app());
        service = std::make_unique<FakeService>();
        signIn = std::make_unique<FakeSignIn>(*service);
        expired = 0;
        makeStore(signIn->config());
    }
    void cleanup() {
        // The store goes first because it was built over the secrets and names released below.
        store.reset();
        signIn.reset();
        service.reset();
        names.reset();
        testSecrets.reset();
    }

    void twentyCallersShareOneRenewal() {
        // With 30 seconds left the token is under the one-minute threshold, so each caller on its
        // own would have a reason to renew.
        const WorkOSTokens tokens = signIn->issue(30);
        storeItem(tokens);
        QList<Outcome<std::optional<QString>>> outcomes;
        std::vector<QCoro::Task<std::optional<QString>>> tasks;
        // All tasks are started before the first is awaited. Awaiting them in this loop would run
        // them one after another and show nothing about sharing.
        for (int i = 0; i < 20; ++i) tasks.push_back(store->validAccessToken());
        for (auto& task : tasks) outcomes << await(std::move(task));
        QCOMPARE(signIn->renewals(), 1);
        // Two values are unwrapped: the outcome's result, and inside it the token, which is empty
        // when there is no session.
        const QString renewed = **outcomes.first().value;
        QVERIFY(renewed != tokens.accessToken);
        for (const auto& outcome : outcomes) QCOMPARE(**outcome.value, renewed);
        // The renewed pair is what the next launch finds.
        QCOMPARE(storedItem()->accessToken, renewed);
        QCOMPARE(storedItem()->email, QStringLiteral("ada@example.com"));
    }

    void renewalThreshold_data() {
        QTest::addColumn<double>("secondsLeft");
        QTest::addColumn<int>("renewals");
        // Well above the minute (a token issued against the wall clock must not age past it before the check).
        QTest::newRow("75 s left: kept") << 75.0 << 0;
        // Time passes between issuing and checking, so at most 60 seconds are left when the store
        // looks, and the token is renewed.
        QTest::newRow("60 s left: renewed") << 60.0 << 1;
        QTest::newRow("already past") << -10.0 << 1;
    }
    void renewalThreshold() {
        QFETCH(double, secondsLeft);
        QFETCH(int, renewals);
        const WorkOSTokens tokens = signIn->issue(secondsLeft);
        storeItem(tokens);
        const auto outcome = await(store->validAccessToken());
        QVERIFY(outcome.ok());
        QCOMPARE(signIn->renewals(), renewals);
        // The old token comes back exactly when no renewal is expected: with 75 s left both sides
        // are true, with 60 s both are false.
        QCOMPARE(**outcome.value == tokens.accessToken, renewals == 0);
    }

    // Nothing tells when such a token runs out: every call renews it, and callers at the same moment
    // still share one renewal.
    void unreadableExpiryRenewsEveryCall_data() {
        QTest::addColumn<QString>("token");
        const QString payload = QString::fromLatin1(
            QByteArray(R"({"sub":"x"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // This token has the three pieces and a readable payload but no "exp"; the next one has no
        // payload piece at all.
        QTest::newRow("no exp") << "h." + payload + ".s";
        QTest::newRow("one piece") << QStringLiteral("opaque");
    }
    void unreadableExpiryRenewsEveryCall() {
        QFETCH(QString, token);
        storeItem({token, "refresh-x", "ada@example.com", std::nullopt, std::nullopt});
        // The service returns the same unreadable token each time, so a renewal never makes the
        // expiry known and the next call has to renew again.
        signIn->script(FakeService::Response::json(opaqueAnswer(token, "refresh-y").toUtf8()));
        for (int call = 1; call <= 3; ++call) {
            QCOMPARE(**await(store->validAccessToken()).value, token);
            QCOMPARE(signIn->renewals(), call);
        }
        std::vector<QCoro::Task<std::optional<QString>>> tasks;
        for (int i = 0; i < 5; ++i) tasks.push_back(store->validAccessToken());
        for (auto& task : tasks) QCOMPARE(**await(std::move(task)).value, token);
        // Three single calls made three renewals, and the five simultaneous callers together added
        // one.
        QCOMPARE(signIn->renewals(), 4);
    }

    void refusedWithNewerStoredPairStaysSignedIn() {
        const WorkOSTokens old = signIn->issue(10);
        storeItem(old);
        // Puts the old pair into memory. Without this the store would first read the newer item
        // and never send the spent refresh token.
        QVERIFY(await(store->loadSaved()).value->has_value());
        // Another process renewed meanwhile: the refresh token we hold is spent, the item has the new one.
        const WorkOSTokens newer = signIn->issue(10);
        storeItem(newer);
        signIn->acceptRefreshToken(newer.refreshToken);
        // Only the old refresh token is refused, so a success proves that the store went back to
        // the keychain after the refusal and tried again with the pair it found there.
        service->on("POST", "/user_management/authenticate", [this, old](const FakeService::Request& request) {
            if (QJsonDocument::fromJson(request.body).object().value("refresh_token").toString() == old.refreshToken)
                return FakeService::Response::json(R"({"error":"invalid_grant"})", 400);
            return FakeService::Response::json(opaqueAnswer(FakeSignIn::accessToken(3600), "refresh-after").toUtf8());
        });
        const auto outcome = await(store->validAccessToken());
        QVERIFY(outcome.ok());
        QVERIFY(outcome.value->has_value());
        QCOMPARE(expired, 0);
        QCOMPARE(storedItem()->refreshToken, QStringLiteral("refresh-after"));
        // One request was refused with the old token and one was accepted with the newer one. The
        // newer pair had just 10 seconds left, so it needed a renewal of its own.
        QCOMPARE(service->count("POST", "/user_management/authenticate"), 2);
    }

    // The counterpart of the test above: the item holds the very refresh token that was refused,
    // so there is no newer pair to fall back on. The store gives up after one request and removes
    // the item, its cached pair and the person's own name.
    void refusedWithSamePairEndsTheSession() {
        const WorkOSTokens tokens = signIn->issue(10);
        storeItem(tokens);
        preferences.app().setString(YourNameStore::ownNameKey, QStringLiteral("Ada"));
        signIn->script(FakeService::Response::json(R"({"error":"invalid_grant"})", 400));
        const auto outcome = await(store->validAccessToken());
        QVERIFY(outcome.ok());
        // The end of a session is an empty value and not an error; the expiry callback is what
        // announces it.
        QVERIFY(!outcome.value->has_value());
        QCOMPARE(expired, 1);
        QVERIFY(!storedItem());
        QVERIFY(!store->cached());
        QVERIFY(!preferences.app().contains(YourNameStore::ownNameKey));
        QCOMPARE(signIn->renewals(), 1);
    }

    void unavailableKeepsTheTokens_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("429") << 429;
        QTest::newRow("408") << 408;
        QTest::newRow("503") << 503;
        QTest::newRow("no tokens in a 200") << 200;
    }
    void unavailableKeepsTheTokens() {
        QFETCH(int, status);
        const WorkOSTokens tokens = signIn->issue(10);
        storeItem(tokens);
        signIn->script(FakeService::Response::json("{}", status));
        const auto outcome = await(store->validAccessToken());
        // To its callers the store reports an unavailable sign-in service as a network error, the
        // same kind they get when the server cannot be reached.
        QCOMPARE(outcome.errorAs<APIError>()->kind(), APIError::Kind::network);
        QCOMPARE(outcome.errorText(), QStringLiteral("Could not reach the server."));
        QCOMPARE(expired, 0);
        QCOMPARE(*storedItem(), tokens);
        // The very next call tries again.
        signIn->script(std::nullopt);
        QVERIFY(await(store->validAccessToken()).value->has_value());
        QCOMPARE(signIn->renewals(), 2);
    }

    // With the sign-in service out of reach, callers at the same moment share one failed renewal,
    // and each later call renews again at once.
    void unreachableRenewalIsTriedAgainByTheNextCall_data() {
        QTest::addColumn<bool>("late");   // held past the limit, never answered in time
        QTest::addColumn<int>("status");
        QTest::newRow("unavailable") << false << 503;
        QTest::newRow("timed out") << true << 200;
    }
    void unreachableRenewalIsTriedAgainByTheNextCall() {
        QFETCH(bool, late);
        QFETCH(int, status);
        SignInConfig config = signIn->config();
        // A limit of 0.3 s keeps the "timed out" row short. The store is given its configuration
        // when it is built, so the one from init has to be replaced.
        config.postTimeout = 0.3;
        makeStore(config);
        const WorkOSTokens tokens = signIn->issue(10);
        storeItem(tokens);
        FakeService::Response failing = FakeService::Response::json(opaqueAnswer("late", "late").toUtf8(), status);
        // Nobody releases this hold, so the 200 with its "late" tokens never arrives in time and
        // the limit ends each renewal.
        if (late) failing = failing.held(FakeService::hold());
        signIn->script(failing);
        const auto unreachable = [this] {
            const auto outcome = await(store->validAccessToken());
            return outcome.errorAs<APIError>() && outcome.errorAs<APIError>()->kind() == APIError::Kind::network;
        };

        std::vector<QCoro::Task<std::optional<QString>>> tasks;
        for (int i = 0; i < 12; ++i) tasks.push_back(store->validAccessToken());
        for (auto& task : tasks) QCOMPARE(await(std::move(task)).errorAs<APIError>()->kind(), APIError::Kind::network);
        // All twelve callers get the failure of the one renewal they shared.
        QCOMPARE(signIn->renewals(), 1);

        // One call, one more renewal: a failure is not remembered, and no pause holds the next
        // call back.
        for (int renewals = 2; renewals <= 4; ++renewals) {
            QVERIFY(unreachable());
            QCOMPARE(signIn->renewals(), renewals);
        }
        QCOMPARE(*storedItem(), tokens);
        QCOMPARE(expired, 0);

        signIn->script(std::nullopt);
        QVERIFY(await(store->validAccessToken()).value->has_value());
        // One shared renewal, three single failures and this success make five.
        QCOMPARE(signIn->renewals(), 5);
    }

    // A read's one repeat after "could not reach" asks for the renewal again, and a refusal is not repeated.
    void aReadRenewsAgainInItsSecondAttempt() {
        TestNet net;
        storeItem(signIn->issue(10));
        service->on("GET", "/api/world/state", FakeService::Response::json("{}"));
        signIn->script(FakeService::Response::json("{}", 503));
        const auto unreachable = await(net.api(service->base(), store.get()).get<JSONValue>(QStringLiteral("/api/world/state"), 20));
        QCOMPARE(unreachable.errorAs<APIError>()->kind(), APIError::Kind::network);
        // Both attempts of the read asked for a renewal.
        QCOMPARE(signIn->renewals(), 2);
        // Without a token the read itself is never sent, so the service sees no GET at all.
        QCOMPARE(service->count("GET", "/api/world/state"), 0);

        signIn->script(FakeService::Response::json(R"({"error":"invalid_grant"})", 400));
        const auto refused = await(net.api(service->base(), store.get()).get<JSONValue>(QStringLiteral("/api/world/state"), 20));
        QCOMPARE(refused.errorAs<APIError>()->kind(), APIError::Kind::noSession);
        // Just one more than before: the refusal ends the session at once, and a second attempt
        // would have made it four.
        QCOMPARE(signIn->renewals(), 3);
        QCOMPARE(expired, 1);
    }

    void renewalTimeoutKeepsTheTokens() {
        SignInConfig config = signIn->config();
        config.postTimeout = 0.3;
        makeStore(config);
        const WorkOSTokens tokens = signIn->issue(10);
        storeItem(tokens);
        // Held past the 0.3 s limit, however slow the machine.
        signIn->script(FakeService::Response::json(opaqueAnswer("late", "late").toUtf8()).held(FakeService::hold()));
        const auto outcome = await(store->validAccessToken());
        QCOMPARE(outcome.errorAs<APIError>()->kind(), APIError::Kind::network);
        // Neither place may have taken over the "late" pair or lost the old one, since the old
        // refresh token may still be good.
        QCOMPARE(*storedItem(), tokens);
        QCOMPARE(*store->cached(), tokens);
    }

    void signOutDuringRenewalLeavesNoTokens() {
        storeItem(signIn->issue(10));
        const auto renewing = FakeService::hold();
        signIn->script(FakeService::Response::json(opaqueAnswer(FakeSignIn::accessToken(3600), "refresh-z").toUtf8()).held(renewing));
        auto renewal = store->validAccessToken();
        // Waits until the service holds the renewal's request. Otherwise clear() could run before
        // the renewal had begun, and the two would not overlap.
        QVERIFY(waitUntil([&] { return renewing->waiting() == 1; }));
        // Started but not awaited, so that the good answer released next reaches a store that is
        // already being cleared.
        auto clearing = store->clear();
        renewing->release();
        QVERIFY(await(std::move(clearing)).ok());
        const auto outcome = await(std::move(renewal));
        QVERIFY(outcome.ok());
        // The renewal succeeded at the service, yet its tokens are dropped: the sign-out wins, and
        // the waiting caller is told there is no session.
        QVERIFY(!outcome.value->has_value());
        QVERIFY(!storedItem());
        QVERIFY(!store->cached());
        QVERIFY(!await(store->validAccessToken()).value->has_value());
        // The person asked for this end, so it must not be reported as an expired session.
        QCOMPARE(expired, 0);
    }

    void failedSaveIsWrittenAgainAtTheNextRequest() {
        const WorkOSTokens old = signIn->issue(10);
        storeItem(old);
        QVERIFY(await(store->loadSaved()).value->has_value());
        // Set only after loadSaved, because a planned failure also hits reads and would be used up
        // there.
        secrets().failNext(1);  // the renewal's own save
        const QString renewed = **await(store->validAccessToken()).value;
        QVERIFY(renewed != old.accessToken);
        QCOMPARE(storedItem()->refreshToken, old.refreshToken);  // spent, still in the keychain
        QCOMPARE(store->cached()->accessToken, renewed);
        // The token in memory is still good, so this call does not renew; it only makes up for the
        // missed write. Until then a new launch would find just the spent refresh token.
        QCOMPARE(**await(store->validAccessToken()).value, renewed);
        QCOMPARE(storedItem()->accessToken, renewed);
        QCOMPARE(signIn->renewals(), 1);
    }

    void keychainReads_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("found");
        QTest::newRow("fails every read") << 4 << false;
        QTest::newRow("fails twice, then reads") << 2 << true;
    }
    void keychainReads() {
        QFETCH(int, failures);
        QFETCH(bool, found);
        storeItem(signIn->issue(3600));
        const int before = secrets().reads();
        secrets().failNext(failures);
        const auto outcome = await(store->loadSaved());
        QCOMPARE(outcome.value->has_value(), found);
        // One load reads at most four times. Two failures and a good read make three reads; four
        // failures use up all the tries.
        QCOMPARE(secrets().reads() - before, found ? failures + 1 : 4);
        // unreadable() tells a keychain that failed from one without an item, as loadSaved gives
        // no tokens in either case.
        QCOMPARE(store->unreadable().has_value(), !found);
        QVERIFY(storedItem());  // nothing is deleted
        if (!found) {
            // The planned failures are used up, so the same store can read the item now, and the
            // success clears the unreadable state.
            QVERIFY(await(store->loadSaved()).value->has_value());
            QVERIFY(!store->unreadable());
        }
    }

    // An access token without a refresh token is not a session. The item is neither used nor
    // deleted, and no request goes out.
    void incompleteItemCountsAsNoSignIn() {
        storeItem({"access", "", "ada@example.com", std::nullopt, std::nullopt});
        QVERIFY(!await(store->validAccessToken()).value->has_value());
        QVERIFY(storedItem());
        QVERIFY(service->requests().isEmpty());
    }

    // Without a client id the token cannot be renewed, and with 10 seconds left it is not handed
    // out either. The result is an empty value, while the stored pair stays for a build that has a
    // client id.
    void withoutClientIdNothingIsRenewed() {
        makeStore(signIn->configWithoutClient());
        const WorkOSTokens tokens = signIn->issue(10);
        storeItem(tokens);
        const auto outcome = await(store->validAccessToken());
        QVERIFY(outcome.ok());
        QVERIFY(!outcome.value->has_value());
        QVERIFY(service->requests().isEmpty());
        QCOMPARE(*storedItem(), tokens);
    }

    void firstNameAskedOncePerAddress() {
        // An hour is left, so no renewal is due for the token's sake; those counted below come
        // from asking for the name.
        storeItem(signIn->issue(3600, QStringLiteral("Ada@Example.com"), std::nullopt));
        signIn->setUser(QJsonObject{{"first_name", "Ada"}});
        QCOMPARE(**await(store->firstName()).value, QStringLiteral("Ada"));
        // The name is asked for by way of a renewal, whose answer can carry the user.
        QCOMPARE(signIn->renewals(), 1);
        QCOMPARE(preferences.app().flag(QStringLiteral("quorlith.firstNameChecked.ada@example.com")), std::optional<bool>(true));
        QCOMPARE(preferences.app().string(YourNameStore::firstNameKey), std::optional<QString>(QStringLiteral("Ada")));

        // An account without a first name: asked once, then never again.
        QVERIFY(await(store->clear()).ok());
        storeItem(signIn->issue(3600, QStringLiteral("bo@example.com"), std::nullopt));
        signIn->setUser({});
        QVERIFY(!await(store->firstName()).value->has_value());
        QVERIFY(!await(store->firstName()).value->has_value());
        // One renewal for Ada and one for the second account. Its other call is answered by the
        // stored flag alone, although no name was ever found.
        QCOMPARE(signIn->renewals(), 2);
    }

    void clearForgetsEverything() {
        storeItem(signIn->issue(3600, QStringLiteral("Ada@Example.com")));
        preferences.app().setFlag(QStringLiteral("quorlith.firstNameChecked.ada@example.com"), true);
        preferences.app().setString(YourNameStore::ownNameKey, QStringLiteral("Ada"));
        preferences.app().setFlag(YourNameStore::pendingKey, true);
        QVERIFY(await(store->clear()).ok());
        QVERIFY(!storedItem());
        QVERIFY(!preferences.app().contains(QStringLiteral("quorlith.firstNameChecked.ada@example.com")));
        QVERIFY(!preferences.app().contains(YourNameStore::ownNameKey));
        QVERIFY(!preferences.app().contains(YourNameStore::pendingKey));

        // Nothing stored: other addresses' checks stay, the names are still forgotten.
        preferences.app().setFlag(QStringLiteral("quorlith.firstNameChecked.bo@example.com"), true);
        preferences.app().setString(YourNameStore::firstNameKey, QStringLiteral("Bo"));
        QVERIFY(await(store->clear()).ok());
        QVERIFY(preferences.app().contains(QStringLiteral("quorlith.firstNameChecked.bo@example.com")));
        QVERIFY(!preferences.app().contains(YourNameStore::firstNameKey));
    }

    void saveKeepsTheFirstName() {
        QVERIFY(await(store->save({"a", "r", "e@x", QStringLiteral("Grace"), std::nullopt})).ok());
        QCOMPARE(preferences.app().string(YourNameStore::firstNameKey), std::optional<QString>(QStringLiteral("Grace")));
        QCOMPARE(storedItem()->accessToken, QStringLiteral("a"));
        secrets().failNext(1);
        const auto failed = await(store->save({"b", "r2", "e@x", std::nullopt, std::nullopt}));
        // The caller learns that the write failed, although the pair is already in use in memory.
        QVERIFY(failed.errorAs<KeychainFailure>());
        QCOMPARE(store->cached()->accessToken, QStringLiteral("b"));  // current in memory
        QCOMPARE(storedItem()->accessToken, QStringLiteral("a"));     // the keychain keeps the old item
    }

    void expiry_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<double>("expected");  // -1: none
        // Builds a payload piece as a JWT carries it: base64url without padding.
        const auto part = [](const char* json) {
            return QString::fromLatin1(QByteArray(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        QTest::newRow("exp") << "h." + part(R"({"exp":1700000000})") + ".s" << 1700000000.0;
        // Two pieces are enough; the expiry is read without a signature piece.
        QTest::newRow("fractional exp") << "h." + part(R"({"exp":1.5})") << 1.5;
        // Without its empty pieces this token splits into the payload and "s". The second piece is
        // then "s", which is no payload, so there is no expiry.
        QTest::newRow("empty pieces dropped") << ".." + part(R"({"exp":7})") + "..s" << -1.0;
        QTest::newRow("no exp") << "h." + part(R"({"sub":"x"})") + ".s" << -1.0;
        // A number written as text is not converted.
        QTest::newRow("exp as text") << "h." + part(R"({"exp":"7"})") + ".s" << -1.0;
        // The content would be a valid payload, but the payload is looked for in the second piece,
        // and there is none.
        QTest::newRow("one piece") << part(R"({"exp":7})") << -1.0;
        QTest::newRow("not base64") << "h.***.s" << -1.0;
        QTest::newRow("array payload") << "h." + part("[1]") + ".s" << -1.0;
    }
    void expiry() {
        QFETCH(QString, token);
        QFETCH(double, expected);
        const auto got = jwtExpiry(token);
        // A negative expectation means that no value may come back at all, not that the expiry is
        // -1.
        if (expected < 0) QVERIFY(!got);
        else QCOMPARE(got.value_or(-1), expected);
    }
};

QL_TEST(TestTokenStore)
#include "tst_TokenStore.moc"
