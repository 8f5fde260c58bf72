/*
 * Scripts answers for approval operations, awaits the outcomes and then compares them with the
 * requests the local server recorded; the evidence link rows need no server, and the abandoned
 * wait runs against a closed port. An ordinary approval goes out as one decision post, while a
 * dangerous or spending one first fetches a challenge and signs it with the stored key. Each test
 * builds its own state, so keys, routes and recorded requests do not carry over to the next.
 * Within a test they do build up: a route set again replaces the earlier answer, and counts keep
 * growing until clearRequests() is called.
 */
#include "Quorlith/Platform/HostInfo.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

namespace {

// The list is read from this path itself; decisions, challenges, undo and answers add the
// percent-encoded approval id and then a suffix.
const QString approvals = QStringLiteral("/api/world/approvals");
const QString post = QStringLiteral("POST");
const QString get = QStringLiteral("GET");
// No test here compares a signature with a known value, only its shape, so nothing expected
// depends on this text.
const QByteArray fixtureSecret = "AAOUQcKWAjlOICtPVF3QEyQEBmHSUZHGCWpkAhzeDp3";

// An answer held until the test ends: the world's time limit runs out first, however slow the machine.
FakeService::Response slowAnswer(const QByteArray& body = "{}") { return FakeService::Response::json(body).held(FakeService::hold()); }

// The challenge id "ch-9" is the value a signed decision has to carry back, which is how
// signedApprove ties the two requests together.
QByteArray challengeFor(const QString& id, const QString& mode = QStringLiteral("device_key")) {
    return bytesOf({{QStringLiteral("challengeId"), QStringLiteral("ch-9")}, {QStringLiteral("approvalId"), id},
                    {QStringLiteral("nonce"), QStringLiteral("n1")}, {QStringLiteral("payloadHash"), QStringLiteral("h/1")},
                    {QStringLiteral("expiresAt"), QStringLiteral("2026-12-16T10:00:00Z")}, {QStringLiteral("mode"), mode}});
}

// The service's list is a bare JSON array with no wrapping object, so that is the form the
// approval lookup has to parse.
QByteArray listOf(const QList<QJsonObject>& items) {
    QJsonArray list;
    for (const QJsonObject& item : items) list.append(item);
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Built from the real computer name so that comparisons hold on whichever machine runs the tests.
// Both sides then come from the same code, which is why decisionBodies also checks "kind" against
// a literal.
QJsonObject thisDevice() { return DecideBody::Device::named(HostInfo::computerName()).toJson(); }

}

// Qt Test runs each private slot as a test and feeds a slot from the slot of the same name ending
// in _data, once per row.
class TestApprovalActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The body each decision sends, and only that.
    void decisionBodies() {
        ApprovalWorld world;
        // The id "apr/1" holds a slash, which must travel as %2F: left as it is, it would split
        // the id into two path segments and miss this route. The empty 204 shows that a plain
        // decision needs no body in the answer to count as done.
        world.service.on(post, approvals + QStringLiteral("/apr%2F1"), FakeService::Response::empty(204));
        QVERIFY(await(world.actions.approve(approvalOf(QStringLiteral("apr/1")))).value->ok());
        QVERIFY(await(world.actions.reject(QStringLiteral("apr/1"))).value->ok());
        QVERIFY(await(world.actions.notNow(QStringLiteral("apr/1"))).value->ok());
        const QList<FakeService::Request> sent = world.service.requests(post, approvals + QStringLiteral("/apr%2F1"));
        QCOMPARE(sent.size(), 3);
        QCOMPARE(jsonOf(sent.at(0).body), (QJsonObject{{QStringLiteral("decision"), QStringLiteral("approve")}, {QStringLiteral("device"), thisDevice()}}));
        // Compared byte for byte, unlike the approval above: a rejection or a "not now" carries
        // the decision word and no device.
        QCOMPARE(sent.at(1).body, QByteArray("{\"decision\":\"reject\"}"));
        QCOMPARE(sent.at(2).body, QByteArray("{\"decision\":\"not_now\"}"));
        QCOMPARE(thisDevice().value(QStringLiteral("kind")).toString(), QStringLiteral("mac"));

        // The device is read again for each request: a computer renamed meanwhile decides under its new name.
        int reads = 0;
        // The source counts its own calls, so a name cached after the first read would show up as
        // "Desk 1" in both requests.
        world.actions.setDeviceNameSource([&reads] { return QStringLiteral("Desk %1").arg(++reads); });
        QVERIFY(await(world.actions.approve(approvalOf(QStringLiteral("apr/1")))).value->ok());
        QVERIFY(await(world.actions.approve(approvalOf(QStringLiteral("apr/1")))).value->ok());
        const QList<FakeService::Request> again = world.service.requests(post, approvals + QStringLiteral("/apr%2F1"));
        // The log still holds the three earlier decisions at positions 0 to 2, so these two
        // approvals are at 3 and 4.
        QCOMPARE(jsonOf(again.at(3).body).value(QStringLiteral("device")).toObject(), DecideBody::Device::named(QStringLiteral("Desk 1")).toJson());
        QCOMPARE(jsonOf(again.at(4).body).value(QStringLiteral("device")).toObject(), DecideBody::Device::named(QStringLiteral("Desk 2")).toJson());
    }

