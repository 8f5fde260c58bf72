/*
 * Checks the records behind the home answer, along with live jobs, task lists, routines and
 * connectors. WorldHome reads its sections apart from each other, so a bad one is dropped while
 * the rest stay, and failed lists most of the dropped ones. Inside a section the reading is mostly
 * strict, and one bad entry can fail the whole of it. Other tests give single records to outcome,
 * to see the path of the failing value, or write them and read them back to compare fields and
 * hashes. Many bodies are put together from the shared good fragments below.
 */
#include "Quorlith/Wire/ConnectorRecords.h"
#include "Quorlith/Wire/HomeRecords.h"
#include "Quorlith/Wire/JobRecords.h"
#include "tests/Wire/WireTest.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace WireTest;

namespace {

const QByteArray goodState = R"({"enabled":true,"agents":[]})";
const QByteArray goodBrief = R"({"date":"2026-03-02"})";
const QByteArray goodAsk = R"({"stored":true,"messages":[],"cursor":0})";
// Has no braces of its own, so a test can add further keys before closing the object. The three
// fragments above are complete objects.
const QByteArray goodJob = R"("id":"j","kind":"code","title":"Fix it","state":"running","steps":[],"cursor":0)";

}

class TestHomeRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordedHomeAnswer() {
        const WorldHome home = WorldHome::fromJson(fixture(QStringLiteral("home.json")));
        QVERIFY(home.failed.isEmpty());
        // The agents, approvals and messages read here are plain values, not slots, because an
        // entry that can't be read would have failed its section.
        QCOMPARE(home.state->agents.size(), 2);
        QCOMPARE(home.state->agents.at(0).roleKey(), QStringLiteral("ops"));
        QCOMPARE(home.approvals->at(0).design->progressWord(), QStringLiteral("Sending"));
        QCOMPARE(home.brief->stripe->mrrCents, std::optional<double>(9900.5));
        QCOMPARE(home.brief->insights->at(0).action->prompt, QStringLiteral("Draft a quote for Harbor Foods"));
        QCOMPARE(home.ask->messages.at(1).ranOn->ranOnLine(QStringLiteral("openai"), std::nullopt),
                 std::optional<QString>(QStringLiteral("Ran on Claude 3.5 Sonnet, Studio.")));
        QCOMPARE(home.events->at(0).durationMs, std::optional<double>(812.5));
        QCOMPARE(home.results->json().toObject().value("version").toInt(), 2);
    }

    // A section that is missing is no failure, as the first row shows. One that is given but can't
    // be read is left out, and its key goes into failed.
    void sectionsFailOnTheirOwn_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QString>("present");  // the sections that decoded, in key order
        QTest::newRow("empty") << QByteArray("{}") << QStringList() << "";
        // A null counts as given, so it fails the section where a missing key would not.
        QTest::newRow("brief null") << QByteArray(R"({"brief":null})") << QStringList{"brief"} << "";
        QTest::newRow("state null") << QByteArray(R"({"state":null})") << QStringList{"state"} << "";
        QTest::newRow("brief without date, good state")
            << QByteArray(R"({"state":)" + goodState + R"(,"brief":{"headline":"x"}})") << QStringList{"brief"} << "state";
        // The one approval lacks what it needs, and that costs the whole section, not just the
        // entry. The brief beside it is untouched.
        QTest::newRow("one bad approval among good ones")
            << QByteArray(R"({"approvals":[{"id":"x"}],"brief":)" + goodBrief + "}") << QStringList{"approvals"} << "brief";
        // ask is the exception: it is dropped like the others, but its key doesn't go into failed.
        QTest::newRow("bad ask is not named")
            << QByteArray(R"({"ask":{"stored":"yes"},"brief":)" + goodBrief + "}") << QStringList() << "brief";
        // results is held as raw JSON, so null and a plain text are both kept as they are.
        QTest::newRow("results null is kept") << QByteArray(R"({"results":null})") << QStringList() << "results";
        QTest::newRow("results a text") << QByteArray(R"({"results":"done"})") << QStringList() << "results";
        // The body has events first and approvals last, yet failed follows the order of the keys,
        // so the lists can be compared as they stand.
        QTest::newRow("failures listed in key order")
            << QByteArray(R"({"events":[1],"state":{"enabled":true},"ask":)" + goodAsk + R"(,"approvals":"none"})")
            << QStringList{"state", "approvals", "events"} << "ask";
        QTest::newRow("one bot without status")
            << QByteArray(R"({"state":{"enabled":true,"agents":[{"id":"a","name":"A"}]}})") << QStringList{"state"} << "";
        // inProgress is a whole number; 2.5 is refused, not rounded.
        QTest::newRow("brief with a fractional count")
            << QByteArray(R"({"brief":{"date":"d","inProgress":2.5}})") << QStringList{"brief"} << "";
        // The missing prompt lies three levels down, in the action of an insight, and still takes
        // the whole brief with it.
        QTest::newRow("insight action without prompt")
            << QByteArray(R"({"brief":{"date":"d","insights":[{"id":"i","mood":"win","title":"t","why":"w","action":{"label":"l"}}]}})")
            << QStringList{"brief"} << "";
    }
    void sectionsFailOnTheirOwn() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, failed);
        QFETCH(QString, present);
        const WorldHome home = WorldHome::fromJson(Json::parse(body));
        QCOMPARE(home.failed, failed);
        QStringList decoded;
        // Collected in the same fixed order as the keys, whatever the order in the body, since the
        // result is compared as one text.
        if (home.state) decoded << "state";
        if (home.approvals) decoded << "approvals";
        if (home.brief) decoded << "brief";
        if (home.ask) decoded << "ask";
        if (home.events) decoded << "events";
        if (home.results) decoded << "results";
        QCOMPARE(decoded.join(QLatin1Char(',')), present);
    }

    void homeAnswerMustBeAnObject() {
        QCOMPARE(outcome<WorldHome>(json("[]")), QStringLiteral("$"));
        // results holds a value here and that value is null, which isn't the same as results being
        // unset.
        QVERIFY(WorldHome::fromJson(json(R"({"results":null})")).results->isNull());
        QCOMPARE(WorldHome::keyFromString("ask"), std::optional<WorldHome::Key>(WorldHome::Key::ask));
        // failed is worked out while reading and isn't a key of the answer.
        QVERIFY(!WorldHome::keyFromString("failed"));
    }

    void briefParts() {
        const StripeMoneyLine money =
            decode<StripeMoneyLine>(R"({"state":"read","label":"Collected","chargesCents":1234})");
        QCOMPARE(money.chargesCents, std::optional<double>(1234.0));
        // The amount is held as a double but written as 1234 with no fraction, and QJsonObject
        // puts the keys in sorted order.
        QCOMPARE(Json::serialize(money.toJson()), QByteArray(R"({"chargesCents":1234,"label":"Collected","state":"read"})"));
        StripeMoneyLine bare;
        bare.state = QStringLiteral("unread");
        bare.label = QStringLiteral("Collected");
        QCOMPARE(keys(bare.toJson()), sorted({"state", "label"}));

        const Brief brief = Brief::fromJson(fixture(QStringLiteral("home.json")).toObject().value("brief"));
        const QJsonObject written = brief.toJson();
        // Read with toInteger, so the count must have been written as a number and not as text.
        QCOMPARE(written.value("runningNow").toInteger(), 1);
        QCOMPARE(Brief::fromJson(written).insights, brief.insights);
        QCOMPARE(Brief::fromJson(written).stripe, brief.stripe);
        const BriefInsight insight = decode<BriefInsight>(R"({"id":"i","mood":"meh","title":"t","why":"w"})");
        QVERIFY(!insight.action && !insight.agentId);
        QCOMPARE(keys(insight.toJson()), sorted({"id", "mood", "title", "why"}));
        QCOMPARE(qHash(BriefInsight::fromJson(insight.toJson())), qHash(insight));
        BriefInsight withAction = insight;
        withAction.action = BriefInsight::Action{QStringLiteral("Ask"), QStringLiteral("Why?")};
        QVERIFY(qHash(withAction) != qHash(insight));
        BriefInsight otherPrompt = withAction;
        otherPrompt.action->prompt = QStringLiteral("How?");
        // Both insights have an action, so this needs the prompt inside it to take part in the
        // hash, not just its presence.
        QVERIFY(qHash(otherPrompt) != qHash(withAction));
    }

    void liveJob_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The braces are added here because goodJob comes without them.
        QTest::newRow("bare job") << "{" + goodJob + "}" << "ok";
        QTest::newRow("no cursor")
            << QByteArray(R"({"id":"j","kind":"k","title":"t","state":"queued","steps":[]})") << "$.cursor";
        // steps must be a list, and null isn't taken for an empty one. An optional list such as
        // proof does accept null, as liveJobParts shows.
        QTest::newRow("steps null")
            << QByteArray(R"({"id":"j","kind":"k","title":"t","state":"queued","steps":null,"cursor":0})") << "$.steps";
        QTest::newRow("step 1500 ms") << QByteArray(R"({"id":"j","kind":"k","title":"t","state":"s","cursor":3,
            "steps":[{"n":1,"at":"t","text":"Read the file","durationMs":1500}]})") << "ok";
        // Durations of a step are whole milliseconds: 1500 passes in the row above and 1500.5
        // fails. The first step is good, so the path points at index 1.
        QTest::newRow("step 1500.5 ms") << QByteArray(R"({"id":"j","kind":"k","title":"t","state":"s","cursor":3,
            "steps":[{"n":1,"at":"t","text":"x"},{"n":2,"at":"t","text":"x","durationMs":1500.5}]})")
                                       << "$.steps[1].durationMs";
        QTest::newRow("step n 3.5") << QByteArray(R"({"id":"j","kind":"k","title":"t","state":"s","cursor":3,
            "steps":[{"n":3.5,"at":"t","text":"x"}]})") << "$.steps[0].n";
        QTest::newRow("proof without label") << "{" + goodJob + R"(,"proof":[{"kind":"link"}]})" << "$.proof[0].label";
        QTest::newRow("sub-task with text steps") << "{" + goodJob + R"(,"tasks":[{"n":1,"title":"t","steps":"3"}]})"
                                                  << "$.tasks[0].steps";
    }
    void liveJob() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome<HomeJobLive>(Json::parse(body)), expected);
    }

    // goodJob already has an empty steps, and the body gives the key a second time. The test
    // relies on the later one winning; otherwise steps.at(0) would have nothing to return.
    void liveJobParts() {
        const HomeJobLive job = HomeJobLive::fromJson(json("{" + goodJob + R"(,"proof":[],"session":{"folder":"/w"},
            "steps":[{"n":4,"at":"t","text":"Edited","diff":{},"files":["a.c"],"parent":2}]})"));
        // An empty proof list is kept as an empty list, while the null further down leaves proof
        // unset.
        QVERIFY(job.proof && job.proof->isEmpty());
        QCOMPARE(job.session->folder, std::optional<QString>(QStringLiteral("/w")));
        const HomeJobLive::Step& step = job.steps.at(0);
        // An empty object gives a diff that is present with nothing in it, which differs from
        // having no diff.
        QCOMPARE(step.diff, std::optional<HomeJobLive::Step::Diff>(HomeJobLive::Step::Diff()));
        QCOMPARE(step.parent, std::optional<qint64>(2));
        QVERIFY(!step.kind && !step.durationMs);
        QVERIFY(!HomeJobLive::fromJson(json("{" + goodJob + R"(,"proof":null})")).proof);

        // Equal parts hash alike; a nested field or a field's presence alone changes the hash.
        HomeJobLive::Step sameStep = HomeJobLive::fromJson(json("{" + goodJob + R"(,"steps":[{"n":4,"at":"t",
            "text":"Edited","diff":{},"files":["a.c"],"parent":2}]})")).steps.at(0);
        QCOMPARE(qHash(sameStep), qHash(step));
        // Setting added to 0 where it was unset must change the hash, even though nothing was
        // added in either case.
        sameStep.diff->added = 0;
        QVERIFY(qHash(sameStep) != qHash(step));
        HomeJobLive::Session noFolder = *job.session;
        noFolder.folder.reset();
        QVERIFY(qHash(noFolder) != qHash(*job.session));
        // Presence is hashed apart from the value: no parent and a parent of -1 differ.
        HomeJobLive::Step noParent = step;
        noParent.parent.reset();
        HomeJobLive::Step parentMinusOne = step;
        parentMinusOne.parent = -1;
        QVERIFY(qHash(noParent) != qHash(parentMinusOne));
        // Braces fill the members in the order they are declared, so moving a member of
        // StripeMoneyLine changes what this line sets.
        const StripeMoneyLine money{QStringLiteral("read"), std::nullopt, QStringLiteral("Stripe"), 1234.0, std::nullopt, std::nullopt};
        StripeMoneyLine stale = money;
        stale.stale = false;
        QVERIFY(qHash(stale) != qHash(money));
        QCOMPARE(qHash(StripeMoneyLine::fromJson(money.toJson())), qHash(money));
    }

    void opsTasks() {
        QCOMPARE(outcome<OpsTasksView>(json(R"({"working":[],"needsYou":[],"needsYouCount":1})")), QStringLiteral("$.done"));
        const OpsTasksView view = decode<OpsTasksView>(R"({"working":[{"id":"i","group":"g","source":"request",
            "title":"t","kindWords":"Email","state":"running","faceId":true}],"needsYou":[],"done":[],"needsYouCount":4})");
        // The count is taken from the answer and not worked out from the list, which is empty here
        // while the count is 4.
        QCOMPARE(view.needsYouCount, 4);
        QCOMPARE(view.working.at(0).faceId, std::optional<bool>(true));
        const QJsonObject written = view.toJson();
        QCOMPARE(keys(written), sorted({"working", "needsYou", "done", "needsYouCount"}));
        QCOMPARE(OpsTasksView::fromJson(written).working, view.working);
        QCOMPARE(qHash(OpsTasksView::fromJson(written).working.at(0)), qHash(view.working.at(0)));
        OpsTaskItem noFace = view.working.at(0);
        noFace.faceId.reset();
        QVERIFY(qHash(noFace) != qHash(view.working.at(0)));
        // faceId is optional, but a text in its place fails the whole view instead of being
        // ignored.
        QCOMPARE(outcome<OpsTasksView>(json(R"({"working":[{"id":"i","group":"g","source":"s","title":"t",
            "kindWords":"k","state":"s","faceId":"yes"}],"needsYou":[],"done":[],"needsYouCount":0})")),
                 QStringLiteral("$.working[0].faceId"));
    }

    void routinesKeepEmptySlots() {
        const SchedulesView view =
            decode<SchedulesView>(R"({"state":"ok","jobs":[{"id":"r1","name":"Morning mail","tone":"bad"},{"name":"x"}]})");
        // The second job has no id and can't be read. Its slot stays without a value, so the first
        // job keeps its index and the size is still 2.
        QCOMPARE(view.jobs->size(), 2);
        QCOMPARE(view.jobs->at(0).value->tone, std::optional<QString>(QStringLiteral("bad")));
        QVERIFY(!view.jobs->at(1).value);
        // Copies the job out of its slot. The * needs a value to be there, which holds for the
        // first slot only.
        ScheduleJob off = *view.jobs->at(0).value;
        off.enabled = false;
        QVERIFY(qHash(off) != qHash(*view.jobs->at(0).value));
        // jobs may be missing, but when it is given it has to be a list, and state is needed in
        // any case.
        QVERIFY(!decode<SchedulesView>(R"({"state":"ok"})").jobs);
        QCOMPARE(outcome<SchedulesView>(json(R"({"state":"ok","jobs":{}})")), QStringLiteral("$.jobs"));
        QCOMPARE(outcome<SchedulesView>(json(R"({"jobs":[]})")), QStringLiteral("$.state"));
    }

    void connectors() {
        // Has neither braces nor fields, which the record requires, so each use below decides what
        // fields holds.
        const QByteArray head = R"("id":"gmail","name":"Gmail","category":"mail","kind":"oauth","summary":"Mail","state":"connected")";
        const auto list = LenientList<ConnectorStatus>::fromJson(json("[{" + head + R"(,"fields":[]},{"id":"x"},{)" + head +
                                                                     R"(,"fields":[{"key":"k","label":"Key"}]},{)" + head +
                                                                     R"(,"fields":[],"rank":2}])"));
        // The first and last entries remain. The second has little but an id, and the third has a
        // field with only a key and a label, which isn't enough for a connector though it is for
        // an engine provider.
        QCOMPARE(list.items.size(), 2);
        QCOMPARE(list.items.at(1).rank, std::optional<qint64>(2));
        QCOMPARE(outcome<ConnectorStatus>(json("{" + head + "}")), QStringLiteral("$.fields"));
        // rank may be missing, but a fraction or a number written as text fails the connector.
        QCOMPARE(outcome<ConnectorStatus>(json("{" + head + R"(,"fields":[],"rank":2.5})")), QStringLiteral("$.rank"));
        QCOMPARE(outcome<ConnectorStatus>(json("{" + head + R"(,"fields":[],"rank":"2"})")), QStringLiteral("$.rank"));

        const ConnectorStatus full = decode<ConnectorStatus>("{" + head + R"(,"public":true,"fields":[{"key":"token",
            "label":"Token","secret":true,"help":"From settings"}]})");
        // public is a C++ keyword, so the member carries an underscore while the JSON key stays
        // public, as the written object shows.
        QCOMPARE(full.public_, std::optional<bool>(true));
        const QJsonObject written = full.toJson();
        QVERIFY(written.contains("public") && written.contains("fields"));
        QCOMPARE(keys(written.value("fields").toArray().at(0).toObject()), sorted({"key", "label", "secret", "help"}));
        QCOMPARE(ConnectorStatus::fromJson(written), full);
        QCOMPARE(qHash(ConnectorStatus::fromJson(written)), qHash(full));
        ConnectorStatus notSecret = full;
        notSecret.fields[0].secret = false;
        QVERIFY(qHash(notSecret) != qHash(full));

        // values is written even when empty, unlike the unset optionals elsewhere, so the body has
        // the same shape either way.
        QCOMPARE(Json::serialize(ConnectBody().toJson()), QByteArray(R"({"values":{}})"));
        ConnectBody body;
        body.values.insert(QStringLiteral("token"), QStringLiteral("abc/def"));
        // The slash is written plainly, without a backslash before it.
        QCOMPARE(Json::serialize(body.toJson()), QByteArray(R"({"values":{"token":"abc/def"}})"));

        // JSON also allows a slash to be written as \/, and the raw string passes both characters
        // on to the parser, which has to accept them.
        const OAuthTicket ticket = decode<OAuthTicket>(R"({"url":"https:\/\/x.invalid/auth"})");
        QVERIFY(!ticket.expiresAt && !ticket.returnTo);
        QCOMPARE(keys(ticket.toJson()), sorted({"url"}));
        QCOMPARE(outcome<OAuthTicket>(json(R"({"expiresAt":"t"})")), QStringLiteral("$.url"));
    }
};

QL_TEST(TestHomeRecords)
#include "tst_HomeRecords.moc"
