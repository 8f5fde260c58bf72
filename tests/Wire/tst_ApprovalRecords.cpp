/*
 * Checks how approval records are decoded from JSON, encoded back and judged by their small rule
 * methods. Most tests build a body from one shared set of required keys plus the part under test,
 * decode it and compare a value or the path of the failure. Two decoding styles meet here: an
 * approval rejects a malformed card or decision with a path, while its design drops a bad member
 * and keeps the rest. The later tests cover the rules built on decoded values: biometric need,
 * awaiting a decision, progress word, audit line and the body sent with a decision.
 */
#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/LocaleText.h"
#include "tests/Wire/WireTest.h"
#include "tests/support/TestMain.h"

#include <QLocale>
#include <QTest>

using namespace WireTest;

namespace {

// The members without their braces, so a test can append more before closing the object. There is
// no trailing comma: whatever is appended has to bring its own leading one.
const QByteArray requiredKeys =
    R"("id":"ap","agentId":"a","actionClass":"c","title":"t","detail":"d","dangerous":false,"createdAt":"c","status":"pending")";

// The extra text is either empty or starts with a comma, as in ,"tier":null. A body that fails to
// decode throws out of here, so use this for bodies meant to succeed.
Approval approvalWith(const QByteArray& extra) {
    return Approval::fromJson(Json::parse("{" + requiredKeys + extra + "}"));
}

}

class TestApprovalRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected column holds "ok" or the path of the value that stopped decoding; for a missing
    // key, the path names the place where it should have been.
    void strictDecoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("required keys only") << "{" + requiredKeys + "}" << "ok";
        // An explicit null on an optional key decodes like a missing key.
        QTest::newRow("tier null") << "{" + requiredKeys + R"(,"tier":null})" << "ok";
        // Written out in full because the shared keys already contain dangerous; the same goes for
        // the next row, which shows that the text "true" is not converted to a boolean.
        QTest::newRow("no dangerous")
            << QByteArray(R"({"id":"ap","agentId":"a","actionClass":"c","title":"t","detail":"d","createdAt":"c","status":"p"})")
            << "$.dangerous";
        QTest::newRow("dangerous as text")
            << QByteArray(R"({"id":"ap","agentId":"a","actionClass":"c","title":"t","detail":"d","dangerous":"true","createdAt":"c","status":"p"})")
            << "$.dangerous";
        // The design forgives bad members, but the design itself has to be an object or null; a
        // text or number there fails the whole approval.
        QTest::newRow("design a text") << "{" + requiredKeys + R"(,"design":"soon"})" << "$.design";
        QTest::newRow("design a number") << "{" + requiredKeys + R"(,"design":3})" << "$.design";
        QTest::newRow("design null") << "{" + requiredKeys + R"(,"design":null})" << "ok";
        // List positions in paths count from zero, so the 3 in ["a",3] is reported as [1].
        QTest::newRow("logos with a number") << "{" + requiredKeys + R"(,"logos":["a",3]})" << "$.logos[1]";
        QTest::newRow("empty card") << "{" + requiredKeys + R"(,"card":{}})" << "$.card.finding";
        QTest::newRow("card preview without body")
            << "{" + requiredKeys + R"(,"card":{"finding":"f","preview":{"kind":"email","title":"t"}}})"
            << "$.card.preview.body";
        QTest::newRow("card option without label")
            << "{" + requiredKeys + R"(,"card":{"finding":"f","options":[{"id":"o"}]}})" << "$.card.options[0].label";
        QTest::newRow("decision without options")
            << "{" + requiredKeys + R"(,"decision":{"question":"q"}})" << "$.decision.options";
        QTest::newRow("option without id")
            << "{" + requiredKeys + R"(,"decision":{"question":"q","options":[{"label":"x"}]}})"
            << "$.decision.options[0].id";
        // The empty options list is accepted, which is why decoding gets as far as the answer and
        // fails on its label.
        QTest::newRow("answer without label")
            << "{" + requiredKeys + R"(,"decision":{"question":"q","options":[],"answer":{"optionId":"x"}}})"
            << "$.decision.answer.label";
    }
    void strictDecoding() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome<Approval>(Json::parse(body)), expected);
    }

    void listDropsApprovalsThatFail() {
        // The middle entry sits between two that lack required keys, so a decoder that stopped at
        // the first failure, or gave up on the list, would not return exactly this one. The
        // adjacent literals join before the + is applied.
        const auto list = LenientList<Approval>::fromJson(json(
            R"({"approvals":[{"id":"bad"},)" "{" + requiredKeys + R"(},{"id":"also bad","dangerous":"yes"}]})"));
        QCOMPARE(list.items.size(), 1);
        QCOMPARE(list.items.at(0).id, QStringLiteral("ap"));
    }

    void recordedApprovalRoundTrips() {
        // The dereferences below need the fixture to hold an answered decision, a card with at
        // least two evidence entries and a design with a risk.
        const Approval approval = Approval::fromJson(fixture(QStringLiteral("approval.json")));
        QCOMPARE(approval.decision->options.size(), 2);
        QCOMPARE(approval.decision->answer->by, std::optional<QString>(QStringLiteral("Ana")));
        QCOMPARE(approval.card->evidence->at(0).label, std::optional<QString>(QStringLiteral("Where to look")));
        // A null and an empty QString compare equal, so this tells a line that is present but
        // empty from an absent optional.
        QCOMPARE(approval.design->risk->line, std::optional<QString>(QString()));  // a part's empty text stays
        QCOMPARE(approval.design->undoWindowS, std::optional<qint64>(30));
        QCOMPARE(Approval::fromJson(approval.toJson()), approval);

        // Equal values must have equal hashes, or lookups in hashed containers would miss them.
        QCOMPARE(qHash(Approval::fromJson(approval.toJson())), qHash(approval));

        Approval reordered = approval;
        // The two entries have to differ for the swap to change anything. It shows that both
        // equality and the hash depend on evidence order.
        std::swap((*reordered.card->evidence)[0], (*reordered.card->evidence)[1]);
        QVERIFY(!(reordered == approval));
        QVERIFY(qHash(reordered) != qHash(approval));
        Approval otherAnswer = approval;
        // This change and the decider's sit two levels down, so the hash has to take in nested
        // optional parts and not just the top-level members.
        otherAnswer.decision->answer->at = QStringLiteral("later");
        QVERIFY(qHash(otherAnswer) != qHash(approval));
        Approval otherDecider = approval;
        otherDecider.design->decider = ApprovalDesign::Decider{};
        otherDecider.design->decider->biometric = true;
        QVERIFY(qHash(otherDecider) != qHash(approval));
    }

    void fullDesignWritesEveryDeclaredKey() {
        const ApprovalDesign design = ApprovalDesign::fromJson(json(R"({"willDo":"w","found":"f",
            "preview":{"kind":"email"},"was":"a","now":"b","impact":"i","risk":{"level":"low"},"tools":["t"],
            "requiresBiometric":true,"undoWindowS":30,"state":"held","heldUntil":"h","decider":{"name":"n"},
            "auditLine":"Approved","confirmation":{"kind":"k"},"takeBack":{"label":"l"}})"));
        // All sixteen keys appear in the JSON above. A new key needs a value there and a new count
        // here, otherwise the comparison of written keys with declared keys fails.
        QCOMPARE(ApprovalDesign::codingKeys().size(), 16);
        QCOMPARE(keys(design.toJson()), sorted(ApprovalDesign::codingKeys()));
        QCOMPARE(qHash(ApprovalDesign::fromJson(design.toJson())), qHash(design));
    }

    void encodingWritesPresentKeysOnly() {
        const Approval minimal = approvalWith("");
        QCOMPARE(keys(minimal.toJson()),
                 sorted({"id", "agentId", "actionClass", "title", "detail", "dangerous", "createdAt", "status"}));

        // An empty list differs from an absent one: the optional stays set, and the key is written
        // back as [].
        const Approval withEmptyEvidence = approvalWith(R"(,"card":{"finding":"f","evidence":[]})");
        QVERIFY(withEmptyEvidence.card->evidence && withEmptyEvidence.card->evidence->isEmpty());
        const QJsonObject card = withEmptyEvidence.toJson().value("card").toObject();
        QCOMPARE(keys(card), sorted({"finding", "evidence"}));
        QCOMPARE(card.value("evidence").toArray().size(), 0);
        QCOMPARE(Approval::fromJson(withEmptyEvidence.toJson()), withEmptyEvidence);

        // The fraction is cut off while decoding, so 10.7 comes back out as 10, and none of the
        // unset members is written.
        const QJsonObject design = approvalWith(R"(,"design":{"undoWindowS":10.7})").toJson().value("design").toObject();
        QCOMPARE(Json::serialize(design), QByteArray(R"({"undoWindowS":10})"));
    }

    // Each row names the one member to read back. Rows with a bad member also carry found, which
    // must survive as "x".
    void designIsForgiving_data() {
        QTest::addColumn<QByteArray>("design");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");  // "" for absent
        QTest::newRow("willDo empty") << QByteArray(R"({"willDo":"","found":"x"})") << "willDo" << "";
        QTest::newRow("willDo a number") << QByteArray(R"({"willDo":3,"found":"x"})") << "willDo" << "";
        QTest::newRow("willDo spaces kept") << QByteArray(R"({"willDo":"  "})") << "willDo" << "  ";
        QTest::newRow("risk a text") << QByteArray(R"({"risk":"high","found":"x"})") << "risk" << "";
        // One member of the wrong type drops the whole risk, not just its level; the tools row
        // below likewise loses its entire list to a single number.
        QTest::newRow("risk level a number") << QByteArray(R"({"risk":{"level":3},"found":"x"})") << "risk" << "";
        QTest::newRow("risk reversible a text")
            << QByteArray(R"({"risk":{"reversible":"no"},"found":"x"})") << "risk" << "";
        QTest::newRow("risk empty line kept") << QByteArray(R"({"risk":{"line":""}})") << "risk" << "line=";
        QTest::newRow("tools with a number") << QByteArray(R"({"tools":["a",1],"found":"x"})") << "tools" << "";
        QTest::newRow("tools") << QByteArray(R"({"tools":["a","b"]})") << "tools" << "a,b";
        QTest::newRow("window 10.7") << QByteArray(R"({"undoWindowS":10.7})") << "undoWindowS" << "10";
        QTest::newRow("window 30.0") << QByteArray(R"({"undoWindowS":30.0})") << "undoWindowS" << "30";
        // The fraction is dropped toward zero: -0.5 gives 0, not -1.
        QTest::newRow("window -0.5") << QByteArray(R"({"undoWindowS":-0.5})") << "undoWindowS" << "0";
        QTest::newRow("window as text") << QByteArray(R"({"undoWindowS":"30","found":"x"})") << "undoWindowS" << "";
        // 1e30 is far above the 64-bit limit of about 9.2e18, so the window becomes absent instead
        // of being clamped or wrapped.
        QTest::newRow("window beyond 64 bits")
            << QByteArray(R"({"undoWindowS":1e30,"found":"x"})") << "undoWindowS" << "";
        QTest::newRow("biometric yes") << QByteArray(R"({"requiresBiometric":"yes","found":"x"})") << "requiresBiometric"
                                       << "";
        // A design preview may lack its body, unlike the card preview in the strict rows, which
        // fails without one.
        QTest::newRow("preview title only") << QByteArray(R"({"preview":{"title":"t"}})") << "preview" << "title=t";
    }
    void designIsForgiving() {
        QFETCH(QByteArray, design);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const ApprovalDesign d = ApprovalDesign::fromJson(Json::parse(design));
        QString got;
        if (field == "willDo") got = d.willDo.value_or(QString());
        // The prefix separates three cases: no risk gives "", a risk without a line gives
        // "line=-", and a risk with an empty line gives "line=".
        if (field == "risk" && d.risk) got = QStringLiteral("line=") + d.risk->line.value_or(QStringLiteral("-"));
        if (field == "tools" && d.tools) got = d.tools->join(QLatin1Char(','));
        if (field == "undoWindowS" && d.undoWindowS) got = QString::number(*d.undoWindowS);
        if (field == "requiresBiometric" && d.requiresBiometric) got = QStringLiteral("set");
        if (field == "preview" && d.preview) got = QStringLiteral("title=") + d.preview->title.value_or(QString());
        QCOMPARE(got, expected);
        // A bad part never takes the rest of the design with it.
        if (design.contains("\"found\"")) QCOMPARE(d.found, std::optional<QString>(QStringLiteral("x")));
    }

    void emptyDesign() {
        const ApprovalDesign design = decode<ApprovalDesign>("{}");
        QCOMPARE(design, ApprovalDesign());
        QCOMPARE(design.toJson(), QJsonObject());
        // Forgiveness covers the members only; an array in place of the object still fails, at the
        // root path.
        QCOMPARE(outcome<ApprovalDesign>(json("[]")), QStringLiteral("$"));
    }

    void needsBiometric_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("dangerous");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << QByteArray() << false << false;
        QTest::newRow("dangerous") << QByteArray() << true << true;
        QTest::newRow("spend") << QByteArray(R"(,"approvalType":"spend")") << false << true;
        QTest::newRow("email_client") << QByteArray(R"(,"approvalType":"email_client")") << false << true;
        // Approval types are matched with their case, so "Spend" does not count as "spend".
        QTest::newRow("Spend is another word") << QByteArray(R"(,"approvalType":"Spend")") << false << false;
        QTest::newRow("design asks") << QByteArray(R"(,"design":{"requiresBiometric":true})") << false << true;
        // The text "yes" is dropped by the forgiving design decoding, which leaves the approval
        // with no request for biometrics.
        QTest::newRow("design says yes as text") << QByteArray(R"(,"design":{"requiresBiometric":"yes"})") << false << false;
        QTest::newRow("design says false") << QByteArray(R"(,"design":{"requiresBiometric":false})") << false << false;
    }
    void needsBiometric() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, dangerous);
        QFETCH(bool, expected);
        Approval approval = approvalWith(extra);
        // Set after decoding because the shared keys fix dangerous to false, and a second
        // dangerous key in the body would be a duplicate.
        approval.dangerous = dangerous;
        QCOMPARE(approval.needsBiometric(), expected);
    }

    void awaitsDecision_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("expected");
        // Left open on purpose: each row adds its action class and status and closes the object.
        const QByteArray base = R"({"id":"ap","agentId":"a","title":"t","detail":"d","dangerous":false,"createdAt":"c")";
        QTest::newRow("pending with deadline") << base + R"(,"actionClass":"c","status":"pending","expiresAt":"x"})" << true;
        // The deadline only has to be present; its text may be empty.
        QTest::newRow("empty deadline") << base + R"(,"actionClass":"c","status":"pending","expiresAt":""})" << true;
        QTest::newRow("Pending") << base + R"(,"actionClass":"c","status":"Pending","expiresAt":"x"})" << false;
        QTest::newRow("no deadline") << base + R"(,"actionClass":"c","status":"pending"})" << false;
        QTest::newRow("owner notice")
            << base + R"(,"actionClass":"owner_notice","status":"pending","expiresAt":"x"})" << false;
        // A pending approval with a deadline still does not await a decision when it carries a
        // question, even one with no options.
        QTest::newRow("a question")
            << base + R"(,"actionClass":"c","status":"pending","expiresAt":"x","decision":{"question":"q","options":[]}})"
            << false;
    }
    void awaitsDecision() {
        QFETCH(QByteArray, body);
        QFETCH(bool, expected);
        const Approval approval = Approval::fromJson(Json::parse(body));
        QCOMPARE(approval.awaitsDecision(), expected);
        // This searches the raw bytes, so the word "decision" may appear only in rows that really
        // carry a question.
        QCOMPARE(approval.asksQuestion(), body.contains("decision"));
    }

    void progressWord_data() {
        QTest::addColumn<QByteArray>("design");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Email is another word") << QByteArray(R"({"preview":{"kind":"Email"}})") << "Running";
        QTest::newRow("no preview, 30 s") << QByteArray(R"({"undoWindowS":30})") << "Sending";
        // The post kind is enough by itself: a window of 10 without a preview gives "Running" in
        // the last row, while 30 gives "Sending".
        QTest::newRow("post, 10 s") << QByteArray(R"({"preview":{"kind":"post"},"undoWindowS":10})") << "Sending";
        QTest::newRow("sms") << QByteArray(R"({"preview":{"kind":"sms"}})") << "Sending";
        QTest::newRow("neither") << QByteArray(R"({"undoWindowS":10})") << "Running";
    }
    void progressWord() {
        QFETCH(QByteArray, design);
        QFETCH(QString, expected);
        QCOMPARE(ApprovalDesign::fromJson(Json::parse(design)).progressWord(), expected);
    }

    void auditLines() {
        const QDateTime at(QDate(2026, 3, 2), QTime(9, 41), Qt::LocalTime);
        // Formatted by the same helper instead of spelled out, so the expected lines hold whatever
        // the locale's time format.
        const QString time = LocaleText::timeOfDay(QTime(9, 41));
        QCOMPARE(decisionAuditLine("Approved", QStringLiteral("Ana"), at, QStringLiteral("Studio")),
                 "Approved by Ana, " + time + ", from Studio");
        // An empty name and an absent one both read as "you", and without a place the "from" part
        // is left out.
        QCOMPARE(decisionAuditLine("Skipped", QString(), at, std::nullopt), "Skipped by you, " + time);
        // The place is passed here and for "Taken back" too, but only the approved line mentions
        // it.
        QCOMPARE(decisionAuditLine("Undone", std::nullopt, at, QStringLiteral("Studio")),
                 "Undone by you, " + time + ". Nothing was sent.");
        QCOMPARE(decisionAuditLine("Taken back", QStringLiteral("Bo"), at, QStringLiteral("Studio")),
                 "Taken back by Bo, " + time + ".");
        // Guards the comparisons above, which could also match if the helper returned an empty
        // text.
        QVERIFY(!time.isEmpty() && !time.contains(QLatin1String("2026")));
    }

    void challengeAndDecideBody() {
        // Every other field is given, so the missing mode is the one possible cause of the
        // failure.
        QCOMPARE(outcome<ApprovalChallenge>(json(
                     R"({"challengeId":"c","approvalId":"a","nonce":"n","payloadHash":"h","expiresAt":"e"})")),
                 QStringLiteral("$.mode"));

        DecideBody reject;
        reject.decision = QStringLiteral("reject");
        // Unset fields are left out of the body, not written as null.
        QCOMPARE(Json::serialize(reject.toJson()), QByteArray(R"({"decision":"reject"})"));

        DecideBody approve;
        approve.decision = QStringLiteral("approve");
        approve.challengeId = QStringLiteral("c1");
        approve.signedHash = QStringLiteral("ab12");
        // 61 letters plus "/y" make 63 characters; the name is cut to the first 60, which are all
        // x.
        approve.device = DecideBody::Device::named(QString(61, QLatin1Char('x')) + QStringLiteral("/y"));
        const QJsonObject body = approve.toJson();
        QCOMPARE(keys(body), sorted({"decision", "challengeId", "signedHash", "device"}));
        QCOMPARE(body.value("device").toObject().value("name").toString(), QString(60, QLatin1Char('x')));
        QCOMPARE(body.value("device").toObject().value("kind").toString(), QStringLiteral("mac"));

        QCOMPARE(DecideBody::Device::named(QString()).name, QStringLiteral("Mac"));
        // Sixty user-perceived characters, not sixty UTF-16 units.
        const QString flags = QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(61);
        // Each flag is two code points and four UTF-16 units. Sixty flags therefore take 240
        // units; a cut at 60 units would leave only 15.
        QCOMPARE(DecideBody::Device::named(flags).name, QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(60));
    }
};

QL_TEST(TestApprovalRecords)
#include "tst_ApprovalRecords.moc"