    // The dangerous flag puts approve() on the signed route: ask for a challenge, have the owner
    // confirm, sign with the stored key, then post the decision with the challenge id, device id
    // and hash.
    void signedApprove() {
        ApprovalWorld world;
        world.storeKey(QStringLiteral("ph-aa"), fixtureSecret);
        world.service.on(post, approvals + QStringLiteral("/apr-1/challenge"), FakeService::Response::json(challengeFor(QStringLiteral("apr-1"))));
        world.service.on(post, approvals + QStringLiteral("/apr-1"), FakeService::Response::json("{}"));
        const Approval risky = approvalOf(QStringLiteral("apr-1"), {{QStringLiteral("dangerous"), true}});
        QVERIFY(await(world.actions.approve(risky)).value->ok());
        QCOMPARE(world.service.requests(post, approvals + QStringLiteral("/apr-1/challenge")).first().body, QByteArray("{}"));
        const QJsonObject body = jsonOf(world.service.requests(post, approvals + QStringLiteral("/apr-1")).first().body);
        QCOMPARE(body.value(QStringLiteral("challengeId")).toString(), QStringLiteral("ch-9"));
        QCOMPARE(body.value(QStringLiteral("deviceId")).toString(), QStringLiteral("ph-aa"));
        // The hash must be 64 lowercase hex digits, that is 32 bytes; the anchors reject a longer
        // text that merely contains such a run.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(body.value(QStringLiteral("signedHash")).toString()).hasMatch());
        QCOMPARE(body.value(QStringLiteral("device")).toObject(), thisDevice());
        // A plain approve() does not ask for an undo window; approveHolding() is the one that
        // does.
        QVERIFY(!body.contains(QStringLiteral("undo")));
        // A list with one entry also proves that the owner was asked once, not once for the
        // challenge and again for the decision.
        QCOMPARE(world.owner.reasons, QStringList{QStringLiteral("Confirm this approval")});

        // The owner says no: nothing is sent.
        world.service.clearRequests();
        // The recorded requests were cleared just before, so the zero count below speaks for the
        // two cancelled attempts and not for the approval that went through.
        world.owner.script(OwnerCheck::Result::cancelled);
        QCOMPARE(await(world.actions.approve(risky)).value->problem,
                 QStringLiteral("The password check was cancelled. Nothing was approved."));
        // The same refusal has two forms: approve() gives a sentence to show, while
        // approveHolding() gives a cancelled result of its own that a caller can tell from a
        // failure.
        QCOMPARE(await(world.actions.approveHolding(risky)).value, ApprovalActions::Approved::cancelled());
        QCOMPARE(world.service.count(post, approvals + QStringLiteral("/apr-1")), 0);
    }

