// The launch reads the saved sign-in before the window is made, and the session's restore joins that
// read: while the secret service has not answered, the session stays loading and nothing goes to the
// service; its answer decides the first screen exactly as a restore of its own would.

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/Keychain.h"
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

#include <QFuture>
#include <QPromise>
#include <QTest>
#include <qcoro/qcorofuture.h>

namespace {

using Phase = Session::Phase;
const QString itemName = QStringLiteral("com.kovsolutions.quorlith/kov.workos.session");

// Secrets in memory whose reads wait until released: a secret service slow to answer, as at a launch.
class HeldSecretStore final : public SecretStore {
public:
    HeldSecretStore() {
        gate_ = promise_.future();
        promise_.start();
    }
    QCoro::Task<Read> read(QString service, QString account) override {
        ++asked_;
        if (!released_) {
            ++held_;
            co_await gate_;
            --held_;
        }
        co_return co_await memory.read(std::move(service), std::move(account));
    }
    QCoro::Task<Done> write(QString service, QString account, QByteArray data) override {
        co_return co_await memory.write(std::move(service), std::move(account), std::move(data));
    }
    QCoro::Task<Done> remove(QString service, QString account) override {
        co_return co_await memory.remove(std::move(service), std::move(account));
    }

    void release() {
        if (released_) return;
        released_ = true;
        promise_.finish();
    }
    // Reads asked for, answered or not; reads waiting for the release.
    [[nodiscard]] int asked() const { return asked_; }
    [[nodiscard]] int held() const { return held_; }

    MemorySecretStore memory;

private:
    QPromise<void> promise_;
    QFuture<void> gate_;
    bool released_ = false;
    int asked_ = 0;
    int held_ = 0;
};

}

class TestSavedSignInRead : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FakeSignIn> signIn;
    std::unique_ptr<HeldSecretStore> secrets;
    std::unique_ptr<Notices> notices;
    std::unique_ptr<YourNameStore> names;
    std::unique_ptr<SnapshotCache> snapshots;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<Session> session;

    void saveSignIn() {
        const WorkOSTokens saved = signIn->issue(3600, QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
        QVERIFY(await(Keychain::save(&secrets->memory, Json::serialize(saved.toJson()), QStringLiteral("kov.workos.session"))).ok());
    }

private Q_SLOTS:
    void init() {
        service = std::make_unique<FakeService>();
        signIn = std::make_unique<FakeSignIn>(*service);
        secrets = std::make_unique<HeldSecretStore>();
        notices = std::make_unique<Notices>();
        names = std::make_unique<YourNameStore>(preferences.app());
        snapshots = std::make_unique<SnapshotCache>();
        const SignInConfig config = signIn->config();
        const SessionParts parts{*notices, preferences.app(), *names, *snapshots};
        tokens = makeTokenStore(config, *secrets, parts);
        session = sessionOver(config, *tokens, *service, parts, 60000);
    }
    void cleanup() {
        // No read may still wait on the store when it goes.
        secrets->release();
        QVERIFY(waitUntil([this] { return secrets->held() == 0; }));
        session.reset();
        tokens.reset();
        snapshots.reset();
        names.reset();
        notices.reset();
        secrets.reset();
        signIn.reset();
        service.reset();
    }

    void theRestoreJoinsTheLaunchRead_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("message");
        QTest::newRow("saved sign-in") << true << 0 << 1 << int(Phase::signedIn) << QString();
        QTest::newRow("nothing saved") << false << 0 << 1 << int(Phase::signedOut) << QString();
        // Every read of the launch fails: the sign-in screen with the notice, the item kept.
        QTest::newRow("unreadable") << true << 4 << 4 << int(Phase::signedOut) << Session::keychainNotice;
    }
    void theRestoreJoinsTheLaunchRead() {
        QFETCH(bool, saved);
        QFETCH(int, failures);
        QFETCH(int, reads);
        QFETCH(int, phase);
        QFETCH(QString, message);
        if (saved) saveSignIn();
        secrets->memory.failNext(failures);

        // As the launch does it: the read first, the window, then the restore.
        QCoro::Task<std::optional<WorkOSTokens>> launchRead = tokens->loadSaved();
        QCoro::Task<> restore = session->restore();
        QCOMPARE(session->phase(), Phase::loading);  // the launch wait
        QCOMPARE(secrets->asked(), 1);

        secrets->release();
        QVERIFY(await(std::move(restore)).ok());
        QCOMPARE(await(std::move(launchRead)).value->has_value(), phase == int(Phase::signedIn));
        QCOMPARE(int(session->phase()), phase);
        QCOMPARE(secrets->memory.reads(), reads);
        QCOMPARE(session->message().value_or(QString()), message);
        QCOMPARE(secrets->memory.items().contains(itemName), saved);
        // Reading the saved sign-in asks nothing of the service.
        QVERIFY(service->requests().isEmpty());
    }

    void signingOutWhileTheLaunchReadRunsStaysSignedOut() {
        saveSignIn();
        QCoro::Task<std::optional<WorkOSTokens>> launchRead = tokens->loadSaved();
        QCoro::Task<> restore = session->restore();
        QCoro::Task<> signOut = session->signOut();
        QCOMPARE(session->phase(), Phase::loading);

        // The secret service answers with the sign-in that is being removed.
        secrets->release();
        QVERIFY(await(std::move(restore)).ok());
        QVERIFY(await(std::move(signOut)).ok());
        QVERIFY(!await(std::move(launchRead)).value->has_value());
        QCOMPARE(session->phase(), Phase::signedOut);
        QVERIFY(!tokens->cached());
        QVERIFY(!await(tokens->validAccessToken()).value->has_value());
        QVERIFY(secrets->memory.items().isEmpty());
        QVERIFY(service->requests().isEmpty());
    }
};

QL_TEST(TestSavedSignInRead)
#include "tst_SavedSignInRead.moc"
