/*
 * Saves, reads and removes secrets through Keychain on top of an in-memory store, with a scripted
 * answer in place of a real question to the owner. The calls are asynchronous, and await hands
 * back their outcome. A read that finds nothing or fails still delivers a value, whose kind,
 * status and data say what happened, while a failed save carries a KeychainFailure. Each test
 * starts with an empty store and an owner who confirms, then changes the script or makes the store
 * fail to reach the other cases.
 */
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/Keychain.h"
#include "tests/support/Await.h"
#include "tests/support/ScriptedOwnerCheck.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

const QString reason = QStringLiteral("Confirm this approval");
using Kind = Keychain::ReadResult::Kind;

}

class TestKeychain : public QObject {
    Q_OBJECT
    std::unique_ptr<SecretStore> store;
    // The cast is unchecked, so this may be called only while store holds a MemorySecretStore.
    // desktopBackendRoundTrip puts another type there and must not use it.
    MemorySecretStore& secrets() { return static_cast<MemorySecretStore&>(*store); }
    ScriptedOwnerCheck owner;

private Q_SLOTS:
    // Qt Test calls this before each test function. The owner is a member that lives on between
    // tests, so a refusal scripted by one test has to be reset here for the next.
    void init() {
        store = std::make_unique<MemorySecretStore>();
        owner.script(OwnerCheck::Result::confirmed);
    }

    void roundTrip() {
        QCOMPARE(await(Keychain::read(store.get(), QStringLiteral("ql.mac.machine-token"))).value->kind, Kind::missing);
        QCOMPARE(await(Keychain::read(store.get(), QStringLiteral("ql.mac.machine-token"))).value->status, Keychain::Status::notFound);
        QVERIFY(await(Keychain::save(store.get(), "t-1", QStringLiteral("ql.mac.machine-token"))).ok());
        // Saving under a name already in use replaces the item: the read gives "t-2", and the
        // store lists a single key.
        QVERIFY(await(Keychain::save(store.get(), "t-2", QStringLiteral("ql.mac.machine-token"))).ok());
        const auto read = *await(Keychain::read(store.get(), QStringLiteral("ql.mac.machine-token"))).value;
        QCOMPARE(read.kind, Kind::found);
        QCOMPARE(read.data, QByteArray("t-2"));
        // Every item lives under the application's service name.
        QCOMPARE(secrets().items().keys(), QStringList{QStringLiteral("com.kovsolutions.quorlith/ql.mac.machine-token")});
        QVERIFY(await(Keychain::remove(store.get(), QStringLiteral("ql.mac.machine-token"))).ok());
        // The item is already gone here; removing it again still completes without an error.
        QVERIFY(await(Keychain::remove(store.get(), QStringLiteral("ql.mac.machine-token"))).ok());
        QVERIFY(secrets().items().isEmpty());
    }

    void failuresAreReportedAndChangeNothing() {
        QVERIFY(await(Keychain::save(store.get(), "old", QStringLiteral("k"))).ok());
        // The failing call uses up the count, so it is set again before each step that should
        // fail. The read right after the failed one therefore succeeds, and finding "old" shows
        // that the failed save wrote nothing.
        secrets().failNext(1);
        QCOMPARE(await(Keychain::save(store.get(), "new", QStringLiteral("k"))).errorAs<KeychainFailure>()->status(), Keychain::Status::backend);
        secrets().failNext(1);
        QCOMPARE(await(Keychain::read(store.get(), QStringLiteral("k"))).value->kind, Kind::failed);
        QCOMPARE(await(Keychain::read(store.get(), QStringLiteral("k"))).value->data, QByteArray("old"));
        secrets().failNext(1);
        // Unlike a failed save, a failed remove is reported through the value false, so a caller
        // has to look at the value.
        QCOMPARE(await(Keychain::remove(store.get(), QStringLiteral("k"))).value, std::optional<bool>(false));
        QCOMPARE(secrets().items().size(), 1);  // still there, and said so
        QCOMPARE(await(Keychain::remove(store.get(), QStringLiteral("k"))).value, std::optional<bool>(true));
    }

