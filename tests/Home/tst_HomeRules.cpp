/*
 * Feeds small JSON fixtures and hand-built records to the HomeRules functions and compares the
 * exact text, figure or row that comes back. The helpers in the unnamed namespace turn JSON into
 * typed records, so most tests pass through the fromJson decoders before they reach a rule. A slot
 * ending in _data fills the table for the slot of the same name, and QtTest runs that body once
 * per row. Ages are counted back from the current clock, so the time rules are tested with
 * relative dates. The pose test also needs a HomeWorld, because teamMembers reads the bots from
 * its model.
 */
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Work/HomeRules.h"
#include "tests/Home/HomeFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <cmath>
#include <limits>

namespace {

using HomeRules::TeamMember;

std::optional<WorldHome> homeOf(const QJsonObject& json) { return WorldHome::fromJson(json); }

// The amounts are doubles, not integers, so that a test can pass fractions, infinity or values
// beyond qint64.
QJsonObject stripe(const QString& state, std::optional<double> charges, std::optional<double> mrr, bool stale = false) {
    QJsonObject json{{"state", state}, {"label", "Shop sales, last 7 days"}, {"stale", stale}};
    // The test is for presence, not value: a charge of 0 is still written, while nullopt leaves
    // the key out instead of writing a null.
    if (charges) json.insert("chargesCents", *charges);
    if (mrr) json.insert("mrrCents", *mrr);
    return json;
}

Brief briefWith(const QJsonObject& stripeJson) { return Brief::fromJson(QJsonObject{{"date", "2026-03-01"}, {"stripe", stripeJson}}); }

Agent bot(const QString& id, const QString& status, std::optional<qint64> lastRunSecondsAgo = std::nullopt) {
    QJsonObject json{{"id", id}, {"name", id.toUpper()}, {"status", status}};
    // The date is fixed when the bot is built, so its age keeps growing while the test runs; ages
    // close to a limit need room for that.
    if (lastRunSecondsAgo) json.insert("lastRunAt", HomeJson::isoAgo(*lastRunSecondsAgo));
    return Agent::fromJson(json);
}

}  // namespace

