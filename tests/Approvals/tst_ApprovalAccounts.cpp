#include "tests/Approvals/ApprovalFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Each account signed in on this computer has an approval key of its own; the one kept from before
// accounts had their own stays with the first account that finds it.
class TestApprovalAccounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetTestEnvironment(); }

    void aSecondAccountRegistersItsOwnKey() {
        ApprovalWorld world;
        world.storeKey(QStringLiteral("ph-ada"), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8");
        world.service.on("POST", QStringLiteral("/api/world/approval-keys"), FakeService::Response::json(R"({"ok":true})"));

        // The first account keeps the key it has been using, and that is written down.
        QCOMPARE(await(world.signer.registerDevice()).value, std::optional<QString>(QStringLiteral("exists")));
        QCOMPARE(await(Keychain::read(&world.secrets, ApprovalSigner::ownerItem)).value->data, QByteArray("owner@example.com"));

        // Another account finds no key of its own and registers one under its own item names.
        ApprovalDevice graceDevice(world.secrets, QStringLiteral("Grace@Example.com"));
        ApprovalSigner grace(world.api, world.secrets, world.owner, graceDevice, QStringLiteral("Grace@Example.com"));
        QCOMPARE(await(grace.registerDevice()).value, std::optional<QString>(QStringLiteral("stored")));
        const QList<FakeService::Request> registered = world.service.requests("POST", QStringLiteral("/api/world/approval-keys"));
        QCOMPARE(registered.size(), 1);
        const QString graceId = jsonOf(registered.first().body).value(QStringLiteral("deviceId")).toString();
        QVERIFY(graceId.startsWith(QStringLiteral("ph-")));
        const ApprovalSigner::Items graceItems = *await(ApprovalSigner::itemsFor(&world.secrets, QStringLiteral("grace@example.com"))).value;
        QCOMPARE(graceItems.deviceId, ApprovalSigner::deviceIdItem + QStringLiteral(".grace%40example.com"));
        QCOMPARE(await(Keychain::read(&world.secrets, graceItems.deviceId)).value->data, graceId.toUtf8());
        QVERIFY(graceDevice.hasKey() == std::optional<bool>(true));

        // The first account's key is untouched, and a sign of each uses its own.
        QCOMPARE(await(Keychain::read(&world.secrets, ApprovalSigner::deviceIdItem)).value->data, QByteArray("ph-ada"));
        const ApprovalChallenge challenge{QStringLiteral("ch-1"), QStringLiteral("apr-1"), QStringLiteral("n"), QStringLiteral("h"),
                                          QStringLiteral("2026-12-16T10:00:00Z"), QStringLiteral("device_key")};
        const Approval approval = approvalOf(QStringLiteral("apr-1"));
        QCOMPARE((*await(world.signer.sign(challenge, approval)).value)->deviceId, std::optional<QString>(QStringLiteral("ph-ada")));
        QCOMPARE((*await(grace.sign(challenge, approval)).value)->deviceId, std::optional<QString>(graceId));

        // A third account that signs in later gets names of its own too, never the first one's.
        QCOMPARE(await(ApprovalSigner::itemsFor(&world.secrets, QStringLiteral("lin@example.com"))).value->deviceId,
                 ApprovalSigner::deviceIdItem + QStringLiteral(".lin%40example.com"));
        QCOMPARE(await(ApprovalSigner::itemsFor(&world.secrets, QStringLiteral("OWNER@example.com"))).value->deviceId,
                 ApprovalSigner::deviceIdItem);
    }
};

QL_TEST(TestApprovalAccounts)
#include "tst_ApprovalAccounts.moc"