    // A step that times out is sent once more after a short wait, and a second timeout ends the
    // operation.
    void oneRepeatAfterATimeout() {
        ApprovalWorld world;
        world.storeKey(QStringLiteral("ph-aa"), fixtureSecret);
        const QString challenge = approvals + QStringLiteral("/apr-1/challenge");
        // The first challenge is held past the time limit and the second is answered at once, so
        // success here depends on the repeat.
        world.service.onSequence(post, challenge, {slowAnswer(), FakeService::Response::json(challengeFor(QStringLiteral("apr-1")))});
        world.service.on(post, approvals + QStringLiteral("/apr-1"), FakeService::Response::json("{}"));
        // The dangerous flag stays false here: an approval type of "spend" is enough to require
        // the signed route.
        const Approval risky = approvalOf(QStringLiteral("apr-1"), {{QStringLiteral("approvalType"), QStringLiteral("spend")}});
        QVERIFY(await(world.actions.approve(risky)).value->ok());
        QCOMPARE(world.service.count(post, challenge), 2);
        // Two challenges but one decision: the repeat covers the step that timed out and does not
        // run the whole approval twice.
        QCOMPARE(world.service.count(post, approvals + QStringLiteral("/apr-1")), 1);

        world.service.clearRequests();
        // This replaces the sequence, so both the first try and its repeat are held.
        world.service.on(post, challenge, slowAnswer());
        QCOMPARE(await(world.actions.approve(risky)).value->problem, QStringLiteral("The server took too long to answer."));
        QCOMPARE(world.service.count(post, challenge), 2);  // never a third
        // Without a challenge there is nothing to sign, so the decision must not be posted at all.
        QCOMPARE(world.service.count(post, approvals + QStringLiteral("/apr-1")), 0);
    }

