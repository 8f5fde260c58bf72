// The stand-in's approval routes: the list, challenges and signed approves checked against the key on
// file, a hold with its undo, take back, the approval another device decides first, and answers.

#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <QTest>

namespace {

using StandinHarness::Answer;

const QString approvals = QStringLiteral("/api/world/approvals");
// Used in two forms that must stay the same bytes: registerKey() sends it as base64url text, and
// signedApprove() uses it raw as the HMAC key.
const QByteArray secretBytes = QByteArray::fromHex("000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0");
// Names the key both when it is registered and in each signed approve.
const QString deviceId = QStringLiteral("ph-0123456789abcdef01234567");

// Returns an empty object when the id is not listed, so a comparison with an expected status then
// fails.
QJsonObject approvalIn(const QJsonObject& list, const QString& id) {
    for (const auto& value : list.value(QStringLiteral("approvals")).toArray())
        if (value.toObject().value(QStringLiteral("id")).toString() == id) return value.toObject();
    return {};
}

ApprovalChallenge challengeOf(const QJsonObject& json) { return ApprovalChallenge::fromJson(json); }

}

class TestApprovalRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    Answer post(const QString& path, const QJsonObject& body) { return client->send("POST", path, token, body); }
    // Fetches the list anew on each call, so a check made after a decision sees the new state.
    QJsonObject list() { return client->send("GET", approvals, token).json(); }
    // Must run before a challenge is requested if that challenge is to be in device_key mode. A
    // failed QCOMPARE returns from this helper only; the calling test is marked as failed but goes
    // on.
    void registerKey() {
        QCOMPARE(post(QStringLiteral("/api/world/approval-keys"),
                      {{QStringLiteral("deviceId"), deviceId}, {QStringLiteral("secret"), StandinHarness::base64Url(secretBytes)},
                       {QStringLiteral("label"), QStringLiteral("quorlith for Linux")}})
                     .status,
                 200);
    }
    // A challenge for the approval, signed with the key on file.
    QJsonObject signedApprove(const QString& id, bool undo, bool spoil = false) {
        // Requests its own challenge on each call, so the signature and the challengeId in the
        // body belong together. The empty object is sent as "{}".
        const ApprovalChallenge challenge = challengeOf(post(approvals + QLatin1Char('/') + id + QStringLiteral("/challenge"), {}).json());
        QString mac = QString::fromLatin1(
            QMessageAuthenticationCode::hash(ApprovalSigner::canonicalText(challenge), secretBytes, QCryptographicHash::Sha256).toHex());
        // Changes just the first hex digit: "0f…" becomes "1f…" and "a3…" becomes "03…". The
        // length and the alphabet stay valid, so only the value is wrong.
        if (spoil) mac.replace(0, 1, mac.startsWith(QLatin1Char('0')) ? QStringLiteral("1") : QStringLiteral("0"));
        QJsonObject body{{QStringLiteral("decision"), QStringLiteral("approve")}, {QStringLiteral("challengeId"), challenge.challengeId},
                         {QStringLiteral("signedHash"), mac}, {QStringLiteral("deviceId"), deviceId},
                         {QStringLiteral("device"), QJsonObject{{QStringLiteral("name"), QStringLiteral("studio")}, {QStringLiteral("kind"), QStringLiteral("mac")}}}};
        // Asks for a hold that can be undone. Without this field the approve takes effect at once
        // and can only be reversed.
        if (undo) body.insert(QStringLiteral("undo"), true);
        return body;
    }

