/*
 * Follows an approval signature from its exact text to the body sent with the decision, and a
 * device key from registration to storage. Each test that needs stored items or a service builds
 * its own ApprovalWorld, whose signer, device, keychain, owner check and fake service work on the
 * same state. A key consists of two keychain items, the device id and the protected secret;
 * signing needs both, while a later registration goes by the device id. Answers of the owner and
 * the service are scripted before the call that uses them, and the tests then look at the requests
 * sent and the items kept.
 */
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/support/TestMain.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// A fixed challenge whose nonce holds quotes and a slash and whose hash is base64 with "/" and "+".
ApprovalChallenge fixedChallenge(const QString& mode = QStringLiteral("device_key")) {
    // Only the mode varies. It is no part of the canonical text, so one pair of expected hashes
    // serves every row of modes_data.
    return {QStringLiteral("ch-1"), QStringLiteral("apr-1"), QStringLiteral("n-\"q\"/1"), QStringLiteral("sha256:ab/cd+=="),
            QStringLiteral("2026-12-16T10:00:00Z"), mode};
}
// The bytes 0..31 as base64url, and what the service computes for the challenge above.
const QByteArray fixtureSecret = "AAOUQcKWAjlOICtPVF3QEyQEBmHSUZHGCWpkAhzeDp3";
// The first value is made with fixtureSecret and the second without a key. Both belong to the
// exact fields of fixedChallenge, so a change to any signed field there calls for new values here.
const QString fixtureHmac = QStringLiteral("b7727e2cb84b5be276991aef2e9f36b979f5885b9228b11c175f6f10e9232e2e");
const QString fixtureSha = QStringLiteral("27e2e397afdee4c7f634de6b45298330249e9c61320f7ece9208ba466eb5b848");

}