    void protectedItemsNeedTheOwner() {
        const QString key = QStringLiteral("kov.approvalKey.secret.v1");
        // Passing the owner check to save is what makes the item protected. A later read without
        // it comes back as failed, not missing, with empty data.
        QVERIFY(await(Keychain::save(store.get(), "secret", key, &owner)).ok());
        // Never readable as a plain item, and never without saying why.
        QCOMPARE(await(Keychain::read(store.get(), key)).value->kind, Kind::failed);
        QVERIFY(await(Keychain::read(store.get(), key)).value->data.isEmpty());
        const auto confirmed = *await(Keychain::read(store.get(), key, &owner, reason)).value;
        QCOMPARE(confirmed.kind, Kind::found);
        QCOMPARE(confirmed.data, QByteArray("secret"));
        // One entry in all: neither the save nor the two plain reads before it gave the owner a
        // reason to confirm.
        QCOMPARE(owner.reasons, QStringList{reason});

        owner.script(OwnerCheck::Result::cancelled);
        const auto cancelled = *await(Keychain::read(store.get(), key, &owner, reason)).value;
        QCOMPARE(cancelled.kind, Kind::failed);
        // A refusal has its own status, so it can be told apart from a broken store or a missing
        // item.
        QCOMPARE(cancelled.status, Keychain::Status::userCanceled);
        QVERIFY(cancelled.data.isEmpty());

        owner.script(OwnerCheck::Result::failed);
        QVERIFY(await(Keychain::read(store.get(), key, &owner, reason)).value->data.isEmpty());
    }

    void protectedSaveWithoutAnOwnerCheckKeepsTheOldItem() {
        const QString key = QStringLiteral("kov.approvalKey.secret.v1");
        QVERIFY(await(Keychain::save(store.get(), "first", key, &owner)).ok());
        owner.script(OwnerCheck::Result::unavailable);
        // With no way to ask the owner, the save is refused with param and the item isn't stored
        // unprotected instead.
        QCOMPARE(await(Keychain::save(store.get(), "second", key, &owner)).errorAs<KeychainFailure>()->status(), Keychain::Status::param);
        // The owner must confirm again before the check below, or the read itself would be refused
        // and say nothing about the stored item.
        owner.script(OwnerCheck::Result::confirmed);
        QCOMPARE(await(Keychain::read(store.get(), key, &owner, reason)).value->data, QByteArray("first"));
        // A failing write keeps the old item too: there is no moment without one.
        secrets().failNext(1);
        QVERIFY(await(Keychain::save(store.get(), "third", key, &owner)).errorAs<KeychainFailure>());
        QCOMPARE(await(Keychain::read(store.get(), key, &owner, reason)).value->data, QByteArray("first"));
    }

    void desktopBackendRoundTrip() {
        // True for an unset variable as well as an empty one, so the test is skipped unless it is
        // asked for.
        if (qEnvironmentVariableIsEmpty("QL_TEST_SECRET_SERVICE"))
            QSKIP("needs a desktop secret service; set QL_TEST_SECRET_SERVICE=1 to run against it");
        store = std::make_unique<DesktopSecretStore>();
        // No other test here uses this name. The desktop store isn't created afresh for each test
        // as the memory store is, so the item is also removed at the end.
        const QString key = QStringLiteral("quorlith.test.roundtrip");
        QVERIFY(await(Keychain::save(store.get(), "bytes", key)).ok());
        QCOMPARE(await(Keychain::read(store.get(), key)).value->data, QByteArray("bytes"));
        QVERIFY(await(Keychain::remove(store.get(), key)).ok());
        QCOMPARE(await(Keychain::read(store.get(), key)).value->kind, Kind::missing);
    }
};

QL_TEST(TestKeychain)
#include "tst_Keychain.moc"