    // A 409 means it was decided elsewhere: the approval is read again and its real status wins.
    void conflictSettlesOnTheRealStatus_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("settled");  // the outcome's word, or "" for none
        QTest::addColumn<QString>("problem");
        QTest::newRow("denied elsewhere") << "rejected" << "Skipped" << "";
        QTest::newRow("approved elsewhere") << "approved" << "Approved" << "";
        QTest::newRow("ran out") << "expired" << "Ran out" << "";
        QTest::newRow("still waiting") << "pending" << "" << "Someone else decided this.";
    }
    // For "rejected" the outcome's word is "Skipped" and there is no problem; for "pending" there
    // is no outcome to settle on, so the sentence from the 409 is passed on instead.
    void conflictSettlesOnTheRealStatus() {
        QFETCH(QString, status);
        QFETCH(QString, settled);
        QFETCH(QString, problem);
        ApprovalWorld world;
        world.service.on(post, approvals + QStringLiteral("/apr-1"),
                         FakeService::Response::json("{\"error\":\"Someone else decided this.\"}", 409));
        // The status is looked up in the list of approvals, so the list has to contain this id for
        // the conflict to settle.
        world.service.on(get, approvals, FakeService::Response::json(listOf({approvalJson(QStringLiteral("apr-1"), {{QStringLiteral("status"), status}})})));
        // The first run approves and the second rejects. The outcome follows the stored status,
        // not the attempted decision, so rejecting something approved elsewhere still reports
        // "Approved".
        for (int run = 0; run < 2; ++run) {
            const ApprovalActions::Decided decided =
                *(run == 0 ? await(world.actions.approve(approvalOf(QStringLiteral("apr-1"))))
                           : await(world.actions.reject(QStringLiteral("apr-1")))).value;
            QCOMPARE(decided.elsewhere ? decided.elsewhere->word() : QString(), settled);
            QCOMPARE(decided.problem.value_or(QString()), problem);
        }
        // From the card the same conflict becomes a kind: elsewhere when a real outcome was found,
        // failed when the approval is still pending.
        const ApprovalActions::Approved fromCard = *await(world.actions.approveHolding(approvalOf(QStringLiteral("apr-1")))).value;
        QCOMPARE(fromCard.kind, settled.isEmpty() ? ApprovalActions::Approved::Kind::failed : ApprovalActions::Approved::Kind::elsewhere);
    }

    void approveFromTheCard_data() {
        QTest::addColumn<int>("window");  // the approval's own undo window, -1: no design
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("undoSent");
        QTest::addColumn<QString>("expected");  // "done", "held+N" (N seconds from now), "held@<iso>", "failed:<text>"
        QTest::newRow("no design") << -1 << QByteArray("{}") << false << "done";
        // With a window of 0 no undo is requested, and the approval counts as done even though the
        // answer says it is held.
        QTest::newRow("zero window") << 0 << QByteArray("{\"held\":true}") << false << "done";
        // The answer names no end, so the end is worked out from the approval's own window: 30
        // seconds from now.
        QTest::newRow("held, window fills the end") << 30 << QByteArray("{\"held\":true,\"design\":{\"state\":\"held\"}}") << true << "held+30";
        // This design has no state, yet the top-level held flag together with heldUntil is enough,
        // and the given end wins over the 30 second window.
        QTest::newRow("held, end given") << 30 << QByteArray("{\"held\":true,\"design\":{\"heldUntil\":\"2026-12-16T10:00:30Z\"}}") << true
                                         << "held@2026-12-16T10:00:30Z";
        // Here there is no top-level flag or design; both the held state and its end are found in
        // the design of the approval inside the answer.
        QTest::newRow("held by the approval's design")
            << 30 << QByteArray("{\"approval\":" + bytesOf(approvalJson(QStringLiteral("apr-1"), {{QStringLiteral("design"),
                                   QJsonObject{{QStringLiteral("state"), QStringLiteral("held")}, {QStringLiteral("heldUntil"), QStringLiteral("2026-12-16T10:01:00Z")}}}})) + "}")
            << true << "held@2026-12-16T10:01:00Z";
        // The state is matched with its exact case, so "Held" does not count as held and the
        // result is done, although an undo was requested.
        QTest::newRow("Held in another case") << 30 << QByteArray("{\"design\":{\"state\":\"Held\"}}") << true << "done";
        // approveHolding() has to read the answer to learn whether the approval is held, so an
        // empty one is a failure here, whereas approve() accepts it.
        QTest::newRow("empty answer") << 30 << QByteArray() << true << "failed:The server sent something unreadable.";
    }
    void approveFromTheCard() {
        QFETCH(int, window);
        QFETCH(QByteArray, answer);
        QFETCH(bool, undoSent);
        QFETCH(QString, expected);
        ApprovalWorld world;
        world.service.on(post, approvals + QStringLiteral("/apr-1"),
                         answer.isEmpty() ? FakeService::Response::empty(204) : FakeService::Response::json(answer));
        QJsonObject extra;
        // At -1 the approval has no design member at all, which is a different input from a design
        // whose window is 0.
        if (window >= 0) extra.insert(QStringLiteral("design"), QJsonObject{{QStringLiteral("undoWindowS"), window}});
        // Taken before the request, so the time the request needs can only lengthen the span
        // measured below.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const ApprovalActions::Approved result = *await(world.actions.approveHolding(approvalOf(QStringLiteral("apr-1"), extra))).value;
        const QJsonObject sent = jsonOf(world.service.requests(post, approvals + QStringLiteral("/apr-1")).first().body);
        // A missing "undo" member reads as false, so the rows that expect no undo accept either
        // its absence or an explicit false.
        QCOMPARE(sent.value(QStringLiteral("undo")).toBool(false), undoSent);
        if (expected == QLatin1String("done")) {
            QCOMPARE(result, ApprovalActions::Approved::done());
        } else if (expected.startsWith(QLatin1String("held+"))) {
            QCOMPARE(result.kind, ApprovalActions::Approved::Kind::held);
            const qint64 seconds = before.secsTo(result.until);
            // A 30 second window may measure 29 after rounding to whole seconds, and up to 32 on a
            // slow machine.
            QVERIFY2(seconds >= 29 && seconds <= 32, qPrintable(QString::number(seconds)));
        } else if (expected.startsWith(QLatin1String("held@"))) {
            QCOMPARE(result.kind, ApprovalActions::Approved::Kind::held);
            // Skips the five characters of "held@" and compares the rest as an exact time, since
            // this end comes from the server and not from the local clock.
            QCOMPARE(result.until, QDateTime::fromString(expected.mid(5), Qt::ISODate));
            QVERIFY(result.design);
        } else {
            // Skips the seven characters of "failed:", leaving the sentence that the result must
            // carry.
            QCOMPARE(result, ApprovalActions::Approved::failed(expected.mid(7)));
        }
    }

    // The two answers keep their sentence in different places: undo takes its line from the
    // design's auditLine, while reverse takes it from the top-level words.
    void undoAndTakeBack() {
        ApprovalWorld world;
        world.service.on(post, approvals + QStringLiteral("/apr-1/undo"), FakeService::Response::json("{\"design\":{\"auditLine\":\"Undone by you.\"}}"));
        world.service.on(post, approvals + QStringLiteral("/apr-1/reverse"),
                         FakeService::Response::json("{\"words\":\"Taken back.\",\"design\":{\"state\":\"reversed\"}}"));
        const ApprovalActions::UndoResult undone = *await(world.actions.undo(QStringLiteral("apr-1"))).value;
        QCOMPARE(undone.line, QStringLiteral("Undone by you."));
        QVERIFY(!undone.problem);
        const ApprovalActions::ReverseResult back = *await(world.actions.reverse(QStringLiteral("apr-1"))).value;
        QCOMPARE(back.words, QStringLiteral("Taken back."));
        QCOMPARE(back.design->state, QStringLiteral("reversed"));
        for (const QString& suffix : {QStringLiteral("/undo"), QStringLiteral("/reverse")})
            QCOMPARE(jsonOf(world.service.requests(post, approvals + QStringLiteral("/apr-1") + suffix).first().body),
                     (QJsonObject{{QStringLiteral("device"), thisDevice()}}));

        // A conflict is no success here: its sentence comes back.
        world.service.on(post, approvals + QStringLiteral("/apr-1/undo"), FakeService::Response::json("{}", 409));
        // The 409 body has no error text, so a stock sentence stands in; the 400 below brings its
        // own sentence and that one is shown.
        QCOMPARE(await(world.actions.undo(QStringLiteral("apr-1"))).value->problem,
                 QStringLiteral("That changed on the server. Refresh and try again."));
        world.service.on(post, approvals + QStringLiteral("/apr-1/reverse"), FakeService::Response::json("{\"error\":\"Too late to take back.\"}", 400));
        QCOMPARE(await(world.actions.reverse(QStringLiteral("apr-1"))).value->problem, QStringLiteral("Too late to take back."));
    }

    void approveByID() {
        ApprovalWorld world;
        world.service.on(get, approvals, FakeService::Response::json(listOf({approvalJson(QStringLiteral("apr-1"))})));
        world.service.on(post, approvals + QStringLiteral("/apr-1"), FakeService::Response::json("{}"));
        // The id is looked up in the waiting list first. "apr-2" is not in it, so the operation
        // stops with this sentence instead of posting a decision.
        QCOMPARE(await(world.actions.approveByID(QStringLiteral("apr-2"))).value->problem, QStringLiteral("This request is no longer waiting."));
        QVERIFY(world.service.requests(post, approvals + QStringLiteral("/apr-1")).isEmpty());
        QVERIFY(await(world.actions.approveByID(QStringLiteral("apr-1"))).value->ok());
        QCOMPARE(world.service.count(post, approvals + QStringLiteral("/apr-1")), 1);
    }

    // A device id without its secret cannot sign. approve() then offers to make and register a new
    // key, but leaves the approval itself for a second, deliberate attempt.
    void brokenKeyIsMadeAgain() {
        ApprovalWorld world;
        // A device id whose secret is gone: the owner is offered a new key.
        await(Keychain::save(&world.secrets, "ph-old", ApprovalSigner::deviceIdItem));
        world.service.on(post, approvals + QStringLiteral("/apr-1/challenge"), FakeService::Response::json(challengeFor(QStringLiteral("apr-1"))));
        world.service.on(post, QStringLiteral("/api/world/approval-keys"), FakeService::Response::json("{}"));
        const Approval risky = approvalOf(QStringLiteral("apr-1"), {{QStringLiteral("dangerous"), true}});
        QCOMPARE(await(world.actions.approve(risky)).value->problem, QStringLiteral("This computer has a new approval key. Approve again."));
        // The owner is asked about the new key and not about the approval, so this confirmation
        // must not be taken as consent to approve.
        QCOMPARE(world.owner.reasons, QStringList{QStringLiteral("Make a new approval key for this computer")});
        const QJsonObject registered = jsonOf(world.service.requests(post, QStringLiteral("/api/world/approval-keys")).first().body);
        const auto stored = await(Keychain::read(&world.secrets, ApprovalSigner::deviceIdItem));
        // The stored id has to be the one the server was given, otherwise later signatures would
        // name a device it does not know.
        QCOMPARE(QString::fromUtf8(stored.value->data), registered.value(QStringLiteral("deviceId")).toString());
        QCOMPARE(world.service.count(post, approvals + QStringLiteral("/apr-1")), 0);

        // Declined: nothing changes and the sentence says there is no key.
        world.owner.script(OwnerCheck::Result::cancelled);
        // The first half left a complete key behind, so the secret is removed again to return to
        // the broken state.
        await(Keychain::remove(&world.secrets, ApprovalSigner::secretItem));
        QCOMPARE(await(world.actions.approve(risky)).value->problem,
                 QStringLiteral("This computer has no working approval key. Nothing was approved."));
        // Declining leaves the old device id in place, so the key still counts as broken and not
        // as missing.
        QVERIFY(world.holds(ApprovalSigner::deviceIdItem));
    }

    void optionAnswers() {
        ApprovalWorld world;
        const QString answer = approvals + QStringLiteral("/apr-1/answer");
        world.service.on(post, answer, FakeService::Response::json("{\"incident\":{\"words\":\"Sent. See https://example.com/run/1.\"}}"));
        ApprovalActions::AnswerOutcome outcome = *await(world.actions.answer(QStringLiteral("apr-1"), QStringLiteral("spring"))).value;
        QCOMPARE(outcome.openURL, QUrl(QStringLiteral("https://example.com/run/1")));
        QCOMPARE(outcome.words, QStringLiteral("Sent. See https://example.com/run/1."));
        QCOMPARE(jsonOf(world.service.requests(post, answer).first().body), (QJsonObject{{QStringLiteral("optionId"), QStringLiteral("spring")}}));
        // This answer brought its own link, so the list was not read to look for evidence.
        QCOMPARE(world.service.count(get, approvals), 0);

        // "open" finds the evidence when the answer has no link; a failed "open" still says it failed.
        world.service.on(get, approvals,
                         FakeService::Response::json(listOf({approvalJson(QStringLiteral("apr-1"), {{QStringLiteral("evidenceUrl"), QStringLiteral("https://example.com/doc")}})})));
        // An http address is not taken as a link, so this answer counts as having none and the
        // approval's evidenceUrl is used.
        world.service.on(post, answer, FakeService::Response::json("{\"incident\":{\"words\":\"only http://example.com here\"}}"));
        outcome = *await(world.actions.answer(QStringLiteral("apr-1"), QStringLiteral("open"))).value;
        QCOMPARE(outcome.openURL, QUrl(QStringLiteral("https://example.com/doc")));
        QVERIFY(!outcome.problem);
        world.service.on(post, answer, FakeService::Response::json("{\"error\":\"The answer was not kept.\"}", 500));
        outcome = *await(world.actions.answer(QStringLiteral("apr-1"), QStringLiteral("open"))).value;
        // The two parts of the outcome are independent: the evidence can still be opened although
        // the answer was not recorded.
        QCOMPARE(outcome.openURL, QUrl(QStringLiteral("https://example.com/doc")));
        // For a 500 the stock sentence is shown and the server's own error text is not, unlike the
        // 400 in undoAndTakeBack.
        QCOMPARE(outcome.problem, QStringLiteral("The server could not do that right now. Try again."));
        world.service.on(post, answer, FakeService::Response::empty(204));
        // Choosing an option needs a readable answer, so an empty 204 fails here;
        // answerInOwnWords() accepts the same 204 as answered.
        QCOMPARE(await(world.actions.answer(QStringLiteral("apr-1"), QStringLiteral("spring"))).value->problem,
                 QStringLiteral("The server sent something unreadable."));
    }

    void ownWords() {
        ApprovalWorld world;
        const QString answer = approvals + QStringLiteral("/apr-1/answer");
        const QString thread = QStringLiteral("/api/world/ask/thread");
        world.service.on(post, answer, FakeService::Response::empty(204));
        QCOMPARE(await(world.actions.answerInOwnWords(QStringLiteral("apr-1"), QStringLiteral("Q"), QStringLiteral("w"))).value->kind,
                 ApprovalActions::OwnWordsResult::Kind::answeredOnApproval);
        QCOMPARE(jsonOf(world.service.requests(post, answer).first().body),
                 (QJsonObject{{QStringLiteral("optionId"), QStringLiteral("own")}, {QStringLiteral("text"), QStringLiteral("w")}}));

        // The approval cannot take it: the answer goes to the chat.
        world.service.clearRequests();
        world.service.on(post, answer, FakeService::Response::json("{\"error\":\"No such approval.\"}", 404));
        // The first call gets the 503 and the second call the 409. If a 503 were repeated, the
        // first call would use up the 409 and report success.
        world.service.onSequence(post, thread, {FakeService::Response::json("{}", 503), FakeService::Response::json("{}", 409)});
        QCOMPARE(*await(world.actions.answerInOwnWords(QStringLiteral("apr-1"), QStringLiteral("Which line?"), QStringLiteral("the second"))).value,
                 (ApprovalActions::OwnWordsResult{ApprovalActions::OwnWordsResult::Kind::failed, QStringLiteral("That part of quorlith is not set up yet.")}));
        const QJsonObject chat = jsonOf(world.service.requests(post, thread).first().body);
        // QJsonObject returns its keys sorted, so this order does not depend on how the body was
        // built.
        QCOMPARE(chat.keys(), (QStringList{QStringLiteral("clientId"), QStringLiteral("message")}));
        // A chat message stands apart from the approval, so it quotes the question to show what is
        // being answered.
        QCOMPARE(chat.value(QStringLiteral("message")).toString(), QStringLiteral("Answer to \"Which line?\": the second"));
        // 36 characters is the length of a UUID written with hyphens and without braces.
        QCOMPARE(chat.value(QStringLiteral("clientId")).toString().size(), 36);
        // A conflict on the chat post counts as sent.
        QCOMPARE(await(world.actions.answerInOwnWords(QStringLiteral("apr-1"), QStringLiteral("Q"), QStringLiteral("w"))).value->kind,
                 ApprovalActions::OwnWordsResult::Kind::sentToChat);

        // A timeout is final: no repeat and no chat post.
        world.service.clearRequests();
        // After a timeout the server may already have the answer, so posting it again or to the
        // chat could deliver it twice. A 404, by contrast, shows that the approval did not take
        // it.
        world.service.on(post, answer, slowAnswer());
        QCOMPARE(*await(world.actions.answerInOwnWords(QStringLiteral("apr-1"), QStringLiteral("Q"), QStringLiteral("w"))).value,
                 (ApprovalActions::OwnWordsResult{ApprovalActions::OwnWordsResult::Kind::failed, QStringLiteral("The server took too long to answer.")}));
        QCOMPARE(world.service.count(post, answer), 1);
        QCOMPARE(world.service.count(post, thread), 0);
    }

    // Unlike an answer on the approval, a chat post that times out is sent once more.
    void chatPostRepeatsWithANewClientId() {
        ApprovalWorld world;
        const QString thread = QStringLiteral("/api/world/ask/thread");
        world.service.onSequence(post, thread, {slowAnswer(), FakeService::Response::json("{}")});
        // An empty optional is success here; a failure would hold the sentence to show.
        QCOMPARE(*await(world.actions.answerInThread(QStringLiteral("Q"), QStringLiteral("w"))).value, std::optional<QString>());
        const QList<FakeService::Request> sent = world.service.requests(post, thread);
        QCOMPARE(sent.size(), 2);
        // Each attempt makes its own client id, so the server sees the repeat as a separate
        // message.
        QVERIFY(jsonOf(sent.at(0).body).value(QStringLiteral("clientId")) != jsonOf(sent.at(1).body).value(QStringLiteral("clientId")));
    }

    // The owner goes (the account session closes) while a decision waits to be sent again: the wait
    // ends and the decision reports that it did not go through.
    void abandonedDuringTheWait() {
        // The parts are put together by hand because this test needs a manual clock, an address
        // where nothing listens, and an ApprovalActions it can destroy early.
        TestNet net;
        FixedTokens tokens;
        API api = net.api(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())), &tokens);
        MemorySecretStore secrets;
        ScriptedOwnerCheck owner;
        ManualClock clock;
        ApprovalDevice device(secrets, QStringLiteral("owner@example.com"));
        ApprovalSigner signer(api, secrets, owner, device, QStringLiteral("owner@example.com"));
        auto actions = std::make_unique<ApprovalActions>(api, signer, clock);
        auto rejected = actions->reject(QStringLiteral("apr-1"));
        // The operation must have reached its wait before the object goes; destroying it sooner
        // would test a different moment.
        QVERIFY(waitUntil([&] { return clock.pending() > 0; }));
        actions.reset();
        // Time moves on after the object is destroyed, so whatever resumes from the wait has to
        // finish without touching it.
        clock.advance(500);
        QCOMPARE(await(std::move(rejected)).value->problem, QStringLiteral("That did not go through. Try again."));

        // Undo needs a fresh object, since the first is gone; the API, signer and clock are shared
        // and outlive both. It reports a sentence of its own.
        actions = std::make_unique<ApprovalActions>(api, signer, clock);
        tokens.token = QStringLiteral("token-1");
        auto undone = actions->undo(QStringLiteral("apr-1"));
        QVERIFY(waitUntil([&] { return clock.pending() > 0; }));
        actions.reset();
        clock.advance(500);
        QCOMPARE(await(std::move(undone)).value->problem, QStringLiteral("That did not undo. Try again."));
    }

    void evidenceLink_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("link");
        // The approval's own evidenceUrl comes before anything in the card.
        QTest::newRow("evidenceUrl first")
            << QByteArray("{\"evidenceUrl\":\"https://a.example/1\",\"card\":{\"finding\":\"f\",\"evidence\":[{\"url\":\"https://b.example/2\"}]}}") << "https://a.example/1";
        // When one piece of evidence has both, its url is taken and its value is not.
        QTest::newRow("url before Where to look")
            << QByteArray("{\"card\":{\"finding\":\"f\",\"evidence\":[{\"label\":\"Where to look\",\"value\":\"https://c.example/v\",\"url\":\"https://c.example/u\"}]}}")
            << "https://c.example/u";
        // The "Note" value is passed over although it holds an https link, because a value counts
        // only under the label "Where to look". The link is then picked out of the surrounding
        // text.
        QTest::newRow("Where to look value")
            << QByteArray("{\"card\":{\"finding\":\"f\",\"evidence\":[{\"label\":\"Note\",\"value\":\"https://x.example/no\"},{\"label\":\"Where to look\",\"value\":\"see https://d.example/v\"}]}}")
            << "https://d.example/v";
        QTest::newRow("label case matters") << QByteArray("{\"card\":{\"finding\":\"f\",\"evidence\":[{\"label\":\"where to look\",\"value\":\"https://e.example\"}]}}") << "";
        QTest::newRow("http is ignored") << QByteArray("{\"evidenceUrl\":\"http://f.example/1\"}") << "";
    }
    void evidenceLink() {
        QFETCH(QByteArray, extra);
        QFETCH(QString, link);
        const Approval approval = approvalOf(QStringLiteral("apr-1"), jsonOf(extra));
        // No link and an empty QUrl compare as equal here, so an empty string in the row stands
        // for "nothing found".
        QCOMPARE(ApprovalActions::evidenceLink(approval).value_or(QUrl()), link.isEmpty() ? QUrl() : QUrl(link));
    }
};

QL_TEST(TestApprovalActions)
#include "tst_ApprovalActions.moc"