class TestApprovalSigner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void canonicalTextIsByteExact() {
        // The keys stand in alphabetical order without spaces, and slashes are not escaped. The
        // service hashes the same text on its side, so a single differing byte would give another
        // hash.
        QCOMPARE(ApprovalSigner::canonicalText(fixedChallenge()),
                 QByteArray("{\"approvalId\":\"apr-1\",\"expiresAt\":\"2026-12-16T10:00:00Z\",\"nonce\":\"n-\\\"q\\\"/1\",\"payloadHash\":\"sha256:ab/cd+==\"}"));
        // Empty fields are written as empty strings, not left out, so the text has the same four
        // keys for any challenge.
        QCOMPARE(ApprovalSigner::canonicalText(ApprovalChallenge{}),
                 QByteArray("{\"approvalId\":\"\",\"expiresAt\":\"\",\"nonce\":\"\",\"payloadHash\":\"\"}"));
    }

    void jsonString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("slash stays plain") << "a/b" << QByteArray("\"a/b\"");
        QTest::newRow("quote and backslash") << "say \"hi\" \\o/" << QByteArray("\"say \\\"hi\\\" \\\\o/\"");
        QTest::newRow("short escapes") << "\b\f\n\r\t" << QByteArray("\"\\b\\f\\n\\r\\t\"");
        // Control characters without a short escape take the four-digit form. The vertical tab,
        // 0x0b, is one of them.
        QTest::newRow("other controls in lower-case hex") << QStringLiteral("\x01\x1f\x0b") << QByteArray("\"\\u0001\\u001f\\u000b\"");
        // The line separator U+2028 and characters beyond 16 bits stay as they are, where some
        // JSON writers would escape them. The comparison is made on the UTF-8 bytes.
        QTest::newRow("non-ASCII raw") << QStringLiteral("caf\u00e9 \u2028 \U0001F600") << QStringLiteral("\"caf\u00e9 \u2028 \U0001F600\"").toUtf8();
        QTest::newRow("delete is no control") << QStringLiteral("\x7f") << QByteArray("\"\x7f\"");
    }
    void jsonString() {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        QCOMPARE(ApprovalSigner::jsonString(text).toUtf8(), written);
    }

    void hexAndBase64() {
        // The length is given because the first byte is zero: without it, QByteArray would stop
        // there and be empty. Each byte yields two digits, so 0x0f becomes "0f".
        QCOMPARE(ApprovalSigner::hexString(QByteArray("\x00\x0f\xff", 3)), QStringLiteral("000fff"));
        QCOMPARE(ApprovalSigner::hexString({}), QString());
        QCOMPARE(ApprovalSigner::base64URLDecode(QString::fromLatin1(fixtureSecret))->size(), 32);
        // A character outside the alphabet makes the whole decoding fail instead of being skipped.
        QVERIFY(!ApprovalSigner::base64URLDecode(QStringLiteral("not*base64")));
    }

    // What sign gives by the challenge's mode, the stored key and the owner's answer.
    void modes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("deviceId");
        QTest::addColumn<QByteArray>("secret");  // empty: no secret item
        // The owner's answer travels as an int, which needs no metatype declaration, and modes
        // casts it back.
        QTest::addColumn<int>("owner");
        QTest::addColumn<QString>("expected");   // "noKey", "none", or the signedHash
        QTest::addColumn<bool>("withDeviceId");
        const int yes = int(OwnerCheck::Result::confirmed), no = int(OwnerCheck::Result::cancelled);
        QTest::newRow("device_key, no key") << "device_key" << false << QByteArray() << yes << "noKey" << false;
        QTest::newRow("device_key, key") << "device_key" << true << fixtureSecret << yes << fixtureHmac << true;
        QTest::newRow("other mode, key") << "signed" << true << fixtureSecret << yes << fixtureHmac << true;
        // "AAEC" is valid base64url but decodes to 3 bytes, and a secret of any length but 32
        // counts as no key.
        QTest::newRow("secret not 32 bytes") << "device_key" << true << QByteArray("AAEC") << yes << "noKey" << false;
        // An unusable stored secret ends in noKey even under a mode that accepts the unkeyed hash.
        // Only a computer with no key items at all falls back to that form.
        QTest::newRow("secret not base64url") << "signed" << true << QByteArray("$$$$") << yes << "noKey" << false;
        // The nonce mode takes the unkeyed hash even when a key is stored, and then sends no
        // device id, since no key was used.
        QTest::newRow("nonce with a key") << "nonce" << true << fixtureSecret << yes << fixtureSha << false;
        QTest::newRow("nonce, owner cancels") << "nonce" << true << fixtureSecret << no << "none" << false;
        QTest::newRow("key, owner cancels") << "device_key" << true << fixtureSecret << no << "none" << false;
        QTest::newRow("no key, hash mode") << "nonce" << false << QByteArray() << yes << fixtureSha << false;
        QTest::newRow("no key, owner cancels") << "signed" << false << QByteArray() << no << "none" << false;
        // A device id on its own is a broken key, not a missing one, but the outcome is the same
        // noKey.
        QTest::newRow("device id without secret") << "device_key" << true << QByteArray() << yes << "noKey" << false;
        // A computer that cannot check its owner: the unkeyed form goes unasked where the service takes it.
        const int cannot = int(OwnerCheck::Result::unavailable);
        QTest::newRow("no key, no owner check") << "signed" << false << QByteArray() << cannot << fixtureSha << false;
        QTest::newRow("no key, nonce, no owner check") << "nonce" << false << QByteArray() << cannot << fixtureSha << false;
        // The device_key mode has no unkeyed form, so it fails here where the two rows above
        // succeed.
        QTest::newRow("device_key, no owner check") << "device_key" << false << QByteArray() << cannot << "noKey" << false;
    }
    void modes() {
        QFETCH(QString, mode);
        QFETCH(bool, deviceId);
        QFETCH(QByteArray, secret);
        QFETCH(int, owner);
        QFETCH(QString, expected);
        QFETCH(bool, withDeviceId);
        ApprovalWorld world;
        if (deviceId) await(Keychain::save(&world.secrets, "ph-0123456789abcdef01234567", ApprovalSigner::deviceIdItem));
        if (!secret.isEmpty()) await(Keychain::save(&world.secrets, secret, ApprovalSigner::secretItem, &world.owner));
        // Set after the key is stored, so that this answer is the one the signing meets.
        world.owner.script(OwnerCheck::Result(owner));

        const auto signedBody = await(world.signer.sign(fixedChallenge(mode), approvalOf(QStringLiteral("apr-1"))));
        QVERIFY(signedBody.finished);
        // There are three outcomes: a missing key is an error with a text, a cancelled owner check
        // is a success without a body, and a signature is a success with one.
        if (expected == QLatin1String("noKey")) {
            QCOMPARE(signedBody.errorText(), ApprovalSignerFailure(ApprovalSignerFailure::Kind::noKey).text());
            return;
        }
        QVERIFY(signedBody.ok());
        // Every signature asks the owner once, with the approval's reason, where the owner can be asked.
        QCOMPARE(world.owner.reasons, world.owner.available() ? QStringList{ApprovalSigner::confirmReason} : QStringList());
        if (expected == QLatin1String("none")) {
            QVERIFY(!signedBody.value->has_value());
            return;
        }
        // The outer value is the task's result and the inner optional is the body, which is absent
        // only after a cancel; that case has returned above.
        const DecideBody& body = **signedBody.value;
        QCOMPARE(body.decision, QStringLiteral("approve"));
        QCOMPARE(body.challengeId, QStringLiteral("ch-1"));
        QCOMPARE(body.signedHash, expected);
        // The device id goes along only with a keyed hash.
        QCOMPARE(body.deviceId.has_value(), withDeviceId);
        if (withDeviceId) QCOMPARE(*body.deviceId, QStringLiteral("ph-0123456789abcdef01234567"));
        QVERIFY(!body.device && !body.undo);
    }

    void changedBeforeAnyPrompt_data() {
        QTest::addColumn<QString>("approvalId");
        QTest::addColumn<QString>("payloadHash");  // "-": none
        QTest::addColumn<bool>("changed");
        QTest::newRow("another approval") << "apr-2" << "-" << true;
        QTest::newRow("hash changed") << "apr-1" << "sha256:other" << true;
        QTest::newRow("same hash") << "apr-1" << "sha256:ab/cd+==" << false;
        // An approval that carries no hash of its own is matched by its id alone.
        QTest::newRow("no hash: ids only") << "apr-1" << "-" << false;
    }
    void changedBeforeAnyPrompt() {
        QFETCH(QString, approvalId);
        QFETCH(QString, payloadHash);
        QFETCH(bool, changed);
        ApprovalWorld world;
        // With a usable key in place, a failure can only come from the comparison between
        // challenge and approval.
        world.storeKey(QStringLiteral("ph-1"), fixtureSecret);
        QJsonObject extra;
        if (payloadHash != QLatin1String("-")) extra.insert(QStringLiteral("payloadHash"), payloadHash);
        const auto signedBody = await(world.signer.sign(fixedChallenge(), approvalOf(approvalId, extra)));
        QCOMPARE(signedBody.errorText().isEmpty(), !changed);
        if (changed) {
            QCOMPARE(signedBody.errorText(), QStringLiteral("This request changed after you opened it. Nothing was sent. Refresh and look at it again."));
            // No recorded reason means the owner was not asked, so the comparison comes before the
            // prompt.
            QVERIFY(world.owner.reasons.isEmpty());
        }
    }

    void registrationStoresAfterTheServiceTookIt() {
        ApprovalWorld world;
        // An empty 204 counts as acceptance, while a 200 whose body is not JSON does not, as the
        // failing registrations below show.
        world.service.on(QStringLiteral("POST"), QStringLiteral("/api/world/approval-keys"), FakeService::Response::empty(204));
        // The spy has to exist before the registration, because it records only signals sent after
        // it was made.
        QSignalSpy hasKey(&world.device, &ApprovalDevice::changed);
        QCOMPARE(await(world.signer.registerDevice()).value, QStringLiteral("stored"));

        const QList<FakeService::Request> sent = world.service.requests(QStringLiteral("POST"), QStringLiteral("/api/world/approval-keys"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = jsonOf(sent.first().body);
        // QJsonObject returns its keys sorted, so this does not depend on the order of writing,
        // and it also shows that nothing else is sent.
        QCOMPARE(body.keys(), (QStringList{QStringLiteral("deviceId"), QStringLiteral("label"), QStringLiteral("secret")}));
        QCOMPARE(body.value(QStringLiteral("label")).toString(), QStringLiteral("quorlith for Linux"));
        QVERIFY(QRegularExpression(QStringLiteral("^ph-[0-9a-f]{24}$")).match(body.value(QStringLiteral("deviceId")).toString()).hasMatch());
        const QString secret = body.value(QStringLiteral("secret")).toString();
        // 32 bytes are 256 bits; at 6 bits per character that takes 43 characters, written without
        // padding.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(secret).hasMatch());
        QCOMPARE(ApprovalSigner::base64URLDecode(secret)->size(), 32);

        // The secret is kept protected: a plain read does not give it.
        QVERIFY(!await(Keychain::read(&world.secrets, ApprovalSigner::secretItem)).value->found());
        const auto deviceId = await(Keychain::read(&world.secrets, ApprovalSigner::deviceIdItem));
        QCOMPARE(QString::fromUtf8(deviceId.value->data), body.value(QStringLiteral("deviceId")).toString());
        QCOMPARE(world.device.hasKey(), std::optional(true));
        QCOMPARE(hasKey.size(), 1);

        // Registered: the next appearance reads the device id and asks nothing of the service.
        QCOMPARE(await(world.signer.registerDevice()).value, QStringLiteral("exists"));
        QCOMPARE(world.service.requests().size(), 1);
    }

    void registrationThatFailsKeepsNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("server error") << 500 << QByteArray("{\"error\":\"no\"}");
        QTest::newRow("success that is not JSON") << 200 << QByteArray("not json");
    }
    void registrationThatFailsKeepsNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        ApprovalWorld world;
        world.service.on(QStringLiteral("POST"), QStringLiteral("/api/world/approval-keys"), FakeService::Response::json(answer, status));
        QCOMPARE(await(world.signer.registerDevice()).value, QStringLiteral("failed"));
        QVERIFY(!world.holds(ApprovalSigner::secretItem));
        // A device id left behind would make the next registerDevice answer "exists" for a key the
        // service did not take.
        QVERIFY(!world.holds(ApprovalSigner::deviceIdItem));
        // A failed registration leaves the answer unknown. False would mean that the keychain had
        // been read and held no key.
        QCOMPARE(world.device.hasKey(), std::nullopt);
        // Sent once: registration is never repeated on its own.
        QCOMPARE(world.service.count(QStringLiteral("POST"), QStringLiteral("/api/world/approval-keys")), 1);
    }

    void registrationWithoutAWayToConfirm() {
        ApprovalWorld world;
        world.owner.script(OwnerCheck::Result::unavailable);
        QCOMPARE(await(world.signer.registerDevice()).value, QStringLiteral("unavailable"));
        // A secret that cannot be kept is never sent.
        world.owner.script(OwnerCheck::Result::confirmed);
        // The number has to match the keychain calls up to and including the secret's save. The
        // save comes before the request, which is why a failure here leaves the service without
        // any.
        world.secrets.failNext(3);  // the key's account, the device id read and the secret's save
        QCOMPARE(await(world.signer.registerDevice()).value, QStringLiteral("failed"));
        // Covers both attempts above, the one without an owner check and the one whose keychain
        // calls fail.
        QVERIFY(world.service.requests().isEmpty());
        QVERIFY(world.secrets.items().isEmpty());
    }

    void twoAppearancesMakeOneKey() {
        ApprovalWorld world;
        // Holding the answer keeps the first registration unfinished while the second call is
        // made.
        const auto registering = FakeService::hold();
        world.service.on(QStringLiteral("POST"), QStringLiteral("/api/world/approval-keys"), FakeService::Response::empty(204).held(registering));
        auto first = world.signer.registerDevice();
        auto secondTask = world.signer.registerDevice();
        QTRY_COMPARE(registering->waiting(), 1);
        registering->release();
        const auto second = await(std::move(secondTask));
        // "stored" and not "exists" shows that the second call shared the run in progress; a run
        // of its own afterwards would have found the device id.
        QCOMPARE(second.value, QStringLiteral("stored"));
        QCOMPARE(await(std::move(first)).value, QStringLiteral("stored"));
        QCOMPARE(world.service.requests().size(), 1);
    }

    void deviceRefreshReadsOnce() {
        ApprovalWorld world;
        await(world.device.refresh());
        QCOMPARE(world.device.hasKey(), std::optional(false));
        // Written straight to the keychain, past the device, to show that a settled answer does
        // not follow the stored items.
        await(Keychain::save(&world.secrets, "ph-1", ApprovalSigner::deviceIdItem));
        // Taken after the first refresh and the save, so any further read must come from the
        // second refresh.
        const int reads = world.secrets.reads();
        await(world.device.refresh());
        QCOMPARE(world.device.hasKey(), std::optional(false));  // settled: only a registration changes it
        QCOMPARE(world.secrets.reads(), reads);
    }
};

QL_TEST(TestApprovalSigner)
#include "tst_ApprovalSigner.moc"
