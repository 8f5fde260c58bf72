// The Mind page: the brain summary's lenient reading, the page's words, the roster graph and the search,
// and the page itself against a local service (summary, graph, doors, focus, refresh).

#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Mind/MindPageText.h"
#include "Quorlith/Mind/MindRoster.h"
#include "Quorlith/Graph/OrbitSearchPanel.h"
#include "Quorlith/Mind/MindOrbit.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Mind/MindBotsView.h"
#include "Quorlith/Mind/MindView.h"
#include "Quorlith/Mind/OrbitFull.h"
#include "Quorlith/Mind/OrbitScene.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "Quorlith/Wire/MindBrain.h"
#include "Quorlith/Wire/MindLabels.h"
#include "Quorlith/Views/OrbitFullState.h"
#include "tests/support/RouteRecorder.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QAccessible>
#include <QTest>

namespace {

// Checks Mind from its parts to the whole: the reading of the brain summary, the wording, the
// roster's view of the graph and the search, then the page against a fake service. Most page tests
// follow one path: sign in, set the agents, register the summary and graph answers, build the
// page, show it and wait for its reloaded signal. Showing starts the load, so the spy is made
// first. Graph makers passed to the page let a test supply its own widgets for the card and the
// full view and see what the page tells them.
Agent bot(const QString& id, const QString& name, std::optional<QString> kind = std::nullopt, std::optional<QString> role = std::nullopt) {
    Agent agent;
    agent.id = id;
    agent.name = name;
    agent.status = QStringLiteral("on");
    agent.kind = std::move(kind);
    agent.role = std::move(role);
    return agent;
}

OrbitGraph::Node node(const QString& slug, const QString& name, std::optional<QString> kind, std::optional<QString> refId = std::nullopt) {
    OrbitGraph::Node n;
    n.slug = slug;
    n.name = name;
    n.kind = std::move(kind);
    // A ref names the bot outright; without one the roster has to derive its id from the slug.
    if (refId) n.ref = OrbitGraph::Ref{QStringLiteral("bot"), refId};
    return n;
}

// The name function adds a star, so a name that went through the roster can be told from one left
// as the service sent it. Main is the fallback for a main bot that is not among the agents.
MindRoster roster(QList<Agent> agents, std::optional<QString> mainID) {
    return MindRoster{std::move(agents), std::move(mainID), [](const Agent& a) -> QString { return a.name + QStringLiteral("*"); },
                      QStringLiteral("Main")};
}

// Fixed, so the grouping of thousands and the form of dates do not depend on the machine that runs
// the tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QTimeZone utc = QTimeZone::utc();

// The graph the widget tests serve: two notes, a stale document, a bot of the business and one that is not.
const QByteArray compactGraph =
    R"({"nodes":{"slug":["memory:order-flow","memory:records","page:handbook","bot:nova","bot:ordell"],)"
    R"("name":["Order flow","Records","Handbook","Nova old","Ordell"],"kind":["memory","memory","doc","bot","bot"],)"
    R"("flags":[0,0,1,0,0]},"edges":[0,1,0,3,1,4]})";
const QString compactPath = QStringLiteral("/api/world/brain/graph/compact");

}  // namespace

class TestMindPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void brainSummary_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("count");  // -1: none
        QTest::addColumn<bool>("capped");
        QTest::addColumn<QString>("newestAt");
        QTest::addColumn<qint64>("skills");  // -1: none
        QTest::newRow("empty") << QByteArray("{}") << qint64(-1) << false << QString() << qint64(-1);
        // At 2000 the count is taken as a ceiling, not an exact number, and the page's sentence
        // then adds a plus sign; 1500 is exact.
        QTest::newRow("facts 2000 capped") << QByteArray(R"({"counts":{"facts":2000}})") << qint64(2000) << true << QString() << qint64(-1);
        QTest::newRow("facts 1500") << QByteArray(R"({"counts":{"facts":1500}})") << qint64(1500) << false << QString() << qint64(-1);
        QTest::newRow("facts 0") << QByteArray(R"({"counts":{"facts":0}})") << qint64(0) << false << QString() << qint64(-1);
        QTest::newRow("total 3000") << QByteArray(R"({"counts":{"total":3000}})") << qint64(3000) << true << QString() << qint64(-1);
        // Under counts, facts and total are read, but notes alone gives no count; under totals,
        // notes does.
        QTest::newRow("notes alone") << QByteArray(R"({"counts":{"notes":5}})") << qint64(-1) << false << QString() << qint64(-1);
        // One value of the wrong type drops the whole counts object, so the good 12 beside it is
        // lost too.
        QTest::newRow("a text spoils counts") << QByteArray(R"({"counts":{"facts":12,"x":"y"}})") << qint64(-1) << false << QString() << qint64(-1);
        // The cap belongs to counts: the same 2000 under totals is exact.
        QTest::newRow("totals never capped") << QByteArray(R"({"totals":{"notes":2000}})") << qint64(2000) << false << QString() << qint64(-1);
        QTest::newRow("totals win") << QByteArray(R"({"totals":{"total":7},"counts":{"facts":9}})") << qint64(7) << false << QString() << qint64(-1);
        // Totals without a count of its own still gives the skills, and the count comes from
        // counts.
        QTest::newRow("skills only") << QByteArray(R"({"totals":{"skills":4},"counts":{"facts":3}})") << qint64(3) << false << QString() << qint64(4);
        // The dropping is per object: the bad notes take the skills of totals with them, while
        // counts still gives 3.
        QTest::newRow("mistyped totals dropped") << QByteArray(R"({"totals":{"notes":"x","skills":4},"counts":{"facts":3}})") << qint64(3)
                                                 << false << QString() << qint64(-1);
        // All three dates are present and freshness wins; the next rows take away one source at a
        // time to fix the order freshness, totals, rules.
        QTest::newRow("asOf first") << QByteArray(R"({"freshness":{"asOf":"A"},"totals":{"newestAt":"B"},"rules":{"updatedAt":"C"}})")
                                    << qint64(-1) << false << QStringLiteral("A") << qint64(-1);
        QTest::newRow("then totals") << QByteArray(R"({"totals":{"newestAt":"B"},"rules":{"updatedAt":"C"}})") << qint64(-1) << false
                                     << QStringLiteral("B") << qint64(-1);
        // A null body gives no rules, yet the date beside it still counts.
        QTest::newRow("then rules") << QByteArray(R"({"rules":{"body":null,"updatedAt":"C"}})") << qint64(-1) << false << QStringLiteral("C")
                                    << qint64(-1);
    }
    void brainSummary() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, count);
        QFETCH(bool, capped);
        QFETCH(QString, newestAt);
        QFETCH(qint64, skills);
        const MindBrain brain = MindBrain::fromJson(Json::parse(json));
        // The -1 turns a missing number into something a data row can hold, which works since no
        // row expects a negative count.
        QCOMPARE(brain.factCount.value_or(-1), count);
        QCOMPARE(brain.capped, capped);
        QCOMPARE(brain.newestAt.value_or(QString()), newestAt);
        QCOMPARE(brain.skillCount.value_or(-1), skills);
        QVERIFY(!brain.rules);
    }
    void brainOnlyFailsForANonObject() {
        // An array or a text at the top is refused with an error, while bad values inside an
        // object are dropped quietly, as the rows above show.
        QVERIFY_THROWS_EXCEPTION(DecodingError, MindBrain::fromJson(Json::parse("[1]")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, MindBrain::fromJson(Json::parse("\"text\"")));
    }

    void sentenceAndStatus_data() {
        QTest::addColumn<QByteArray>("brain");  // empty: none
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("needsLook");  // -1: no graph
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("status");  // empty: none
        const QString invitation = MindPageText::emptyInvitation;
        // Without a summary and before the first load has ended, the page says it is reading
        // rather than that it knows nothing.
        QTest::newRow("reading") << QByteArray() << false << false << -1 << "Reading what I know." << QString();
        QTest::newRow("zero after reload") << QByteArray(R"({"counts":{"facts":0}})") << true << false << -1 << "I do not know anything yet."
                                           << invitation;
        // One is singular in both lines: 1 thing here, and 1 needs a look below, against 2 need a
        // look.
        QTest::newRow("one") << QByteArray(R"({"counts":{"facts":1}})") << true << false << -1 << "I know 1 thing about the business."
                             << QString();
        QTest::newRow("grouped") << QByteArray(R"({"totals":{"notes":1234}})") << true << false << 2
                                 << "I know 1,234 things about the business." << "2 need a look.";
        QTest::newRow("capped") << QByteArray(R"({"counts":{"facts":3000}})") << true << false << 1 << "I know 3,000+ things about the business."
                                << "1 needs a look.";
        // The same empty summary reads two ways: before the load ends it is still being read,
        // after it nothing is known and the invitation appears.
        QTest::newRow("no count before reload") << QByteArray("{}") << false << false << -1 << "Reading what I know." << QString();
        QTest::newRow("no count after reload") << QByteArray("{}") << true << false << 0 << "I do not know anything yet." << invitation;
        // A failed summary changes the sentence but not the status: the look count comes from the
        // graph, which is read separately.
        QTest::newRow("failed with a graph") << QByteArray() << true << true << 3 << "I could not read what I know right now."
                                             << "3 need a look.";
        QTest::newRow("many need a look") << QByteArray(R"({"counts":{"facts":5}})") << true << false << 1200
                                          << "I know 5 things about the business." << "1,200 need a look.";
    }
    void sentenceAndStatus() {
        QFETCH(QByteArray, brain);
        QFETCH(bool, loaded);
        QFETCH(bool, failed);
        QFETCH(int, needsLook);
        QFETCH(QString, sentence);
        QFETCH(QString, status);
        MindPageText::State state;
        // Empty bytes leave the brain unset, which differs from a brain read from {}, where the
        // object is there without a count.
        if (!brain.isEmpty()) state.brain = MindBrain::fromJson(Json::parse(brain));
        state.loaded = loaded;
        state.failed = failed;
        if (needsLook >= 0) state.needsLook = needsLook;
        QCOMPARE(MindPageText::sentence(state, english), sentence);
        // The current time will do here, because no row carries a freshness date for it to be
        // measured against.
        QCOMPARE(MindPageText::statusLine(state, QDateTime::currentDateTimeUtc(), utc, english).value_or(QString()), status);
    }
    void statusJoinsFreshnessAndNeedsLook() {
        const QDateTime now(QDate(2026, 3, 10), QTime(15, 0), Qt::UTC);
        MindPageText::State state;
        state.brain = MindBrain::fromJson(Json::parse(R"({"counts":{"facts":4},"freshness":{"asOf":"2026-03-10T09:05:00Z"}})"));
        state.loaded = true;
        state.needsLook = 1;
        QString line = MindPageText::statusLine(state, now, utc, english).value_or(QString());
        line.replace(QChar(0x202F), QLatin1Char(' '));
        QCOMPARE(line, QStringLiteral("Up to date as of 9:05 AM. 1 needs a look."));
    }

    void asOfText_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        // Now: Tuesday 10 March 2026, 15:00 UTC.
        QTest::newRow("earlier today") << QDateTime(QDate(2026, 3, 10), QTime(9, 5), Qt::UTC) << QStringLiteral("9:05 AM");
        // Within the last seven days the weekday is enough to name the day.
        QTest::newRow("three days ago") << QDateTime(QDate(2026, 3, 7), QTime(15, 42), Qt::UTC) << QStringLiteral("Saturday 3:42 PM");
        // Seven days back is again a Tuesday, the same weekday as now, so the name alone would
        // mislead; the full date is shown instead, without the time.
        QTest::newRow("exactly seven days") << QDateTime(QDate(2026, 3, 3), QTime(15, 0), Qt::UTC) << QStringLiteral("Mar 3, 2026");
        // A date ahead of now takes the weekday form too, at least for the next day.
        QTest::newRow("tomorrow") << QDateTime(QDate(2026, 3, 11), QTime(8, 0), Qt::UTC) << QStringLiteral("Wednesday 8:00 AM");
    }
    void asOfText() {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 10), QTime(15, 0), Qt::UTC);
        // ICU writes a narrow no-break space before the day period; compare with plain spaces.
        QString shown = MindLabels::asOfText(date, now, utc, english);
        shown.replace(QChar(0x202F), QLatin1Char(' '));
        QCOMPARE(shown, text);
    }
    void noteSourceLabels() {
        QCOMPARE(MindLabels::noteSourceLabel(QStringLiteral("chat")), QStringLiteral("From chat"));
        QCOMPARE(MindLabels::noteSourceLabel(QStringLiteral("owner")), QStringLiteral("Written by you"));
        QCOMPARE(MindLabels::noteSourceLabel(QStringLiteral("agent")), QStringLiteral("Learned on the job"));
        QCOMPARE(MindLabels::noteSourceLabel(QStringLiteral("import")), QStringLiteral("Brought in"));
        // A source without a label of its own is shown with its first letter raised.
        QCOMPARE(MindLabels::noteSourceLabel(QStringLiteral("email")), QStringLiteral("Email"));
        // The match is by exact case, so this is not Brought in; it falls to the raw word, already
        // in capitals.
        QCOMPARE(MindLabels::noteSourceLabel(QStringLiteral("IMPORT")), QStringLiteral("IMPORT"));
        QCOMPARE(MindLabels::noteSourceLabel(QString()), QString());
    }

    void rosterBotsAndOrder() {
        // Three ways onto the roster: being the main bot, the kind user, or an id that starts with
        // hire-. Both texts are matched by exact case, so Hire-d and the kind User stay out, as
        // does c of kind team.
        const MindRoster r = roster({bot("ops", "Ops", QStringLiteral("team")), bot("a", "Made", QStringLiteral("user")),
                                     bot("hire-b", "Hired"), bot("c", "Other", QStringLiteral("team")), bot("Hire-d", "Capital"),
                                     bot("e", "Capital kind", QStringLiteral("User"))},
                                    QStringLiteral("ops"));
        QCOMPARE(r.count(), 3);
        QStringList listed;
        for (const Agent& a : r.listed()) listed << a.id;
        QCOMPARE(listed, (QStringList{"ops", "a", "hire-b"}));
        // main is accepted as a name for the main bot, though the agent's own id is ops.
        QVERIFY(r.isRosterBotID(QStringLiteral("main")));
        QVERIFY(!r.isRosterBotID(QStringLiteral("c")));
        QVERIFY(!r.isRosterBotID(QStringLiteral("unknown")));
        // Without a main bot, nobody leads and the order is the model's.
        const MindRoster none = roster({bot("a", "A", QStringLiteral("user")), bot("hire-b", "B")}, std::nullopt);
        QCOMPARE(none.listed().first().id, QStringLiteral("a"));
    }
    void rosterGraphDropsOtherBotsAndRenames() {
        // The main id is ops, but no such agent is in the list, which later makes the fallback
        // name appear.
        const MindRoster r = roster({bot("nova", "Nova", QStringLiteral("user")), bot("x", "X", QStringLiteral("team"))}, QStringLiteral("ops"));
        OrbitGraph raw;
        raw.nodes = {node("memory:a", "A", std::nullopt), node("bot:nova", "Old name", QStringLiteral("bot")),
                     node("bot:x", "X", QStringLiteral("bot")), node("spirit:x", "X spirit", QStringLiteral("spirit")),
                     node("agent-7", "Main by ref", QStringLiteral("bot"), QStringLiteral("main")),
                     node("spirit:nova", "Nova spirit", QStringLiteral("spirit"), QStringLiteral("nova")),
                     node("spirit:ada", "A spirit known by its slug only", QStringLiteral("spirit"))};
        // Marked stale so the test can see the roster take the mark off a bot it renames.
        raw.nodes[1].stale = true;
        raw.edges = {{QStringLiteral("memory:a"), QStringLiteral("bot:nova"), std::nullopt},
                     {QStringLiteral("memory:a"), QStringLiteral("bot:x"), std::nullopt},
                     {QStringLiteral("spirit:x"), QStringLiteral("memory:a"), std::nullopt}};
        raw.revision = QStringLiteral("r9");
        raw.total = 10;  // three nodes the service did not send
        const OrbitGraph g = r.graph(raw);
        QStringList slugs;
        for (const OrbitGraph::Node& n : g.nodes) slugs << n.slug;
        // bot:x goes because x is of kind team. spirit:x and spirit:ada have no ref, so their ids
        // are the slugs less four characters, it:x and it:ada, which name no bot; spirit:nova
        // stays through its ref.
        QCOMPARE(slugs, (QStringList{"memory:a", "bot:nova", "agent-7", "spirit:nova"}));
        QCOMPARE(g.nodes.at(1).name, QStringLiteral("Nova*"));
        QVERIFY(!g.nodes.at(1).stale);
        QCOMPARE(g.nodes.at(2).name, QStringLiteral("Main"));  // "main" with no listed main bot
        // Two of the three edges touch a dropped node, bot:x or spirit:x, and go with it; an edge
        // must not point at a slug that is no longer there.
        QCOMPARE(g.edges.size(), 1);
        QCOMPARE(g.revision, raw.revision);
        // The nodes left out were sent: the full view still counts the three unsent ones as notes, not
        // the dropped bots and spirits too (one loaded note and three unsent).
        QCOMPARE(g.total, std::optional<qint64>(7));
        // Of the 10, three sent nodes were dropped, which leaves 7; with four nodes loaded the gap
        // is still three.
        QCOMPARE(OrbitFullState(g).noteCount(), 4);
        // With no total from the service there is nothing to subtract from, so it stays unset
        // instead of becoming a count.
        OrbitGraph whole = raw;
        whole.total = std::nullopt;
        QCOMPARE(r.graph(whole).total, std::nullopt);
        // Without a ref, the id is the slug less its first four characters, whatever they are.
        for (const auto& [slug, id] : {std::pair{"bot:abc", "abc"}, std::pair{"hire-42", "-42"}, std::pair{"bot-nova", "nova"},
                                       std::pair{"spirit:nova", "it:nova"}, std::pair{"bot", ""}, std::pair{"", ""}})
            QCOMPARE(MindRoster::nodeBotID(node(QString::fromUtf8(slug), "", QStringLiteral("bot"))), QString::fromUtf8(id));
        // A ref wins over the slug, even when the two disagree.
        QCOMPARE(MindRoster::nodeBotID(node("bot:abc", "", QStringLiteral("bot"), QStringLiteral("nova"))), QStringLiteral("nova"));
    }
    void searchNotesAndDocsByName() {
        OrbitGraph g;
        g.nodes = {node("a", "Order flow", std::nullopt), node("b", "Records", QStringLiteral("doc")),
                   node("c", "Ordell", QStringLiteral("bot")), node("d", "Pricing", std::nullopt)};
        // The query is trimmed and matched in any case and anywhere in the name, so it finds Order
        // flow and the middle of Records. Ordell matches as well but is a bot, and the search
        // lists notes and documents. The results are indexes into the graph's nodes.
        QCOMPARE(MindPageText::search(&g, QStringLiteral("  ord  ")), (QList<int>{0, 1}));
        QCOMPARE(MindPageText::seeInOrbit(QStringLiteral("  ord  ")), QStringLiteral("See \u201Cord\u201D in Orbit"));
        // A query of spaces is no query: it must not match each name through an empty text.
        QVERIFY(MindPageText::search(&g, QStringLiteral("   ")).isEmpty());
        QVERIFY(MindPageText::search(nullptr, QStringLiteral("ord")).isEmpty());
        OrbitGraph many;
        for (int i = 0; i < 25; ++i) many.nodes.append(node(QString::number(i), QStringLiteral("Note %1").arg(i), std::nullopt));
        // All 25 names match, and the list stops at 20.
        QCOMPARE(MindPageText::search(&many, QStringLiteral("note")).size(), 20);
    }
    void orbitLabelCountsNotesAndBots() {
        OrbitGraph g;
        for (int i = 0; i < 40; ++i) g.nodes.append(node(QStringLiteral("n%1").arg(i), QString(), std::nullopt));
        for (int i = 0; i < 5; ++i) g.nodes.append(node(QStringLiteral("d%1").arg(i), QString(), QStringLiteral("doc")));
        for (int i = 0; i < 3; ++i) g.nodes.append(node(QStringLiteral("b%1").arg(i), QString(), QStringLiteral("bot")));
        g.nodes.append(node(QStringLiteral("s"), QString(), QStringLiteral("skill")));
        // 40 nodes without a kind and 5 documents make 45 notes. The skill is counted neither as a
        // note nor as a bot.
        QCOMPARE(MindPageText::orbitLabel(g, english), QStringLiteral("Orbit. 45 notes around 3 bots. Opens full screen."));
    }
    void pulsesAreStaggered() {
        const QHash<QString, double> pulses = MindView::pulsesFor({"a", "b", "c"}, 100.0);
        QCOMPARE(pulses.size(), 3);
        QCOMPARE(pulses.value("a"), 100.0);
        // The third pulse starts 0.24 s after the first, which is two steps of 0.12 s in list
        // order.
        QVERIFY(qFuzzyCompare(pulses.value("c"), 100.24));
        // Seconds are counted from the start of 2001 in UTC, so one minute past it is 60.
        QCOMPARE(MindView::referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC)), 60.0);
    }

    // --- The page against the local service -------------------------------------------------------

    void pageShowsSummaryGraphAndDoors() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        account->model().setAgents({bot("nova", "Nova", QStringLiteral("user")), bot("ordell", "Ordell", QStringLiteral("team"))});
        // Totals has the skills but no count, so the page has to take 1234 from counts and 4 from
        // totals.
        world.service().on("GET", "/api/world/brain", FakeService::Response::json(R"({"counts":{"facts":1234},"totals":{"skills":4}})"));
        world.service().on("GET", compactPath, FakeService::Response::json(compactGraph));

        // Declared before the page, because the card holds a reference to it through its callback
        // and may be told of changes for as long as the page lives.
        bool cardActive = true;
        MindGraphMakers makers;
        makers.card = [&cardActive](OrbitCamera&, QWidget* parent) {
            auto* inner = new QWidget(parent);
            inner->setObjectName(QStringLiteral("test.card"));
            // The page calls this to let the card rest while the full view covers it and to wake
            // it afterwards.
            return MindGraphCard{inner, {}, [&cardActive](bool active) { cardActive = active; }};
        };
        RouteRecorder navigator(world.context(), world.kit(), account);
        MindView page(*account, world.kit(), navigator, makers);
        QSignalSpy reloaded(&page, &MindView::reloaded);
        page.resize(900, 900);
        page.show();
        QVERIFY(reloaded.wait(QLTest::waitMs));
        QCOMPARE(page.findChild<QLText*>("mind.sentence")->text(), QStringLiteral("I know 1,234 things about the business."));
        QCOMPARE(page.statusLine().value_or(QString()), QStringLiteral("1 needs a look."));
        // The bot of another kind is gone from the graph with its edge; Nova carries her current name.
        QCOMPARE(page.graph()->nodes.size(), 4);
        QCOMPARE(page.graph()->edges.size(), 2);
        // The graph still says Nova old; the current name comes from the agents.
        QCOMPARE(page.graph()->nodes.at(3).name, QStringLiteral("Nova"));
        QVERIFY(page.findChild<QWidget*>("mind.orbit")->isVisible());
        // The expand button stands on a 36-point circle of the kit's glass and opens the graph.
        auto* expand = page.findChild<QLIconButton*>("mind.orbit.expand");
        QVERIFY(expand && expand->glass() && expand->isVisible());
        QCOMPARE(expand->size(), QSize(36, 36));
        QVERIFY(expand->systemName() == SymbolName("arrow.up.left.and.arrow.down.right"));
        // The handbook counts as a note, which makes 3 with the two memories; the word bots stays
        // plural for one.
        QCOMPARE(page.findChild<QWidget*>("mind.orbit")->accessibleName(), QStringLiteral("Orbit. 3 notes around 1 bots. Opens full screen."));
        // To assistive technology the card is one button with nothing inside; pressing it opens the graph.
        {
            QAccessibleInterface* card = QAccessible::queryAccessibleInterface(page.findChild<QWidget*>("mind.orbit"));
            QVERIFY(card);
            QCOMPARE(card->role(), QAccessible::Button);
            QCOMPARE(card->childCount(), 0);
            QCOMPARE(card->text(QAccessible::Name), QStringLiteral("Orbit. 3 notes around 1 bots. Opens full screen."));
            // The press goes through the accessibility interface, so it shows that the card opens
            // without a mouse.
            card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QVERIFY(page.full());
            // Closed before the impact count is taken below, so neither this opening nor its
            // closing is part of what is measured.
            page.setFull(false);
        }
        // A click anywhere on the card opens the full-screen graph; the card rests meanwhile. Opening
        // and closing are each felt as a light impact; asking again for what is shown is not.
        const int felt = world.kit().haptics().lightImpactCount();
        QTest::mouseClick(page.findChild<QWidget*>("mind.orbit"), Qt::LeftButton);
        QVERIFY(page.full());
        QVERIFY(!cardActive);
        QCOMPARE(world.kit().haptics().lightImpactCount(), felt + 1);
        page.setFull(false);
        QVERIFY(cardActive);
        page.setFull(false);
        // One more for the close; the second setFull(false) found the view closed and added
        // nothing.
        QCOMPARE(world.kit().haptics().lightImpactCount(), felt + 2);
        QCOMPARE(page.findChild<QLText*>("mind.door.notes.count")->text(), QStringLiteral("1,234"));
        QCOMPARE(page.findChild<QLText*>("mind.door.bots.count")->text(), QStringLiteral("1"));
        // Skills are a door only once the service is recorded as offering them, in monospaced digits
        // like every door's count.
        QVERIFY(!page.findChild<QWidget*>("mind.door.skills")->isVisible());
        account->features().record(ServerFeatures::Feature::tools, true);
        QCOMPARE(page.findChild<QLText*>("mind.door.notes.count")->textFont(), QLFont::monospacedDigits(QLFont::body()));
        QVERIFY(page.findChild<QWidget*>("mind.door.skills")->isVisible());
        QCOMPARE(page.findChild<QLText*>("mind.door.skills.count")->text(), QStringLiteral("4"));
        // The door follows the record in both directions while the page is shown, without a
        // reload.
        account->features().record(ServerFeatures::Feature::tools, false);
        QVERIFY(!page.findChild<QWidget*>("mind.door.skills")->isVisible());
        account->features().record(ServerFeatures::Feature::tools, true);
        QTest::mouseClick(page.findChild<QWidget*>("mind.door.skills"), Qt::LeftButton);
        QCOMPARE(page.depth(), 1);
        QCOMPARE(navigator.paged.last(), Route::of(Route::Kind::toolBelt));
        QVERIFY(page.goBack());

        // Typing hides the card and lists the matches; the graph opens from the results.
        // The graph, drawn by OpenGL, comes and goes with a fade: a picture of what it gives way to (or
        // of itself) fades out over it, ease-out over 0.2 s.
        const auto fadesOver = [](QWidget* parent) {
            // Direct children only, so a fade on one level is not taken for a fade on another: the
            // card's parent, the full view and the page are asked separately.
            for (QLabel* veil : parent->findChildren<QLabel*>("mind.fade", Qt::FindDirectChildrenOnly)) {
                const std::optional<QLTransition::Run> run = QLTransition::lastRun(veil);
                // The veil must let the mouse through, or it would swallow clicks on what it
                // uncovers until it is gone.
                if (run && run->transition == QLTransition::Transition::leave && run->animation.durationMs == 200 &&
                    veil->testAttribute(Qt::WA_TransparentForMouseEvents))
                    return true;
            }
            return false;
        };
        page.findChild<QLineEdit*>("mind.search")->setText(QStringLiteral("  ord "));
        QVERIFY(!page.findChild<QWidget*>("mind.orbit")->isVisible());
        // The hidden card could not show a fading picture on itself, so the veil lies on the
        // card's parent.
        QVERIFY(fadesOver(page.findChild<QWidget*>("mind.orbit")->parentWidget()));
        QCOMPARE(page.findChildren<QLText*>("mind.result").size(), 2);  // Order flow, Records
        // A keystroke that keeps the matches keeps their rows.
        const qsizetype madeResults = page.resultRows()->madeCount();
        // Pointers are compared after the next keystroke: the same widgets must remain, not equal
        // new ones.
        const QList<QLText*> results = page.findChildren<QLText*>("mind.result");
        page.findChild<QLineEdit*>("mind.search")->setText(QStringLiteral("ord"));
        QCOMPARE(page.resultRows()->madeCount(), madeResults);
        QCOMPARE(page.findChildren<QLText*>("mind.result"), results);
        QTest::mouseClick(page.findChild<QWidget*>("mind.results.orbit"), Qt::LeftButton);
        QVERIFY(page.full());
        QVERIFY(page.findChild<QWidget*>("mind.full")->isVisible());
        QVERIFY(fadesOver(page.findChild<QWidget*>("mind.full")));
        QTest::mouseClick(page.findChild<QWidget*>("mind.full.close"), Qt::LeftButton);
        QVERIFY(!page.full());
        QVERIFY(fadesOver(&page));
        // Once faded, the pictures are gone.
        QTRY_VERIFY(page.findChildren<QLabel*>("mind.fade").isEmpty());

        // The doors push their pages inside the place.
        page.findChild<QLineEdit*>("mind.search")->clear();
        QTest::mouseClick(page.findChild<QWidget*>("mind.door.business and rules"), Qt::LeftButton);
        QCOMPARE(page.depth(), 1);
        QVERIFY(page.findChild<QWidget*>("business.page"));
        QVERIFY(page.goBack());
        QTest::mouseClick(page.findChild<QWidget*>("mind.door.bots"), Qt::LeftButton);
        QCOMPARE(page.findChildren<QWidget*>("mind.bots.row").size(), 1);
        // A change of the bots keeps the row of a bot that stays, with its new name.
        auto* bots = page.findChild<MindBotsView*>();
        QWidget* nova = page.findChildren<QWidget*>("mind.bots.row").first();
        const qsizetype madeBots = bots->rows()->madeCount();
        account->model().setAgents({bot("nova", "Nova Prime", QStringLiteral("user")), bot("ordell", "Ordell", QStringLiteral("team"))});
        // No row was made for the new name, and the pointer below is the same: the row was updated
        // in place.
        QCOMPARE(bots->rows()->madeCount(), madeBots);
        QCOMPARE(page.findChildren<QWidget*>("mind.bots.row").first(), nova);
        QCOMPARE(nova->accessibleName(), account->model().displayName(account->model().agents().first()));
        // A bot of the Bots page opens its own page by route, pushed inside the place.
        QTest::mouseClick(page.findChildren<QWidget*>("mind.bots.row").first(), Qt::LeftButton);
        QCOMPARE(page.depth(), 2);
        QCOMPARE(navigator.paged.last(), Route::of(Route::Kind::botPage, QStringLiteral("nova")));
        // Two steps back: from the bot's page to the Bots page, then to the top.
        page.goBack();
        QVERIFY(page.goBack());

        // The Notes door opens the notes list on the page's search, with the summary it read.
        QTest::mouseClick(page.findChild<QWidget*>("mind.door.notes"), Qt::LeftButton);
        const Route notes = navigator.paged.last();
        QCOMPARE(notes.kind, Route::Kind::notes);
        QCOMPARE(notes.id, QString());
        // The summary travels in the route's record, so the notes list starts from the same 1234
        // that the door shows.
        QCOMPARE(notes.record.value<MindBrain>().factCount, std::optional<qint64>(1234));
    }

    void failedReadOffersTryAgainAndKeepsTheLastSummary() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        account->model().setAgents({bot("nova", "Nova", QStringLiteral("user"))});
        world.service().on("GET", "/api/world/brain", FakeService::Response::json(R"({"error":"down for a bit"})", 500));
        world.service().on("GET", compactPath, FakeService::Response::json(compactGraph));
        RouteRecorder navigator(world.context(), world.kit(), account);
        // No makers are given, so the page has to work without a card or a full view.
        MindView page(*account, world.kit(), navigator, {});
        QSignalSpy reloaded(&page, &MindView::reloaded);
        page.show();
        QVERIFY(reloaded.wait(QLTest::waitMs));
        QVERIFY(page.failed());
        QCOMPARE(page.sentence(), QStringLiteral("I could not read what I know right now."));
        QVERIFY(page.findChild<QWidget*>("mind.retry")->isVisible());

        world.service().on("GET", "/api/world/brain", FakeService::Response::json(R"({"counts":{"facts":3}})"));
        QTest::mouseClick(page.findChild<QWidget*>("mind.retry"), Qt::LeftButton);
        // wait() returns for the next signal, not for the one already counted, so this is the
        // reload the retry started.
        QVERIFY(reloaded.wait(QLTest::waitMs));
        QCOMPARE(page.sentence(), QStringLiteral("I know 3 things about the business."));
        // A later failure keeps the summary and reports nothing.
        world.service().on("GET", "/api/world/brain", FakeService::Response::json("[]"));
        account->mindFocus().bump();  // a new revision reloads the page
        QVERIFY(reloaded.wait(QLTest::waitMs));
        // The array is answered with 200 but cannot be read as a summary, so this read fails like
        // the 500 did. With a summary held, the old one is kept and failed() stays false.
        QVERIFY(!page.failed());
        QCOMPARE(page.sentence(), QStringLiteral("I know 3 things about the business."));
        // The first load, the retry and the bump: three reads, none repeated on failure.
        QCOMPARE(world.service().count("GET", "/api/world/brain"), 3);

        // A new count rolls its figures in the sentence and on the Notes door, on the loads' spring.
        world.service().on("GET", "/api/world/brain", FakeService::Response::json(R"({"counts":{"facts":5}})"));
        account->mindFocus().bump();
        QVERIFY(reloaded.wait(QLTest::waitMs));
        for (const char* name : {"mind.sentence", "mind.door.notes.count"}) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(page.findChild<QLText*>(name));
            QVERIFY2(run && run->transition == QLTransition::Transition::roll, name);
            QCOMPARE(run->animation.response, 0.5);
            QCOMPARE(run->animation.dampingFraction, 1.0);
        }
        QCOMPARE(page.findChild<QLText*>("mind.sentence")->text(), QStringLiteral("I know 5 things about the business."));
    }

    void focusAskedBeforeAGraphOpensOnceOneArrives() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        account->model().setAgents({bot("nova", "Nova", QStringLiteral("user"))});
        world.service().on("GET", "/api/world/brain", FakeService::Response::json("{}"));
        const auto graph = FakeService::hold();
        world.service().on("GET", compactPath, FakeService::Response::json(compactGraph).held(graph));
        // Gets one entry for each full view that is built, so the last entry is the focus of the
        // latest opening.
        QList<std::optional<QString>> focuses;
        MindGraphMakers makers;
        makers.full = [&focuses](const OrbitGraph&, OrbitCamera&, std::optional<QString> focus, const QHash<QString, double>&,
                                 std::function<void()>, QWidget* parent) -> MindGraphFull {
            focuses.append(focus);
            return MindGraphFull{new QWidget(parent), {}, {}};
        };
        RouteRecorder navigator(world.context(), world.kit(), account);
        MindView page(*account, world.kit(), navigator, makers);
        page.show();
        // The graph request is held at the service from here, so the page is certain to have no
        // graph when the focus is asked.
        QTRY_COMPARE(graph->waiting(), 1);
        account->mindFocus().setSlug(QStringLiteral("memory:records"));
        QVERIFY(!page.full());  // no graph yet: the focus waits
        // The page has taken the slug from the shared focus and keeps it itself; left there, it
        // could be taken a second time.
        QVERIFY(!account->mindFocus().slug());
        graph->release();
        QTRY_VERIFY(page.full());
        QCOMPARE(focuses.last(), std::optional<QString>(QStringLiteral("memory:records")));
        page.setFull(false);
        // Closing forgets the focus, so the next opening does not jump back to Records.
        QVERIFY(!page.focusSlug());
        // With a graph held, a new ask opens at once.
        account->mindFocus().setSlug(QStringLiteral("bot:nova"));
        // No wait is needed: the page opens within the call that set the slug.
        QVERIFY(page.full());
        QCOMPARE(focuses.last(), std::optional<QString>(QStringLiteral("bot:nova")));
    }

    void fullGraphLivesAcrossReloads() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        account->model().setAgents({bot("nova", "Nova", QStringLiteral("user"))});
        world.service().on("GET", "/api/world/brain", FakeService::Response::json("{}"));
        world.service().on("GET", compactPath, FakeService::Response::json(compactGraph));
        // The note reader: a text the owner types into.
        QPointer<QPlainTextEdit> typing;
        MindGraphMakers makers;
        // The real graph view is used here, with a reader that is a plain text editor. Its pointer
        // clears itself if the editor is deleted, which is how the test learns of a rebuilt view.
        MindOrbit::fill(makers, *account, world.kit(), [&typing](const OrbitGraph::Node&, OrbitFull::Related, QWidget* parent) -> QWidget* {
            typing = new QPlainTextEdit(parent);
            return typing;
        });
        RouteRecorder navigator(world.context(), world.kit(), account);
        MindView page(*account, world.kit(), navigator, makers);
        QSignalSpy reloaded(&page, &MindView::reloaded);
        page.resize(900, 800);
        page.show();
        QVERIFY(reloaded.wait(QLTest::waitMs));
        page.setFull(true);
        QPointer<OrbitFull> full = page.findChild<OrbitFull*>();
        QVERIFY(full);
        // Records found and chosen, its note open with words typed, the search open again with a query.
        full->findChild<QAbstractButton*>("orbit.search")->click();
        auto* search = full->findChild<OrbitSearchPanel*>("orbit.searchPanel");
        QTest::keyClicks(search->field(), QStringLiteral("rec"));
        // Return in the field chooses the match; Return on the graph itself, further down, opens
        // the note.
        QTest::keyClick(search->field(), Qt::Key_Return);
        QCOMPARE(full->state().selectedNode()->slug, QStringLiteral("memory:records"));
        QTest::keyClick(full, Qt::Key_Return);
        QVERIFY(typing);
        typing->setPlainText(QStringLiteral("Half a thought"));

        // The same graph on a new revision, then a changed one on the periodic refresh.
        account->mindFocus().bump();
        QVERIFY(reloaded.wait(QLTest::waitMs));
        QByteArray changed = compactGraph;
        // Adds a column of change times before the flags, with a value in the second place only,
        // which is memory:records. The slugs, names and edges stay the same.
        changed.replace(R"("flags")", R"("updatedAt":[0,1700000000,0,0,0],"flags")");
        world.service().on("GET", compactPath, FakeService::Response::json(changed));
        QVERIFY(await(page.refreshGraph()).ok());
        // Widgets given to deleteLater() die only when this event is delivered. Without the flush
        // the pointers below could still look alive although the view had been replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(full);
        QCOMPARE(page.findChildren<OrbitFull*>().size(), 1);
        QVERIFY(typing);
        QCOMPARE(typing->toPlainText(), QStringLiteral("Half a thought"));
        QCOMPARE(full->state().selectedNode()->slug, QStringLiteral("memory:records"));
        // The view shows the new graph and its pulse.
        QVERIFY(full->state().graph().nodes.at(1).updatedAt.has_value());
        QCOMPARE(full->scene()->inputs().pulses.keys(), QStringList{"memory:records"});
    }

    void refreshPulsesChangedNotesOnly() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        account->model().setAgents({bot("nova", "Nova", QStringLiteral("user"))});
        world.service().on("GET", "/api/world/brain", FakeService::Response::json("{}"));
        world.service().on("GET", compactPath, FakeService::Response::json(compactGraph));
        RouteRecorder navigator(world.context(), world.kit(), account);
        MindView page(*account, world.kit(), navigator, {});
        QSignalSpy reloaded(&page, &MindView::reloaded);
        page.show();
        QVERIFY(reloaded.wait(QLTest::waitMs));
        // The timer runs while the page shows in an active application, every 60 s.
        auto* timer = page.findChild<QTimer*>("mind.refreshTimer");
        QCOMPARE(timer->interval(), 60000);
        // Whether the application counts as active depends on where the tests run, so the timer is
        // compared with the state instead of being expected to run.
        QCOMPARE(timer->isActive(), QGuiApplication::applicationState() == Qt::ApplicationActive);
        // The same graph again: nothing changes, nothing moves.
        auto* status = page.findChild<QWidget*>("mind.status");
        QVERIFY(await(page.refreshGraph()).ok());
        // The first load brought these nodes already; pulses are for changes against the graph
        // held, and there are none.
        QVERIFY(page.pulses().isEmpty());
        QVERIFY(!QLTransition::running(status));
        // Records changed: it alone pulses, and the page takes the new graph on the refresh's spring.
        QByteArray changed = compactGraph;
        changed.replace(R"("flags")", R"("updatedAt":[0,1700000000,0,0,0],"flags")");
        world.service().on("GET", compactPath, FakeService::Response::json(changed));
        QVERIFY(await(page.refreshGraph()).ok());
        QCOMPARE(page.pulses().keys(), QStringList{"memory:records"});
        QVERIFY(QLTransition::running(status));
        // A whole reload that brings another graph takes it on the graph's spring too.
        QTRY_VERIFY_WITH_TIMEOUT(!QLTransition::running(status), QLTest::waitMs);
        QByteArray again = compactGraph;
        // A time that differs from the last one, so the reload meets a changed graph and not the
        // one it holds.
        again.replace(R"("flags")", R"("updatedAt":[0,1700000500,0,0,0],"flags")");
        world.service().on("GET", compactPath, FakeService::Response::json(again));
        // The earlier spring had settled before this, so a running one must come from the reload.
        QVERIFY(await(page.reloadAll()).ok());
        QVERIFY(QLTransition::running(status));
        page.hide();
        // The next refresh must not go out for a page nobody sees.
        QVERIFY(!timer->isActive());
    }
};

QL_TEST(TestMindPage)
#include "tst_MindPage.moc"