// Home's rules by table: the sentences, the figures and their guards, the team's poses, the setup card's
// rows and its 72 hours, the page reader's four places, the library's filter, and the strict records.
class TestHomeRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The hours sit on the limits: 11 is still morning, 12 starts the afternoon and 17 the
    // evening. Just the first word of the name is used, after trimming, and an empty name drops
    // the comma as well.
    void greeting_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("11:59, two words") << 11 << "Ada Lovelace" << "Good morning, Ada";
        QTest::newRow("12:00, no name") << 12 << "" << "Good afternoon";
        QTest::newRow("16, spaces around") << 16 << "  Bo  " << "Good afternoon, Bo";
        QTest::newRow("17:00") << 17 << "Cy" << "Good evening, Cy";
    }
    void greeting() {
        QFETCH(int, hour);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(HomeRules::greeting(hour, name), expected);
    }

    void headlineAndDone() {
        const QJsonObject base = HomeJson::home({});
        // With no home at all the headline is a single space, not an empty string; a home decoded
        // from an empty object gives the failure sentence instead.
        QCOMPARE(HomeRules::headline(std::nullopt, std::nullopt), QStringLiteral(" "));
        QCOMPARE(HomeRules::headline(homeOf(QJsonObject{}), std::nullopt), QStringLiteral("I could not read what needs you."));
        QCOMPARE(HomeRules::headline(homeOf(base), 0), QStringLiteral("Nothing needs you."));
        QCOMPARE(HomeRules::headline(homeOf(base), 1), QStringLiteral("1 thing needs you."));
        // The number comes from the second argument: this home was built without approvals and the
        // sentence still says 4. Noun and verb both change with the count, "1 thing needs" against
        // "4 things need".
        QCOMPARE(HomeRules::headline(homeOf(base), 4), QStringLiteral("4 things need you."));
        QJsonObject stopped = base;
        // A team with enabled set to false wins over the count, so the 3 passed below does not
        // show.
        stopped.insert("state", QJsonObject{{"enabled", false}, {"agents", QJsonArray{}}});
        QCOMPARE(HomeRules::headline(homeOf(stopped), 3), QStringLiteral("Your team is stopped."));
        QCOMPARE(HomeRules::doneHeader(11), QStringLiteral("Done overnight"));
        QCOMPARE(HomeRules::doneHeader(12), QStringLiteral("Done today"));
        // Approvals win over the brief's count; an approved one is not pending; newest first.
        QJsonObject mixed = base;
        // The rows are given oldest first, so finding "New" in front proves the sort. "Done" is
        // the newest of the three but is approved, so it neither counts nor leads.
        mixed.insert("approvals", QJsonArray{HomeJson::approval("a", "Old", "2026-03-01T08:00:00Z"),
                                             HomeJson::approval("b", "New", "2026-03-01T09:00:00Z"),
                                             HomeJson::approval("c", "Done", "2026-03-01T10:00:00Z", "approved")});
        // The 9 differs from the two pending approvals on purpose: the result tells which source
        // was used.
        mixed.insert("brief", QJsonObject{{"date", "x"}, {"needsYouCount", 9}});
        QCOMPARE(HomeRules::pendingCount(homeOf(mixed)), std::optional<int>(2));
        QCOMPARE(HomeRules::pendingApprovals(homeOf(mixed)).first().title, QStringLiteral("New"));
        // Once the approvals key is gone the count falls back to the brief, so the same home now
        // answers 9.
        mixed.remove("approvals");
        QCOMPARE(HomeRules::pendingCount(homeOf(mixed)), std::optional<int>(9));
    }

    // The bots column picks the voice, "We ... are" or "I ... am". The hour matters when nothing
    // has finished, failed or is working: before 12 the line invites a start, from 12 on it says
    // that nothing is running.
    void statusLine_data() {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("working");
        QTest::addColumn<bool>("bots");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("expected");
        // A finished count of 0 is spelled out here because work is running; in the two "nothing"
        // rows that sentence is left out.
        QTest::newRow("working, none done") << 0 << 0 << 2 << true << 9 << "We finished 0 things today and are working on 2 right now.";
        QTest::newRow("one done, I") << 1 << 0 << 0 << false << 9 << "I finished 1 thing today. Nothing is running right now.";
        QTest::newRow("nothing, morning") << 0 << 0 << 0 << true << 11 << "Nothing has run yet today. Tell me what to start.";
        QTest::newRow("nothing, noon") << 0 << 0 << 0 << true << 12 << "Nothing is running right now.";
        // A failed event also counts as finished, so 0 done and 1 failed reads "We finished 1
        // thing today" and then adds the failure sentence.
        QTest::newRow("one failed") << 0 << 1 << 0 << true << 9
                                    << "We finished 1 thing today. Nothing is running right now. 1 thing failed. Click to see why.";
        // The "am" in the row's name is the verb, not the time of day. One done and two failed
        // make the 3 things finished.
        QTest::newRow("two failed, working, am") << 1 << 2 << 1 << false << 15
                                                 << "I finished 3 things today and am working on 1 right now. 2 things failed. Click to see why.";
    }
    void statusLine() {
        QFETCH(int, done);
        QFETCH(int, failed);
        QFETCH(int, working);
        QFETCH(bool, bots);
        QFETCH(int, hour);
        QFETCH(QString, expected);
        QList<AgentEvent> events;
        // The first events are done and the rest failed: with done 1 and failed 2, index 0 is done
        // and indexes 1 and 2 are failed.
        for (int i = 0; i < done + failed; ++i)
            events.append(AgentEvent::fromJson(HomeJson::event(QString::number(i), "ops", i < done ? "done" : "failed", HomeJson::isoAgo(1))));
        QCOMPARE(HomeRules::statusLine(homeOf(HomeJson::home({})), events, working, bots, hour), std::optional<QString>(expected));
        // Without a home there is no sentence at all, even though the events are passed in.
        QCOMPARE(HomeRules::statusLine(std::nullopt, events, working, bots, hour), std::nullopt);
    }

    // Events 1 and 5 are the two that stay. Running, pending and in_progress are not finished,
    // "yesterday" is not a readable date, and the 2001 event lies on another day.
    void doneToday() {
        const QJsonArray events{HomeJson::event("1", "a", "done", HomeJson::isoAgo(1)),
                                HomeJson::event("2", "a", "running", HomeJson::isoAgo(1)),
                                HomeJson::event("3", "a", "pending", HomeJson::isoAgo(1)),
                                HomeJson::event("4", "a", "in_progress", HomeJson::isoAgo(1)),
                                HomeJson::event("5", "a", "failed", HomeJson::isoAgo(1)),
                                HomeJson::event("6", "a", "done", "yesterday"),
                                HomeJson::event("7", "a", "done", "2001-01-01T10:00:00Z")};
        const QList<AgentEvent> done = HomeRules::doneToday(homeOf(HomeJson::home({}, events)), QDateTime::currentDateTime());
        QCOMPARE(done.size(), 2);
        // Event 5 stands after event 1 in the input, so its place in front comes from failedFirst.
        QCOMPARE(HomeRules::failedFirst(done).first().id, QStringLiteral("5"));
        // Approvals given as a number do not make the home fail to decode; the home remembers
        // which section was unreadable and the note names it.
        QCOMPARE(HomeRules::failedNote(homeOf(QJsonObject{{"approvals", 3}})), QStringLiteral("Could not read approvals. Press F5 to try again."));
    }

    void workingCount() {
        const QJsonObject brief{{"date", "x"}, {"runningNow", 3}};
        const std::optional<WorldHome> home = homeOf(HomeJson::home({}, {}, brief));
        // With no task list read, the figure comes from runningNow in the brief.
        QCOMPARE(HomeRules::workingCount(home, std::nullopt), 3);
        const auto opsOf = [](const QStringList& titles) { return OpsTasksView::fromJson(QJsonDocument::fromJson(HomeJson::ops(titles)).object()); };
        // A task list that was read wins even when it counts to 0: the blank title is not counted,
        // and the brief's 3 is not used in its place.
        QCOMPARE(HomeRules::workingCount(home, opsOf({" "})), 0);
        // Line breaks are not trimmed for the figure, but the running list leaves such a row out.
        QCOMPARE(HomeRules::workingCount(home, opsOf({"\n", "Roast"})), 2);
        QCOMPARE(HomeRules::runningItems(opsOf({"\n", "Roast", " \t"})).size(), 1);
    }

    // An empty text or a 0 in the expected columns stands for a figure that is not shown, because
    // the test body turns a missing value into those with value_or.
    void strip_data() {
        QTest::addColumn<QJsonObject>("stripeJson");
        QTest::addColumn<int>("working");
        QTest::addColumn<QString>("collected");
        QTest::addColumn<QString>("mrr");
        QTest::addColumn<int>("shownWorking");
        QTest::addColumn<QString>("footnote");
        const QString label = QStringLiteral("Shop sales, last 7 days");
        // Charges of 0 hide the collected figure although the line was read, while 4200 cents of
        // MRR still show as $42 and keep the label as footnote.
        QTest::newRow("only MRR") << stripe("read", 0, 4200) << 0 << "" << "$42" << 0 << label;
        QTest::newRow("stale") << stripe("read", 150, std::nullopt, true) << 0 << "$2" << "" << 0
                               << label + QStringLiteral(". The last read is over a day old.");
        // Any state but "read" hides both amounts and the footnote, whatever the cents say. The
        // working figure does not depend on the money line.
        QTest::newRow("not read, working") << stripe("unreadable", 5000, 5000) << 2 << "" << "" << 2 << "";
        // The state is "read", but neither amount fits a qint64, so both are dropped and the
        // footnote goes with them. Infinity survives because the object is never written out as
        // text, where JSON has no such number.
        QTest::newRow("not finite or too large") << stripe("read", std::numeric_limits<double>::infinity(), 1e300) << 1 << "" << "" << 1 << "";
        QTest::newRow("no stripe, nothing") << QJsonObject{} << 0 << "" << "" << 0 << "";
    }
    void strip() {
        QFETCH(QJsonObject, stripeJson);
        QFETCH(int, working);
        QFETCH(QString, collected);
        QFETCH(QString, mrr);
        QFETCH(int, shownWorking);
        QFETCH(QString, footnote);
        // An empty object in the table means no brief at all, not a brief whose money line is
        // empty.
        const std::optional<Brief> brief = stripeJson.isEmpty() ? std::nullopt : std::optional<Brief>(briefWith(stripeJson));
        // The locale is fixed so that the dollar sign and the grouping do not depend on the
        // machine running the test.
        const HomeRules::Strip figures = HomeRules::strip(brief, working, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(figures.collected.value_or(QString()), collected);
        QCOMPARE(figures.mrr.value_or(QString()), mrr);
        QCOMPARE(figures.working.value_or(0), shownWorking);
        QCOMPARE(figures.footnote.value_or(QString()), footnote);
    }

    // Cents become whole dollars with halves going to the even dollar: 150 is 1.50 and gives $2,
    // and 250 is 2.50 and also gives $2. For a negative amount the minus stands before the dollar
    // sign, so -1999 is -$20.
    void moneyText_data() {
        // QtTest checks each value against its column's type, which is why the rows below cast
        // their numbers to qint64.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("123456") << qint64(123456) << "$1,235";
        QTest::newRow("150 ties to even") << qint64(150) << "$2";
        QTest::newRow("250 ties to even") << qint64(250) << "$2";
        QTest::newRow("0") << qint64(0) << "$0";
        QTest::newRow("-1999") << qint64(-1999) << "-$20";
        QTest::newRow("99") << qint64(99) << "$1";
        QTest::newRow("49") << qint64(49) << "$0";
    }
    void moneyText() {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(HomeRules::moneyText(cents, QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    void moneyHeadline() {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        using HomeRules::MoneyKind;
        const auto line = [](const QJsonObject& json) { return std::optional<StripeMoneyLine>(StripeMoneyLine::fromJson(json)); };
        // Two steps: the fraction of a cent is cut off, 123456.9 to 123456, and then 1234.56
        // dollars are rounded to $1,235.
        QCOMPARE(HomeRules::moneyHeadline(MoneyKind::collected, line(stripe("read", 123456.9, std::nullopt)), us), QStringLiteral("$1,235"));
        QCOMPARE(HomeRules::wholeCents(123456.9), std::optional<qint64>(123456));
        // The cut goes toward zero: -0.5 becomes 0, where rounding down would give -1.
        QCOMPARE(HomeRules::wholeCents(-0.5), std::optional<qint64>(0));
        QCOMPARE(HomeRules::wholeCents(std::nan("")), std::nullopt);
        // The largest qint64 is about 9.22e18, so this has no value. Converting it anyway would be
        // undefined behaviour in C++.
        QCOMPARE(HomeRules::wholeCents(9.3e18), std::nullopt);
        // The kind picks the amount. The charges are there, but the MRR asked for is not, so the
        // headline says "Not read".
        QCOMPARE(HomeRules::moneyHeadline(MoneyKind::mrr, line(stripe("read", 100, std::nullopt)), us), QStringLiteral("Not read"));
        // The state is compared with its case: "Read" does not count as "read".
        QCOMPARE(HomeRules::moneyHeadline(MoneyKind::collected, line(stripe("Read", 100, 100)), us), QStringLiteral("Not read"));
        QCOMPARE(HomeRules::moneyHeadline(MoneyKind::collected, std::nullopt, us), QStringLiteral("Not read"));
        QCOMPARE(HomeRules::moneyCaption(MoneyKind::collected, std::nullopt), QStringLiteral("Collected"));
        // The caption takes the label even when the state is not "read", unlike the headline. For
        // MRR the caption is a fixed text and the label is ignored.
        QCOMPARE(HomeRules::moneyCaption(MoneyKind::collected, line(stripe("nope", 1, 1))), QStringLiteral("Shop sales, last 7 days"));
        QCOMPARE(HomeRules::moneyCaption(MoneyKind::mrr, line(stripe("read", 1, 1))), QStringLiteral("Monthly recurring revenue"));
    }

    void poses() {
        HomeWorld world;
        // Each of the first six bots stands for one pose rule. 170 leaves ten seconds for the test
        // to run and still be inside the limit; 180 is already outside it, so "late" shows its
        // finished work instead.
        QList<Agent> agents{bot("waits", "error"), bot("broken", "error"), bot("busy", "on", 170), bot("late", "on", 180),
                            bot("ON", "On", 5),    bot("idle", "off"),     bot("b7", "off"),       bot("b8", "off"),
                            bot("b9", "off")};
        // The bots must be in the model before teamMembers is called, since they are not passed as
        // an argument.
        world.model.setAgents(agents);
        // The approved one belongs to "idle" and must not make it wait; only the pending one
        // changes a pose.
        const QList<Approval> approvals{Approval::fromJson(HomeJson::approval("1", "t", "x", "pending", "waits")),
                                        Approval::fromJson(HomeJson::approval("2", "t", "x", "approved", "idle"))};
        // "broken" has a done event that its trouble hides, "late" has two that show, and "idle"
        // has a running one that counts and a failed one that does not.
        const QList<AgentEvent> events{AgentEvent::fromJson(HomeJson::event("e1", "broken", "done", HomeJson::isoAgo(1))),
                                       AgentEvent::fromJson(HomeJson::event("e2", "late", "done", HomeJson::isoAgo(1))),
                                       AgentEvent::fromJson(HomeJson::event("e3", "late", "done", HomeJson::isoAgo(1))),
                                       AgentEvent::fromJson(HomeJson::event("e4", "idle", "running", HomeJson::isoAgo(1))),
                                       AgentEvent::fromJson(HomeJson::event("e5", "idle", "failed", HomeJson::isoAgo(1)))};
        const QList<TeamMember> members = HomeRules::teamMembers(world.model, approvals, events, QDateTime::currentDateTimeUtc());
        // Nine bots go in and eight come out: the list is cut at eight in the model's order, so b8
        // is last and b9 is missing.
        QCOMPARE(members.size(), 8);
        QCOMPARE(members.last().id, QStringLiteral("b8"));
        QStringList words;
        for (const TeamMember& member : members) words.append(HomeRules::poseLabel(member.pose, member.count));
        // Waiting beats trouble; trouble hides done; on within 180 s works; case matters; work still
        // running counts as done here (unlike the done list), a failed event does not.
        QCOMPARE(words.mid(0, 6), (QStringList{"Needs you", "Needs a look", "Working", "2 done", "Ready", "1 done"}));
        // One waiting item reads "Needs you" without a number, and from two on the number is
        // written. The done label keeps its number even at 1.
        QCOMPARE(HomeRules::poseLabel(TeamMember::Pose::waiting, 2), QStringLiteral("2 need you"));
        QCOMPARE(HomeRules::poseLabel(TeamMember::Pose::done, 1), QStringLiteral("1 done"));
        // Approvals and events alone make no members; a member needs a bot in the model.
        world.model.setAgents({});
        QVERIFY(HomeRules::teamMembers(world.model, approvals, events, QDateTime::currentDateTimeUtc()).isEmpty());
    }

    void setupCard() {
        // One instant serves both as the base of startedAt and as the time passed to setupRows, so
        // the test meets the limit exactly.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto snapshot = [&](qint64 ageSeconds, const QJsonArray& tasks, bool finish) {
            // ISODate drops the milliseconds, which can make the start up to a second older. An
            // age of 259199 s then still stays under 72 hours, or 259200 s, and an age of 259200 s
            // never falls below it.
            QJsonObject json{{"quickStart", QJsonObject{{"business", "B"}, {"read", "A roaster"}, {"startedAt", now.addSecs(-ageSeconds).toString(Qt::ISODate)},
                                                        {"pages", QJsonArray{QJsonObject{{"id", "p"}, {"title", "T"}, {"summary", "S"}}}},
                                                        {"tasks", tasks}}}};
            if (finish) json.insert("finish", "Finish setting up");
            return std::optional<SetupSnapshot>(SetupSnapshot::fromJson(json));
        };
        const auto job = [](const char* id, const char* state) {
            return QJsonObject{{"id", id}, {"title", "Title"}, {"gets", "gets"}, {"agent", "Scout"}, {"state", state}};
        };
        // Of two running jobs the first one gets the row. "Running" with a capital and "queued"
        // match neither the running nor the ready rows, which leaves g1 as the one ready job.
        const QJsonArray tasks{job("r1", "running"), job("r2", "running"), job("x", "Running"), job("g1", "ready"), job("z", "queued")};
        HomeRules::SetupRows rows = HomeRules::setupRows(snapshot(259199, tasks, false), now);
        QCOMPARE(rows.running->id, QStringLiteral("r1"));
        QCOMPARE(rows.ready.size(), 1);
        QVERIFY(rows.page && rows.header());
        // Exactly 72 hours: too old; only the finish row remains, without the header.
        rows = HomeRules::setupRows(snapshot(259200, tasks, true), now);
        QVERIFY(!rows.running && !rows.page && rows.ready.isEmpty() && rows.finish && !rows.header());
        // Too old and without a finish text, the card has no rows left and counts as empty.
        QVERIFY(HomeRules::setupRows(snapshot(259200, tasks, false), now).empty());
        // The trailing dots are stripped and the fixed ending, which starts with its own full
        // stop, is added. A text of dots alone leaves nothing in front of it; "Working on it" is
        // used for a missing step, not for an empty one.
        QCOMPARE(HomeRules::stepFootnote(QStringLiteral("....")), QStringLiteral(". Drafts wait for your OK."));
        QCOMPARE(HomeRules::stepFootnote(std::nullopt), QStringLiteral("Working on it. Drafts wait for your OK."));
        QCOMPARE(HomeRules::stepFootnote(QStringLiteral("Reading orders...")), QStringLiteral("Reading orders. Drafts wait for your OK."));
        QCOMPARE(HomeRules::botCount(1), QStringLiteral("1 bot"));
        QCOMPARE(HomeRules::botCount(0), QStringLiteral("0 bots"));
        // One job without "gets" fails the whole snapshot.
        QJsonObject broken = job("b", "ready");
        broken.remove("gets");
        QVERIFY_THROWS_EXCEPTION(DecodingError, SetupSnapshot::fromJson(QJsonObject{
            {"quickStart", QJsonObject{{"business", "B"}, {"read", "r"}, {"startedAt", "x"}, {"pages", QJsonArray{}}, {"tasks", QJsonArray{broken}}}}}));
    }

    // A body wins over a content, even when the content sits inside page and the body at the top.
    // Between two bodies the one inside page wins.
    void pageText_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("body before content") << QByteArray(R"({"content":"c","body":"b"})") << "b";
        QTest::newRow("top body before page content") << QByteArray(R"({"page":{"content":"pc"},"body":"b"})") << "b";
        QTest::newRow("page body first") << QByteArray(R"({"page":{"body":"pb"},"body":"b"})") << "pb";
        QTest::newRow("page not an object") << QByteArray(R"({"page":"x","content":"c"})") << "c";
        // A value of the wrong type is passed over as if it were missing, so the search goes on to
        // content.
        QTest::newRow("body a number") << QByteArray(R"({"body":3,"content":"c"})") << "c";
        // An empty string is a found text and ends the search, which differs from finding nothing.
        QTest::newRow("empty text counts") << QByteArray(R"({"body":""})") << "";
        QTest::newRow("array") << QByteArray(R"([1,2])") << "<none>";
        QTest::newRow("bare string") << QByteArray(R"("words")") << "<none>";
    }
    void pageText() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QCOMPARE(HomeRules::pageText(Json::parse(answer)).value_or(QStringLiteral("<none>")), text);
    }

    void library() {
        const auto card = [](const char* id, const char* kind) {
            return QLPageCard{id, "T", "", kind, "Zev", "2026-03-01T09:00:00Z", false};
        };
        const QList<QLPageCard> pages{card("1", "report"), card("2", "Plan"), card("3", "plan"), card("4", "note")};
        // "all" is no card's kind here; it lets all four cards through.
        QCOMPARE(HomeRules::pagesOfKind(pages, "all").size(), 4);
        QCOMPARE(HomeRules::pagesOfKind(pages, "plan").size(), 1);
        // Kinds must match in full and in case: "notes" does not find "note", and "plan" above
        // found card 3 but not "Plan".
        QCOMPARE(HomeRules::pagesOfKind(pages, "notes").size(), 0);
        QCOMPARE(HomeRules::pageSymbol("plan"), QStringLiteral("list.bullet.rectangle"));
        QCOMPARE(HomeRules::pageSymbol("dashboard"), QStringLiteral("chart.bar.doc.horizontal"));
        QCOMPARE(HomeRules::pageSymbol("notes"), QStringLiteral("note.text"));
        // Another case, an unknown kind or an empty one falls back to the plain document symbol.
        QCOMPARE(HomeRules::pageSymbol("Plan"), QStringLiteral("doc.text"));
        QCOMPARE(HomeRules::pageSymbol(""), QStringLiteral("doc.text"));
        // One card without "shared" fails the whole list.
        QVERIFY_THROWS_EXCEPTION(DecodingError, QLPageList::fromJson(Json::parse(
            R"({"pages":[{"id":"1","title":"t","summary":"","kind":"report","by":"Zev","updatedAt":"x"}]})")));
    }

    void receivables() {
        // Both sections may be missing without an error, but a section that is there is decoded
        // strictly.
        const ReceivablesRead empty = ReceivablesRead::fromJson(QJsonObject{});
        QVERIFY(!empty.invoices && !empty.recurring);
        // A section can be read and still carry no figures: missing rows and a null cents both
        // decode to an empty optional.
        const ReceivablesRead noRows = ReceivablesRead::fromJson(Json::parse(R"({"invoices":{"state":"read"},"recurring":{"state":"read","cents":null}})"));
        QVERIFY(noRows.invoices && !noRows.invoices->rows && noRows.recurring && !noRows.recurring->cents);
        // This throws because the section has no state, not because rows is null.
        QVERIFY_THROWS_EXCEPTION(DecodingError, ReceivablesRead::fromJson(Json::parse(R"({"invoices":{"rows":null}})")));
        // Cents must be a whole number here: 12.5 throws, whereas wholeCents would cut it to 12.
        QVERIFY_THROWS_EXCEPTION(DecodingError, ReceivablesRead::fromJson(Json::parse(R"({"recurring":{"state":"read","cents":12.5}})")));
        // The %1 is filled with one invoice line by QString::arg, so the two cases below differ in
        // that line alone.
        const QByteArray line = R"({"invoices":{"state":"read","rows":{"owedCents":1,"overdueCents":0,"draftCents":0,"paid30Cents":0,"lines":[%1]}}})";
        // These four fields are enough for a line; client, number and due date may be missing.
        QVERIFY(ReceivablesRead::fromJson(Json::parse(QString::fromLatin1(line).arg(R"({"id":"i","amountCents":5,"overdue":false,"draft":false})").toUtf8()))
                    .invoices->rows->lines.size() == 1);
        // The same line without "draft" fails the whole answer: the flag does not default to
        // false.
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 ReceivablesRead::fromJson(Json::parse(QString::fromLatin1(line).arg(R"({"id":"i","amountCents":5,"overdue":false})").toUtf8())));
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc file included below has to come after it.
QL_TEST(TestHomeRules)
#include "tst_HomeRules.moc"
