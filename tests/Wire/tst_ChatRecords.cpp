/*
 * Feeds short JSON texts to the chat record decoders and checks what comes out: field values and
 * fallbacks, the path of the first decoding error, the keys written back, hashes, and the
 * sentences built for the chat view. Qt Test calls a slot ending in _data first, then runs the
 * slot of the same name once per row, which reads its columns by name with QFETCH. Most message
 * cases go through message(), which adds members to a fixed id and seq. Rows use "ok" for a clean
 * decode and a path such as "$.seq" for a failure. The slots share no changing state, so they may
 * run in any order.
 */
#include "Quorlith/Wire/ChatRecords.h"
#include "Quorlith/Wire/ServerText.h"
#include "tests/Wire/WireTest.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace WireTest;

namespace {

// The extra text is spliced in before the closing brace, so it must be empty or begin with a
// comma: ,"at":"t1" gives {"id":"m1","seq":7,"at":"t1"}. Repeating id or seq in it would put a
// duplicate key in the object.
AskThreadMessage message(const QByteArray& extra) {
    return AskThreadMessage::fromJson(Json::parse(R"({"id":"m1","seq":7)" + extra + "}"));
}

// A complete item with both kind and url; the broken items below leave out url. In the raw string
// the backslashes reach the JSON parser, where \/ is an escape for a plain slash.
const QByteArray media = R"({"kind":"image","url":"https:\/\/x.invalid/a.png"})";

}

class TestChatRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void minimalMessageTakesDefaults() {
        const AskThreadMessage m = message("");
        QCOMPARE(m.id, QStringLiteral("m1"));
        QCOMPARE(m.seq, 7);
        // These three fall back to words, not to empty strings, and showsInChat() later branches
        // on kind and state, so a changed default also changes which messages appear.
        QCOMPARE(m.role, QStringLiteral("system"));
        QCOMPARE(m.kind, QStringLiteral("notice"));
        QCOMPARE(m.state, QStringLiteral("done"));
        QVERIFY(m.at.isEmpty() && m.title.isEmpty() && m.body.isEmpty() && m.updatedAt.isEmpty());
        QVERIFY(m.cards.isEmpty() && m.actions.isEmpty() && m.media.isEmpty() && m.surfaces.isEmpty());
        // Optional fields stay unset when the JSON lacks them, which keeps "not sent" apart from
        // "sent but empty".
        QVERIFY(!m.ui && !m.toolsUsed && !m.stepTool && !m.ranOn && !m.clientId && !m.jobId && !m.logos);
        QVERIFY(!m.mediaJob && !m.mediaStatus && !m.reactionOnly && !m.threadId);
        // A message built in code with the same fields equals the decoded one.
        AskThreadMessage made;
        // With nothing but id and seq set, the equality holds only while the decoder's fallbacks
        // and the struct's own initial values agree. Changing a default in one of the two places
        // breaks it.
        made.id = QStringLiteral("m1");
        made.seq = 7;
        QCOMPARE(m, made);
        // The default kind is "notice", which shows only with cards.
        QVERIFY(!m.showsInChat());
    }

    // Each row holds a whole body instead of an addition to message(), because here id and seq
    // themselves go missing or have the wrong type.
    void onlyIdAndSeqCanFail_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("seq with a fraction") << QByteArray(R"({"id":"m","seq":2.5})") << "$.seq";
        QTest::newRow("seq as text") << QByteArray(R"({"id":"m","seq":"2"})") << "$.seq";
        // JSON has a single number type, so 2.0 is the whole number 2 and passes, while 2.5 above
        // has a fraction and fails.
        QTest::newRow("seq 2.0") << QByteArray(R"({"id":"m","seq":2.0})") << "ok";
        QTest::newRow("no id") << QByteArray(R"({"seq":2})") << "$.id";
        // The error is at the root, so the path is a bare "$" with no member name.
        QTest::newRow("not an object") << QByteArray(R"("m")") << "$";
        // Puts a wrong type in many optional fields at once. If one of them became strict, its
        // path would appear in place of "ok" and name the field.
        QTest::newRow("everything else wrong")
            << QByteArray(R"({"id":"m","seq":1,"at":1,"role":2,"kind":[],"title":{},"body":true,"cards":"x","state":null,
                "actions":3,"ui":{},"updatedAt":5,"stepTool":"t","toolsUsed":"t","jobId":1,"logos":"l","reaction":1,
                "reactionOnly":"yes","hasContext":1,"media":{},"data":[],"refs":"r","ranOn":3,"clientId":4,
                "surfaces":{},"threadId":5})")
            << "ok";
    }
    void onlyIdAndSeqCanFail() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome<AskThreadMessage>(Json::parse(body)), expected);
    }

    void tolerantFieldsAndFallbacks() {
        // A wrong type and a null are treated like a missing member, so role gets its default.
        QCOMPARE(message(R"(,"role":3,"state":null)").role, QStringLiteral("system"));
        // updatedAt borrows the value of at when it is missing or not text; a proper text of its
        // own wins, as "t2" does below.
        QCOMPARE(message(R"(,"at":"t1")").updatedAt, QStringLiteral("t1"));
        QCOMPARE(message(R"(,"at":"t1","updatedAt":4)").updatedAt, QStringLiteral("t1"));
        QCOMPARE(message(R"(,"at":"t1","updatedAt":"t2")").updatedAt, QStringLiteral("t2"));

        // homeJobId is the second source for jobId. It is used when jobId is null or has the wrong
        // type, and ignored once jobId is text.
        QCOMPARE(message(R"(,"jobId":null,"homeJobId":"h")").jobId, std::optional<QString>(QStringLiteral("h")));
        QCOMPARE(message(R"(,"jobId":5,"homeJobId":"h")").jobId, std::optional<QString>(QStringLiteral("h")));
        QCOMPARE(message(R"(,"jobId":"j","homeJobId":"h")").jobId, std::optional<QString>(QStringLiteral("j")));

        const QByteArray tool = R"({"toolName":"gmail.send","displayName":"Gmail","logoUrl":"u","verb":"Sent"})";
        const QByteArray badTool = R"({"toolName":"x","displayName":"X","logoUrl":"u"})";
        // toolsUsed is all or nothing: badTool lacks its verb, and that one entry leaves the field
        // unset although the first tool is good. Cards behave differently and lose just the broken
        // entry.
        QVERIFY(!message(R"(,"toolsUsed":[)" + tool + "," + badTool + "]").toolsUsed);
        QCOMPARE(message(R"(,"toolsUsed":[)" + tool + "]").toolsUsed->size(), 1);
        QVERIFY(!message(R"(,"stepTool":)" + badTool).stepTool);
        QCOMPARE(message(R"(,"stepTool":)" + tool).stepTool->verb, QStringLiteral("Sent"));
        // The number in second place discards the whole list, the same rule as for toolsUsed.
        QVERIFY(!message(R"(,"logos":["a",1])").logos);

        // A value that is not an array leaves ui unset, even an object that would be a good entry
        // inside one.
        QVERIFY(!message(R"(,"ui":{"type":"stats"})").ui);
        QVERIFY(!message(R"(,"ui":"stats")").ui);
        // An array sets ui even when nothing in it survives. Entries that are not objects or have
        // no type are dropped, so stats, 3, plan leaves two.
        QVERIFY(message(R"(,"ui":[])").ui->isEmpty());
        QVERIFY(message(R"(,"ui":[{"title":"no type"}])").ui->isEmpty());
        QCOMPARE(message(R"(,"ui":[{"type":"stats"},3,{"type":"plan"}])").ui->size(), 2);
    }

    // Four cards go in. The second has no faceId and the fourth has a number as a body value, so
    // the first and third remain and move to indexes 0 and 1.
    void cardsKeepTheirOrderWithoutTheBrokenOne() {
        const AskThreadMessage m = message(R"(,"cards":[
            {"action":"approve","label":"Approve","approvalId":"a1","faceId":true},
            {"action":"skip","label":"Skip","approvalId":"a1"},
            {"action":"open","label":"Open","approvalId":"a1","faceId":false,"call":{"method":"POST","path":"/api/world/x","body":{"k":"v"}}},
            {"action":"open","label":"Bad call","approvalId":"a1","faceId":false,"call":{"method":"POST","path":"/p","body":{"k":1}}}
        ])");
        QCOMPARE(m.cards.size(), 2);
        QCOMPARE(m.cards.at(0).action, QStringLiteral("approve"));
        QCOMPARE(m.cards.at(1).call->body.value("k"), QStringLiteral("v"));
        // Writing a card and reading it back must give an equal card, including the nested call
        // and its body.
        QCOMPARE(AskActionCard::fromJson(m.cards.at(1).toJson()), m.cards.at(1));
        // Decoded by itself, the same broken card fails with the path of the nested value. The
        // leniency therefore belongs to the message's list, not to the card.
        QCOMPARE(outcome<AskActionCard>(json(R"({"action":"open","label":"L","approvalId":"a","faceId":false,
            "call":{"method":"POST","path":"/p","body":{"k":1}}})")),
                 QStringLiteral("$.call.body.k"));

        const AskThreadMessage actions =
            message(R"(,"actions":[{"kind":"ask","label":"Ask more"},{"label":"no kind"}])");
        QCOMPARE(actions.actions.size(), 1);
        // Exactly two keys are written: optional fields that are unset are left out, not written
        // as null. Both sides are sorted, so the order does not matter.
        QCOMPARE(keys(actions.actions.at(0).toJson()), sorted({"kind", "label"}));
    }

    void mediaFromTopLevelOrData_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<int>("mediaCount");
        QTest::addColumn<QString>("mediaJob");
        // The second item has no url and is dropped, so this data object supplies one medium, the
        // job "j9" and a status.
        const QByteArray data = R"(,"data":{"media":[)" + media + R"(,{"kind":"image"}],"jobId":"j9","status":"making"})";
        QTest::newRow("only data") << data << 1 << "j9";
        // An empty array is a valid list and keeps data's media out, giving 0, yet the job id is
        // still taken from data.
        QTest::newRow("empty top-level list wins") << R"(,"media":[])" + data << 0 << "j9";
        // Text is not a list, so the top level counts as missing and data's one good item is used.
        QTest::newRow("top-level text falls back") << R"(,"media":"x")" + data << 1 << "j9";
        // The item without a url is dropped and the good one stays. There is no data object here,
        // hence no job.
        QTest::newRow("top-level item without url")
            << R"(,"media":[{"kind":"image"},)" + media + "]" << 1 << "";
        // One wrong type inside data discards the object as a whole: its medium is complete, but
        // the count is still 0.
        QTest::newRow("data with a numeric jobId is ignored")
            << QByteArray(R"(,"data":{"media":[)" + media + R"(],"jobId":9,"status":"s"})") << 0 << "";
        // The same rule the other way round: media of the wrong type also costs the valid job id
        // "j".
        QTest::newRow("data media an object") << QByteArray(R"(,"data":{"media":{},"jobId":"j"})") << 0 << "";
    }
    void mediaFromTopLevelOrData() {
        QFETCH(QByteArray, extra);
        QFETCH(int, mediaCount);
        QFETCH(QString, mediaJob);
        const AskThreadMessage m = message(extra);
        QCOMPARE(m.media.size(), mediaCount);
        // An unset job and the empty expected text compare equal here, so "" in the table means no
        // job.
        QCOMPARE(m.mediaJob.value_or(QString()), mediaJob);
        // In these rows a status comes from the same data object as the job id, so the two are set
        // or unset together. A new row with one but not the other would need its own column.
        QCOMPARE(m.mediaStatus.has_value(), !mediaJob.isEmpty());
    }

    void ranOnAndClientIdFallBackToRefs() {
        const QByteArray refs = R"(,"refs":{"ranOn":{"model":"m-refs"},"clientId":"c-refs"})";
        QCOMPARE(message(refs).ranOn->model, std::optional<QString>(QStringLiteral("m-refs")));
        QCOMPARE(message(refs).clientId, std::optional<QString>(QStringLiteral("c-refs")));
        // The fallback covers more than a missing member: text in place of an object, and an
        // object whose model is a number, both lead to the refs value.
        QCOMPARE(message(R"(,"ranOn":"text")" + refs).ranOn->model, std::optional<QString>(QStringLiteral("m-refs")));
        QCOMPARE(message(R"(,"ranOn":{"model":3})" + refs).ranOn->model,
                 std::optional<QString>(QStringLiteral("m-refs")));
        QCOMPARE(message(R"(,"ranOn":{"model":"top"},"clientId":"c")" + refs).ranOn->model,
                 std::optional<QString>(QStringLiteral("top")));
        // Each field falls back separately: a top-level clientId wins although ranOn here would
        // still come from refs.
        QCOMPARE(message(R"(,"clientId":"c")" + refs).clientId, std::optional<QString>(QStringLiteral("c")));

        // A refs object with a numeric clientId counts as missing whole.
        const AskThreadMessage ignored = message(R"(,"refs":{"ranOn":{"model":"m"},"clientId":7})");
        QVERIFY(!ignored.ranOn && !ignored.clientId);
        // A refs "ranOn" that does not decode does not spoil the refs object.
        const AskThreadMessage kept = message(R"(,"refs":{"ranOn":{"model":1},"clientId":"c"})");
        // The numeric model spoils ranOn alone, whereas the numeric clientId above discards
        // everything in refs.
        QVERIFY(!kept.ranOn);
        QCOMPARE(kept.clientId, std::optional<QString>(QStringLiteral("c")));
    }

    void surfacesKeepObjectsOnly() {
        // Text, null and the inner array are dropped, so {"root":"b"} moves from index 4 to index
        // 1. It has no components, which shows that the contents of a surface are not checked
        // here.
        const AskThreadMessage m = message(R"(,"surfaces":[{"root":"a","components":[]},"text",null,[1],{"root":"b"}])");
        QCOMPARE(m.surfaces.size(), 2);
        QCOMPARE(m.surfaces.at(1).json().toObject().value("root").toString(), QStringLiteral("b"));
    }

    // Equal messages must have equal hashes, or lookups in a hash container would miss them. Each
    // later block copies the message, changes one nested field and expects another hash.
    void equalMessagesHashAlikeAndNestedFieldsCount() {
        // Fills an optional with further optionals inside it, an optional list and two plain
        // lists, so there is something to change at each depth.
        const QByteArray rich = R"(,"ranOn":{"model":"m","route":{"title":"Studio","computer":{"name":"desk"}}},)"
                                R"("toolsUsed":[{"toolName":"t","displayName":"T","logoUrl":"u","verb":"Read"}],)"
                                R"("cards":[{"action":"approve","label":"Yes","approvalId":"a","faceId":false}],"media":[)" + media + "]";
        const AskThreadMessage one = message(rich);
        QCOMPARE(one, message(rich));
        QCOMPARE(qHash(one), qHash(message(rich)));

        AskThreadMessage otherComputer = one;
        // Hashes may collide in general, so a difference is no promise for arbitrary values. It
        // shows here that the computer's name, three levels down, enters the hash.
        otherComputer.ranOn->route->computer->name = QStringLiteral("laptop");
        QVERIFY(qHash(otherComputer) != qHash(one));
        AskThreadMessage otherTool = one;
        (*otherTool.toolsUsed)[0].connectorId = QStringLiteral("c");
        QVERIFY(qHash(otherTool) != qHash(one));
        AskThreadMessage otherCard = one;
        // Writing through [] detaches the copied list from the shared one, so the original keeps
        // its old value for the comparison.
        otherCard.cards[0].faceId = true;
        QVERIFY(qHash(otherCard) != qHash(one));
        // Surfaces by their JSON: 1 and 1.0 are one number, any other value differs.
        const QByteArray surface = R"(,"surfaces":[{"root":"a","size":1}])";
        QCOMPARE(qHash(message(surface)), qHash(message(R"(,"surfaces":[{"root":"a","size":1.0}])")));
        QVERIFY(qHash(message(surface)) != qHash(message(R"(,"surfaces":[{"root":"a","size":2}])")));
        AskThreadMessage otherMedia = one;
        otherMedia.media[0].name = QStringLiteral("a.png");
        QVERIFY(qHash(otherMedia) != qHash(one));
    }

    void threadView() {
        const AskThreadView empty = decode<AskThreadView>(R"({"stored":true,"messages":[],"cursor":0})");
        QVERIFY(empty.stored && empty.messages.isEmpty() && !empty.note);
        QCOMPARE(outcome<AskThreadView>(json(R"({"messages":[],"cursor":0})")), QStringLiteral("$.stored"));
        // The view is strict about its list: the second message lacks an id and the whole view
        // fails, with the zero-based index 1 in the path. Cards inside a message would just be
        // dropped.
        QCOMPARE(outcome<AskThreadView>(json(R"({"stored":true,"messages":[{"id":"a","seq":1},{"seq":2}],"cursor":2})")),
                 QStringLiteral("$.messages[1].id"));
        QCOMPARE(outcome<AskThreadView>(json(R"({"stored":true,"messages":[],"cursor":"2"})")), QStringLiteral("$.cursor"));
    }

    // The rows also fix which rule goes first, so keep the pairs that differ in a single member
    // together.
    void showsInChat_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("shown");
        // A valid card, because a card that failed to decode would be dropped and the message
        // would count as having none.
        const QByteArray card = R"(,"cards":[{"action":"approve","label":"A","approvalId":"a","faceId":false}])";
        // The user's role decides before the kind: this is a default notice without cards and with
        // a settled approval, and it still shows.
        QTest::newRow("user with a settled approval") << QByteArray(R"(,"role":"user","approvalStatus":"approved")") << true;
        // A receipt is hidden, as a later row shows, but the working state overrides that.
        QTest::newRow("working receipt") << QByteArray(R"(,"state":"working","kind":"receipt")") << true;
        QTest::newRow("question without cards") << QByteArray(R"(,"kind":"question")") << false;
        QTest::newRow("question with cards, pending") << R"(,"kind":"question","approvalStatus":"pending")" + card << true;
        // A question needs cards and an approval that is still open. "pending" keeps it visible,
        // while "expired" hides it despite the card.
        QTest::newRow("question with cards, settled") << R"(,"kind":"question","approvalStatus":"expired")" + card << false;
        QTest::newRow("decision with cards") << R"(,"kind":"decision")" + card << true;
        QTest::newRow("notice without cards") << QByteArray() << false;
        // Cards do not help this kind, nor a proposal below, unlike a question, decision or
        // notice.
        QTest::newRow("job with cards is never shown") << R"(,"kind":"job")" + card << false;
        QTest::newRow("receipt") << QByteArray(R"(,"kind":"receipt")") << false;
        QTest::newRow("proposal with cards") << R"(,"kind":"proposal")" + card << false;
        // The JSON escapes decode to a line break and a tab, so the body is not empty but is all
        // white space, which counts as blank.
        QTest::newRow("reaction only, blank body")
            << QByteArray(R"(,"kind":"answer","reactionOnly":true,"body":"  \n\t ")") << false;
        QTest::newRow("reaction only, words") << QByteArray(R"(,"kind":"answer","reactionOnly":true,"body":"ok")") << true;
        // A blank body hides a message only together with the reactionOnly flag.
        QTest::newRow("empty body, no reaction flag") << QByteArray(R"(,"kind":"answer","body":"")") << true;
        QTest::newRow("answer") << QByteArray(R"(,"kind":"answer")") << true;
        // Kinds are compared with case. The capital letter makes this an unknown kind, and an
        // unknown kind shows without cards.
        QTest::newRow("Question is another kind") << QByteArray(R"(,"kind":"Question")") << true;
    }
    void showsInChat() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, shown);
        QCOMPARE(message(extra).showsInChat(), shown);
    }

    void ranOnLine_data() {
        QTest::addColumn<QByteArray>("ranOn");
        QTest::addColumn<QString>("maker");  // "-" for none chosen
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");  // "-" for no line
        // A line sent in the record is used word for word, before any comparison with the chosen
        // maker or model.
        QTest::newRow("service line") << QByteArray(R"({"line":"Ran on Studio.","maker":"x"})") << "-" << "-"
                                      << "Ran on Studio.";
        // An empty line counts as none, so the comparison runs. With no maker chosen there is
        // nothing to differ from, and no line results.
        QTest::newRow("empty line passed over, no maker chosen") << QByteArray(R"({"line":"","maker":"openai"})")
                                                                 << "-" << "-" << "-";
        // A different maker is enough, with no model chosen. The readable name is derived from the
        // id, gpt-4o to "GPT 4o", and the route's title follows after a comma.
        QTest::newRow("another maker")
            << QByteArray(R"({"maker":"openai","model":"gpt-4o","route":{"title":"Studio"}})") << "anthropic" << "-"
            << "Ran on GPT 4o, Studio.";
        // With the same maker, a differing model decides. The digits 3-5 in the id become 3.5 in
        // the name.
        QTest::newRow("same maker, other model")
            << QByteArray(R"({"maker":"anthropic","model":"claude-3-5-sonnet"})") << "anthropic" << "claude-opus"
            << "Ran on Claude 3.5 Sonnet.";
        // A route by itself is no reason for a line when maker and model both match.
        QTest::newRow("same maker and model, with a route")
            << QByteArray(R"({"maker":"anthropic","model":"m","route":{"title":"Studio"}})") << "anthropic" << "m"
            << "-";
        QTest::newRow("no model chosen") << QByteArray(R"({"maker":"anthropic","model":"m"})") << "anthropic" << "-"
                                         << "-";
        // Without a maker on record the models are compared directly, m2 with m1. A given
        // modelName is used instead of a name derived from the id.
        QTest::newRow("no maker on record, other model") << QByteArray(R"({"model":"m2","modelName":"Two"})") << "a"
                                                         << "m1" << "Ran on Two.";
    }
    void ranOnLine() {
        QFETCH(QByteArray, ranOn);
        QFETCH(QString, maker);
        QFETCH(QString, model);
        QFETCH(QString, expected);
        // The text columns cannot hold an unset value, so "-" stands for it and is turned back
        // here.
        const auto chosen = [](const QString& s) { return s == "-" ? std::nullopt : std::optional<QString>(s); };
        const std::optional<QString> line = RanOn::fromJson(Json::parse(ranOn)).ranOnLine(chosen(maker), chosen(model));
        QCOMPARE(line.value_or(QStringLiteral("-")), expected);
    }

    void modelAndRoute() {
        // The maker's name stands in when there is no model, and a route without a title adds
        // neither text nor comma.
        QCOMPARE(decode<RanOn>(R"({"makerName":"Anthropic","route":{"id":"r"}})").modelAndRoute(),
                 QStringLiteral("Anthropic"));
        QCOMPARE(decode<RanOn>("{}").modelAndRoute(), QString());
        // Empty texts count as present, so two empty parts are still joined by the separator.
        QCOMPARE(decode<RanOn>(R"({"modelName":"","route":{"title":""}})").modelAndRoute(), QStringLiteral(", "));
        // The part before the slash is dropped from the id, and a model wins over the maker's
        // name.
        QCOMPARE(decode<RanOn>(R"({"model":"openai/o3","makerName":"OpenAI"})").modelAndRoute(), QStringLiteral("O3"));
        // Decoded alone the record is strict to its deepest level. Inside a message the same
        // failure just leaves ranOn to its fallback.
        QCOMPARE(outcome<RanOn>(json(R"({"route":{"computer":{"name":3}}})")), QStringLiteral("$.route.computer.name"));
    }

    void fallbackNotice_data() {
        QTest::addColumn<QString>("used");  // "-" for none
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("reason");  // "-" for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("no reason") << "cli:codex-cli" << "cli:claude-code" << "-" << "Codex answered instead of Claude Code.";
        QTest::newRow("no used pick") << "-" << "cli:claude-code" << "-" << "Another AI answered instead of Claude Code.";
        // The prefix and the "@" part shape the name: a key adds "(OpenAI key)", and the text
        // after "@" becomes "on Studio".
        QTest::newRow("key and computer")
            << "key:openai" << "sub:claude-code@Studio" << "-"
            << "ChatGPT (OpenAI key) answered instead of Claude Code on Studio.";
        QTest::newRow("bare ids come back as written") << "codex-cli" << "claude-code" << "-"
                                                       << "codex-cli answered instead of claude-code.";
        // A reason replaces the built sentence when it has at least 25 characters after trimming
        // and ends with a stop mark. The spaces at both ends are removed from the result.
        QTest::newRow("25 characters ending with a stop stand alone")
            << "cli:codex-cli" << "cli:claude-code" << "  Claude was busy, sorry!!!  " << "Claude was busy, sorry!!!";
        // One character short, so the reason is appended after a colon. It is appended untrimmed,
        // which is why two spaces follow the colon and one ends the text.
        QTest::newRow("24 characters do not")
            << "cli:codex-cli" << "cli:claude-code" << " Claude was busy, sorry!! "
            << "Codex answered instead of Claude Code:  Claude was busy, sorry!! ";
        // Its 30 characters are enough, but the missing stop mark sends it to the appended form.
        QTest::newRow("no stop at the end")
            << "cli:codex-cli" << "cli:claude-code" << "the subscription ran out today"
            << "Codex answered instead of Claude Code: the subscription ran out today";
        // 24 faces and the stop make 25 characters, while QString stores each face as two units
        // and reports a size of 49.
        QTest::newRow("counted as characters")
            << "-" << "cli:claude-code" << QString(QStringLiteral("\U0001F600")).repeated(24) + "."
            << QString(QStringLiteral("\U0001F600")).repeated(24) + ".";
    }
    void fallbackNotice() {
        QFETCH(QString, used);
        QFETCH(QString, chosen);
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        const auto given = [](const QString& s) { return s == "-" ? std::nullopt : std::optional<QString>(s); };
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it.
        QCOMPARE(::fallbackNotice(given(used), chosen, given(reason)), expected);
    }

    void turnBody() {
        AskTurnBody body;
        body.message = QStringLiteral("Hello");
        body.clientId = QStringLiteral("C1");
        // Unset optionals are left out entirely. QJsonObject keeps its keys sorted, so clientId
        // comes before message whatever the order of insertion.
        QCOMPARE(Json::serialize(body.toJson()), QByteArray(R"({"clientId":"C1","message":"Hello"})"));

        // 2001 emoji are cut to the first 2000, counted as characters a person sees.
        const QString face = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // Each face is three emoji joined by U+200D, eight UTF-16 units that count as one
        // character. The uncut text has 16008 units and the cut one 16000.
        body.message = face.repeated(2001);
        QCOMPARE(graphemeCount(body.toJson().value("message").toString()), 2000);
        // Comparing the full text shows that the cut falls between faces and never inside a joined
        // one.
        QCOMPARE(body.toJson().value("message").toString(), face.repeated(2000));

        body.message = QStringLiteral("see https://x.invalid/a/b");
        // A full path goes in, but the name written below is its last part, so the folders are not
        // sent.
        body.attachments = QList<AskTurnBody::File>{AskTurnBody::File::fromBytes("/home/u/notes/plan.pdf", "%PDF")};
        body.sentAt = IsoTimestamp(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 500), Qt::UTC));
        body.agentId = QStringLiteral("ops");
        const QJsonObject written = body.toJson();
        QCOMPARE(keys(written), sorted({"message", "clientId", "attachments", "agentId", "sentAt"}));
        QCOMPARE(written.value("sentAt").toString(), QStringLiteral("2026-01-02T03:04:05.500Z"));
        const QJsonObject file = written.value("attachments").toArray().at(0).toObject();
        QCOMPARE(keys(file), sorted({"name", "type", "data"}));
        QCOMPARE(file.value("name").toString(), QStringLiteral("plan.pdf"));
        QCOMPARE(file.value("type").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(file.value("data").toString(), QStringLiteral("JVBERg=="));
        QVERIFY(Json::serialize(written).contains("https://x.invalid/a/b"));  // "/" is not escaped

        // An unknown extension and bytes without a recognisable form lead to the general binary
        // type.
        QCOMPARE(AskTurnBody::File::fromBytes("blob.qlunknown", QByteArray(100, 'x')).type,
                 QStringLiteral("application/octet-stream"));
        // 100 bytes become 136 base64 characters, longer than the 76 of a MIME line, so an encoder
        // that wraps its lines would be caught here.
        QVERIFY(!AskTurnBody::File::fromBytes("x", QByteArray(100, 'x')).data.contains(QLatin1Char('\n')));

        // Sets the eight optionals still empty. With the five fields filled above, every declared
        // key must now be written.
        for (std::optional<QString>* field : {&body.engine, &body.model, &body.machine, &body.permissionMode, &body.effort,
                                               &body.pick, &body.maker, &body.threadId})
            *field = QStringLiteral("x");
        QCOMPARE(keys(body.toJson()), sorted(AskTurnBody::codingKeys()));
        // The fixed 13 makes an added or removed key show up here, and a new optional field must
        // also join the loop above.
        QCOMPARE(AskTurnBody::codingKeys().size(), 13);
    }

    void turnStarted_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only stored") << QByteArray(R"({"stored":true})") << "ok";
        // A refusal to store is a normal answer with a note, not a decoding error.
        QTest::newRow("not stored, with a note") << QByteArray(R"({"stored":false,"note":"Busy"})") << "ok";
        QTest::newRow("no stored") << QByteArray(R"({"note":"x"})") << "$.stored";
        QTest::newRow("cursor as text") << QByteArray(R"({"stored":true,"cursor":"3"})") << "$.cursor";
        // The nested message keeps its own strict rule for seq, and its path is prefixed with the
        // member that holds it.
        QTest::newRow("user message without seq") << QByteArray(R"({"stored":true,"userMessage":{"id":"u"}})")
                                                  << "$.userMessage.seq";
        // Null counts as a missing message, whereas an object that is present must decode fully.
        QTest::newRow("user message null") << QByteArray(R"({"stored":true,"userMessage":null})") << "ok";
        QTest::newRow("engine used a number") << QByteArray(R"({"stored":true,"engineUsed":1})") << "$.engineUsed";
    }
    void turnStarted() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome<AskTurnStarted>(Json::parse(body)), expected);
        // This check is shared by all rows that decode, so a new "ok" row that fills one of these
        // four fields would fail here.
        if (expected == "ok") {
            const AskTurnStarted answer = AskTurnStarted::fromJson(Json::parse(body));
            QVERIFY(!answer.userMessage && !answer.cursor && !answer.engineUsed && !answer.duplicate);
        }
    }

    void encodableParts() {
        const ToolStep tool = decode<ToolStep>(R"({"toolName":"t","displayName":"T","logoUrl":"u","verb":"v"})");
        // The unset connectorId is left out of the output, and reading that output back still
        // gives an equal step.
        QCOMPARE(keys(tool.toJson()), sorted({"toolName", "displayName", "logoUrl", "verb"}));
        QCOMPARE(ToolStep::fromJson(tool.toJson()), tool);
        const ChatMedia item = decode<ChatMedia>(R"({"kind":"video","url":"u","contentType":"video/mp4"})");
        QCOMPARE(keys(item.toJson()), sorted({"kind", "url", "contentType"}));
        QCOMPARE(ChatMedia::fromJson(item.toJson()), item);

        // Filled records write exactly their declared keys.
        const ToolStep fullTool = decode<ToolStep>(R"({"connectorId":"c","toolName":"t","displayName":"T","logoUrl":"u","verb":"v"})");
        QCOMPARE(keys(fullTool.toJson()), sorted(ToolStep::codingKeys()));
        const ChatMedia fullItem = decode<ChatMedia>(R"({"kind":"video","url":"u","contentType":"video/mp4","name":"n"})");
        QCOMPARE(keys(fullItem.toJson()), sorted(ChatMedia::codingKeys()));
        // Optional members are filled too, because an unset one would be missing from the output
        // and the comparison with codingKeys() would fail.
        const AskActionCard card = decode<AskActionCard>(R"({"action":"approve","label":"Yes","approvalId":"a",
            "optionId":"o","faceId":false,"call":{"method":"POST","path":"/p","body":{"k":"v"}}})");
        QCOMPARE(keys(card.toJson()), sorted(AskActionCard::codingKeys()));
        QCOMPARE(keys(card.call->toJson()), sorted(AskActionCard::Call::codingKeys()));
        QCOMPARE(AskActionCard::fromJson(card.toJson()), card);
        const AskReplyAction action = decode<AskReplyAction>(R"({"kind":"agent","id":"i","label":"L","path":"/p","summary":"s"})");
        QCOMPARE(keys(action.toJson()), sorted(AskReplyAction::codingKeys()));
    }
};

// The moc include must follow, since the Q_OBJECT class is defined in this source file and not in
// a header.
QL_TEST(TestChatRecords)
#include "tst_ChatRecords.moc"