private Q_SLOTS:
    void init() {
        // A new process for each test, because these tests settle the same approvals and a
        // registered key would change the challenge mode.
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() {
        close();
    }

    void signedApproveIsCheckedAndHeld() {
        QVERIFY(approvalIn(list(), QStringLiteral("apr-1001")).value(QStringLiteral("status")) == QStringLiteral("pending"));
        // A malformed registration is refused before the proper one is made.
        QCOMPARE(post(QStringLiteral("/api/world/approval-keys"), {{QStringLiteral("deviceId"), QStringLiteral("ph-short")},
                                                                   {QStringLiteral("secret"), QStringLiteral("x")},
                                                                   {QStringLiteral("label"), QStringLiteral("l")}}).status, 400);
        registerKey();
        const QJsonObject challenge = post(approvals + QStringLiteral("/apr-1001/challenge"), {}).json();
        // The mode follows from the key registered just above; withoutAKeyTheHashWillDo() shows
        // the other case.
        QCOMPARE(challenge.value(QStringLiteral("mode")).toString(), QStringLiteral("device_key"));
        // The challenge carries the hash from the list, which ties the signature to the content
        // that was shown.
        QCOMPARE(challenge.value(QStringLiteral("payloadHash")), approvalIn(list(), QStringLiteral("apr-1001")).value(QStringLiteral("payloadHash")));

        // A wrong signature approves nothing; an unsigned approve neither.
        QCOMPARE(post(approvals + QStringLiteral("/apr-1001"), signedApprove(QStringLiteral("apr-1001"), true, true)).status, 403);
        QCOMPARE(post(approvals + QStringLiteral("/apr-1001"), {{QStringLiteral("decision"), QStringLiteral("approve")}}).status, 403);
        // Both refusals have to leave the approval open, or the proper approve below would meet a
        // conflict.
        QCOMPARE(approvalIn(list(), QStringLiteral("apr-1001")).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));

        const Answer approved = post(approvals + QStringLiteral("/apr-1001"), signedApprove(QStringLiteral("apr-1001"), true));
        QCOMPARE(approved.status, 200);
        // With undo requested, the approve is accepted but held, and the answer says so both in
        // "held" and in the design's state.
        QVERIFY(approved.json().value(QStringLiteral("held")).toBool());
        QCOMPARE(approved.json().value(QStringLiteral("design")).toObject().value(QStringLiteral("state")).toString(), QStringLiteral("held"));
        const QJsonArray decisions = client->admin(QStringLiteral("/standin/approvals")).json().value(QStringLiteral("decisions")).toArray();
        // One entry only: the two refused attempts were not recorded as decisions.
        QCOMPARE(decisions.size(), 1);
        // Tells a signature made with the key on file from the plain hash that is accepted when
        // there is no key.
        QCOMPARE(decisions.first().toObject().value(QStringLiteral("proof")).toString(), QStringLiteral("hmac"));
        // The name comes from the device object that signedApprove() puts in the body.
        QCOMPARE(decisions.first().toObject().value(QStringLiteral("device")).toString(), QStringLiteral("studio"));

        const Answer undone = post(approvals + QStringLiteral("/apr-1001/undo"), {{QStringLiteral("device"), QJsonObject{}}});
        QCOMPARE(undone.status, 200);
        QVERIFY(undone.json().value(QStringLiteral("words")).toString().startsWith(QLatin1String("Undone by you")));
        // The hold is gone after the first undo, so there is nothing left to take back.
        QCOMPARE(post(approvals + QStringLiteral("/apr-1001/undo"), {}).status, 409);
        // Decided: a second decision meets a conflict.
        QCOMPARE(post(approvals + QStringLiteral("/apr-1001"), {{QStringLiteral("decision"), QStringLiteral("reject")}}).status, 409);
    }

    void approvedWithoutHoldIsTakenBack() {
        registerKey();
        // A missing "held" also counts as false here; that the approve went through is shown by
        // the reverse below, which succeeds.
        QCOMPARE(post(approvals + QStringLiteral("/apr-1001"), signedApprove(QStringLiteral("apr-1001"), false)).json()
                     .value(QStringLiteral("held")).toBool(false), false);
        // Undo applies to a hold only. This approve had none, so it is refused, and the refusal
        // does not stop the reverse that follows.
        QCOMPARE(post(approvals + QStringLiteral("/apr-1001/undo"), {}).status, 409);
        const Answer back = post(approvals + QStringLiteral("/apr-1001/reverse"), {});
        QCOMPARE(back.status, 200);
        QVERIFY(back.json().value(QStringLiteral("words")).toString().startsWith(QLatin1String("Taken back by you")));
        // An approval can be taken back once; the second attempt is a conflict.
        QCOMPARE(post(approvals + QStringLiteral("/apr-1001/reverse"), {}).status, 409);
    }

    void withoutAKeyTheHashWillDo() {
        const ApprovalChallenge challenge = challengeOf(post(approvals + QStringLiteral("/apr-1001/challenge"), {}).json());
        QCOMPARE(challenge.mode, QStringLiteral("nonce"));
        // The same canonical text as for a signed approve, but hashed with plain SHA-256, as there
        // is no shared secret.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(ApprovalSigner::canonicalText(challenge), QCryptographicHash::Sha256).toHex());
        QCOMPARE(post(approvals + QStringLiteral("/apr-1001"), {{QStringLiteral("decision"), QStringLiteral("approve")},
                                                                 {QStringLiteral("challengeId"), challenge.challengeId},
                                                                 {QStringLiteral("signedHash"), hash}}).status, 200);
        // The admin view keeps the weaker kind of proof apart from "hmac", so the two ways stay
        // distinguishable afterwards.
        QCOMPARE(client->admin(QStringLiteral("/standin/approvals")).json().value(QStringLiteral("decisions")).toArray().first()
                     .toObject().value(QStringLiteral("proof")).toString(), QStringLiteral("hash"));
    }

    void decidedElsewhereAndQuestions() {
        QCOMPARE(approvalIn(list(), QStringLiteral("apr-1003")).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
        // The same unsigned body got 403 on apr-1001. Here the answer is 409, because the other
        // device's decision is reported and not the missing signature.
        QCOMPARE(post(approvals + QStringLiteral("/apr-1003"), {{QStringLiteral("decision"), QStringLiteral("approve")}}).status, 409);
        // The other device's rejection stands; the late approve did not overwrite it.
        QCOMPARE(approvalIn(list(), QStringLiteral("apr-1003")).value(QStringLiteral("status")).toString(), QStringLiteral("rejected"));

        // An unknown option is refused without using up the question, which is why the next answer
        // still succeeds.
        QCOMPARE(post(approvals + QStringLiteral("/apr-1002/answer"), {{QStringLiteral("optionId"), QStringLiteral("nope")}}).status, 400);
        const Answer answered = post(approvals + QStringLiteral("/apr-1002/answer"), {{QStringLiteral("optionId"), QStringLiteral("new")}});
        QCOMPARE(answered.status, 200);
        QVERIFY(answered.json().value(QStringLiteral("incident")).toObject().value(QStringLiteral("words")).toString().contains(QLatin1String("Meet our new Sidamo")));
        // Read from a new list, to show that the answer was stored and not just echoed in the
        // reply.
        const QJsonObject question = approvalIn(list(), QStringLiteral("apr-1002"));
        QCOMPARE(question.value(QStringLiteral("status")).toString(), QStringLiteral("answered"));
        QCOMPARE(question.value(QStringLiteral("decision")).toObject().value(QStringLiteral("answer")).toObject().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Meet our new Sidamo"));
        // A different option from the first answer, so this also shows that an answer cannot be
        // changed later.
        QCOMPARE(post(approvals + QStringLiteral("/apr-1002/answer"), {{QStringLiteral("optionId"), QStringLiteral("spring")}}).status, 409);
        // An approval without a question cannot take own words (the client then posts them to the chat).
        QCOMPARE(post(approvals + QStringLiteral("/apr-1001/answer"), {{QStringLiteral("optionId"), QStringLiteral("own")},
                                                                        {QStringLiteral("text"), QStringLiteral("w")}}).status, 422);
    }
};

QL_TEST(TestApprovalRoutes)
#include "tst_ApprovalRoutes.moc"
