// The full view's decisions apart from its widgets: the shown graph with skills hidden, search hits,
// arrow stepping, focus matching, the card's texts and swipes, Escape, reloads, and the settings
// sheet's counts and actions.

#include "Quorlith/Views/OrbitFullState.h"
#include "tests/Graph/OrbitFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace OrbitFixtures;
using Ask = OrbitFullState::Ask;
// Builds small graphs by hand, puts an OrbitFullState through the calls that the full view makes,
// and compares its public fields, with no widget or window involved. Calls change plain state: the
// selection, the flags, the query, and a numbered request that tells the scene where to move.
// Positions refer to the shown graph, which changes when skills are hidden or a graph is reloaded,
// so the checks often go by slug instead. The index comes from appear(), and what is read from it,
// such as link counts and neighbours, needs that call first.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(OrbitGraph::Node)


namespace {

// a(note) - s(skill) - b(note), b - w(app), a - b; plus a rule r linked to a and a bot.
OrbitGraph mixed() {
    // The order here is part of the tests: a is 0, s 1, b 2, w 3, r 4 and the bot 5, and many
    // cases below name nodes by these numbers. The order of the links counts too, since it decides
    // which neighbour of b comes first in the swipe cases.
    OrbitGraph made = graph({node("a", "Alpha plan"), node("s", "Planner skill", QStringLiteral("skill")),
                             node("b", "Beta"), node("w", "Laptop", QStringLiteral("computer")),
                             node("r", "House rule", QStringLiteral("rule")), bot("ops", "Ops")},
                            {edge("a", "s"), edge("s", "b"), edge("b", "w"), edge("a", "b"), edge("r", "a"), edge("bot:ops", "a", QStringLiteral("uses"))});
    made.total = 6;
    // Differs from the 90 days used by default, so a status line reading 30 shows that the graph's
    // own value was taken.
    made.staleDays = 30;
    made.revision = QStringLiteral("rev-1");
    made.communities = QList<OrbitGraph::Community>{{1, QStringLiteral("Plans"), 2, std::nullopt}};
    return made;
}

// Lists the nodes by slug in graph order, so one comparison checks both which nodes are left and
// how they are ordered.
QStringList slugs(const OrbitGraph& graph) {
    QStringList out;
    for (const auto& n : graph.nodes) out << n.slug;
    return out;
}

}

// Each slot builds its own state, so the cases do not depend on the order they run in. A slot
// ending in _data fills the table for the slot of the same name, which then runs once for each
// row.
class TestOrbitFullState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void skillsOffLeaveSkillNodesAndTheirLinksOut() {
        OrbitFullState state(mixed());
        state.appear(std::nullopt);
        state.select(1);
        state.setShowSkills(false);
        QVERIFY(!state.selected());  // switching clears the selection
        const OrbitGraph& shown = state.shown();
        QCOMPARE(slugs(shown), (QStringList{"a", "b", "w", "r", "bot:ops"}));
        // Of the six links, a - s and s - b go with the skill. No new link is made between a and b
        // to stand in for the path through it.
        QCOMPARE(shown.edges.size(), 4);
        for (const auto& e : shown.edges) QVERIFY(e.from != "s" && e.to != "s");
        // The total is carried over as it was, so it stays 6 although five nodes are shown.
        QCOMPARE(shown.total, std::optional<qint64>(6));
        QCOMPARE(shown.revision, std::optional<QString>("rev-1"));
        QVERIFY(shown.communities);
        QVERIFY(!shown.staleDays);  // only the copied fields
        // Search, stepping and the index follow the shown graph.
        state.query = QStringLiteral("plan");
        // With skills on, the same query also finds "Planner skill". Hits are positions in the
        // shown graph, so they must be found again whenever it changes.
        QCOMPARE(state.hits(), QList<int>{0});
        QCOMPARE(state.index()->marks.size(), 5);
        state.setShowSkills(true);
        // The full graph is kept while skills are hidden: switching them back on restores
        // everything, staleDays included.
        QCOMPARE(state.shown(), mixed());
    }

    void searchHits_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("hits");
        QTest::newRow("case and middle") << "PLAN" << QList<int>{0, 1};
        // Spaces and tabs are cut from both ends before matching, while a line break stays part of
        // the query, as the last row shows.
        QTest::newRow("trimmed ends") << " \tbeta  " << QList<int>{2};
        QTest::newRow("only spaces") << "   " << QList<int>{};
        QTest::newRow("never a slug") << "ops" << QList<int>{5};   // the bot is named Ops; its slug bot:ops is not read
        // The computer node is called "Laptop", but its kind counts as plumbing, so search leaves
        // it out even on a full match.
        QTest::newRow("plumbing never") << "laptop" << QList<int>{};
        QTest::newRow("line break is not trimmed") << "beta\n" << QList<int>{};
    }
    void searchHits() {
        QFETCH(QString, query);
        QFETCH(QList<int>, hits);
        OrbitFullState state(mixed());
        state.query = query;
        QCOMPARE(state.hits(), hits);
    }

    // Choosing a hit also tidies up: the search closes, its query is emptied and the needs-a-look
    // mode ends, so that nothing else competes with the chosen node's card.
    void returnInTheFieldChoosesTheFirstHit() {
        QList<OrbitGraph::Node> nodes;
        for (int i = 0; i < 6; ++i) nodes << node(QStringLiteral("n%1").arg(i), QStringLiteral("Plan %1").arg(i));
        OrbitFullState state(graph(nodes));
        state.searching = true;
        state.looking = true;
        state.query = QStringLiteral("plan");
        QCOMPARE(state.hits().size(), 6);
        state.submitSearch();
        QCOMPARE(state.selected(), std::optional<int>(0));
        QVERIFY(!state.searching && state.query.isEmpty() && !state.looking);
        // The fields are the kind, the node and a running number. The number makes a second
        // request for the same node unequal to the first.
        QCOMPARE(state.request, std::optional<Ask>(Ask{Ask::Kind::flyTo, 0, 1}));
        // Nothing found: nothing happens.
        state.query = QStringLiteral("zzz");
        state.submitSearch();
        // Still 1: a search without hits must not use up a number or send the scene anywhere.
        QCOMPARE(state.asks, 1);
    }

    void arrowsSkipPlumbingAndWrap_data() {
        QTest::addColumn<std::optional<int>>("from");
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("to");
        // Candidates: 0 1 2 4 5 (3 is plumbing).
        QTest::newRow("none, right: first") << std::optional<int>() << 1 << 0;
        // Without a selection, a step left starts from the end of the candidates and a step right
        // from their beginning.
        QTest::newRow("none, left: last") << std::optional<int>() << -1 << 5;
        QTest::newRow("over plumbing") << std::optional<int>(2) << 1 << 4;
        QTest::newRow("back over plumbing") << std::optional<int>(4) << -1 << 2;
        QTest::newRow("wraps at the end") << std::optional<int>(5) << 1 << 0;
        QTest::newRow("wraps at the start") << std::optional<int>(0) << -1 << 5;
        // A plumbing node can be selected but is not a candidate, so it has no place to step from,
        // and the step starts over at 0 instead of going on to 4.
        QTest::newRow("from plumbing: as none") << std::optional<int>(3) << 1 << 0;
    }
    void arrowsSkipPlumbingAndWrap() {
        QFETCH(std::optional<int>, from);
        QFETCH(int, by);
        QFETCH(int, to);
        OrbitFullState state(mixed());
        // Plumbing is drawn here, and the arrows must pass over it all the same.
        state.showPlumbing = true;
        state.select(from);
        state.step(by);
        QCOMPARE(state.selected(), std::optional<int>(to));
        // Stepping does more than move the selection: it also asks the scene for the new node.
        QCOMPARE(state.request->node, to);
    }

    void focusMatchesKeyOrSlug_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<std::optional<int>>("match");
        QTest::newRow("slug without memory:") << "x" << std::optional<int>(0);
        QTest::newRow("whole slug") << "memory:x" << std::optional<int>(0);
        QTest::newRow("bot ref id") << "ops" << std::optional<int>(2);
        QTest::newRow("whole bot slug") << "bot:ops" << std::optional<int>(2);
        QTest::newRow("slug of a node with a ref id") << "memory:y" << std::optional<int>(1);
        // Once a node has a ref, its ref id is its key in place of the shortened slug. So "y"
        // finds nothing, while "x" finds memory:x, which was given no ref.
        QTest::newRow("stripped slug of a node with a ref id") << "y" << std::optional<int>();
        QTest::newRow("nothing") << "zzz" << std::optional<int>();
    }
    void focusMatchesKeyOrSlug() {
        QFETCH(QString, focus);
        QFETCH(std::optional<int>, match);
        OrbitGraph::Node withRef = node("memory:y", "Y");
        withRef.ref = OrbitGraph::Ref{QStringLiteral("memory"), QStringLiteral("ref-y")};
        OrbitFullState state(graph({node("memory:x", "X"), withRef, bot("ops", "Ops")}));
        // appear() returns the match and leaves the selecting to its caller, which lets the view
        // wait a moment before it flies in.
        QCOMPARE(state.appear(focus), match);
        // The index must be there even when the focus matched nothing, as links and neighbours are
        // read from it.
        QVERIFY(state.index());
    }

    // exit() returns true only when there was no selection left to clear, which is the caller's
    // sign to close the view. Hence the first call gives false and the second true.
    void escapeClearsThenCloses() {
        OrbitFullState state(mixed());
        state.select(0);
        QVERIFY(!state.exit());
        QVERIFY(!state.selected());
        QVERIFY(state.exit());
    }

    void openingNotes() {
        OrbitFullState state(mixed());
        state.openNode(5);  // a bot from the scene: nothing
        QVERIFY(!state.openNote);
        // A position beyond the end is ignored, so a late click from the scene cannot read outside
        // the node list.
        state.openNode(99);
        QVERIFY(!state.openNote);
        state.openNode(4);
        QCOMPARE(state.openNote->slug, QStringLiteral("r"));
        state.openNote.reset();
        state.select(5);  // Return opens whatever is selected, a bot too
        state.openSelected();
        QCOMPARE(state.openNote->slug, QStringLiteral("bot:ops"));
    }

    // The selection is held on to by slug across a reload. Keeping the number 2 would leave
    // another node selected once b has moved to the front.
    void reloadKeepsTheSelectedNodeBySlug() {
        OrbitFullState state(mixed());
        state.appear(std::nullopt);
        state.select(2);  // b
        OrbitGraph reloaded = mixed();
        reloaded.nodes.move(2, 0);  // b now first
        state.setGraph(reloaded);
        QCOMPARE(state.selected(), std::optional<int>(0));
        QCOMPARE(state.selectedNode()->slug, QStringLiteral("b"));
        // With b removed, position 0 belongs to a. The selection has to be dropped here, or Return
        // would open a note nobody picked.
        reloaded.nodes.removeFirst();  // b gone: so is the selection, and Return opens nothing
        state.setGraph(reloaded);
        QVERIFY(!state.selected() && !state.selectedNode());
        state.openSelected();
        QVERIFY(!state.openNote);
    }

    void cardTexts_data() {
        QTest::addColumn<OrbitGraph::Node>("node");
        QTest::addColumn<qint64>("links");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("status");
        OrbitGraph::Node both = node("n", "N");
        both.stale = true;
        both.conflictsWith = QStringList{"m"};
        OrbitGraph::Node conflict = node("n", "N");
        conflict.conflictsWith = QStringList{"m"};
        // A conflict list that is present but empty is no conflict, so this node falls through to
        // the orphan text.
        OrbitGraph::Node emptyConflict = node("n", "N");
        emptyConflict.conflictsWith = QStringList{};
        emptyConflict.orphan = true;
        OrbitGraph::Node changed = node("n", "N");
        // Exactly two days before the time that cardTexts() passes in, which gives "Changed 2 days
        // ago."
        changed.updatedAt = QStringLiteral("2026-12-14T12:00:00Z");
        // This node is both stale and in conflict, and the card has room for one status: staleness
        // is checked first, then conflicts, then orphans.
        QTest::newRow("stale wins") << both << qint64(0) << "No links yet." << "Not changed in 30 days.";
        QTest::newRow("conflict") << conflict << qint64(1) << "1 link." << "Disagrees with another note.";
        QTest::newRow("orphan") << emptyConflict << qint64(12) << "12 links." << "Nothing links here and no bot uses it.";
        QTest::newRow("changed, no status") << changed << qint64(2) << "2 links. Changed 2 days ago." << "";
    }
    void cardTexts() {
        QFETCH(OrbitGraph::Node, node);
        QFETCH(qint64, links);
        QFETCH(QString, line);
        QFETCH(QString, status);
        OrbitGraph g = mixed();
        OrbitFullState state(g);
        const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
        // The time is an argument, so the wording does not depend on the day the test runs.
        QCOMPARE(OrbitFullState::cardLine(node, links, now), line);
        QCOMPARE(state.statusLine(node).value_or(QString()), status);
    }

    void staleLineCountsNinetyDaysByDefault() {
        OrbitGraph::Node stale = node("n", "N");
        stale.stale = true;
        // No staleDays is set on this graph, unlike in mixed(), so the text falls back to 90.
        OrbitFullState state(graph({stale}));
        QCOMPARE(*state.statusLine(stale), QStringLiteral("Not changed in 90 days."));
    }

    void linksAndRelatedComeFromTheIndex() {
        OrbitFullState state(mixed());
        // A copy, because setShowSkills() below replaces the shown graph that the node was read
        // from.
        const OrbitGraph::Node a = state.shown().nodes.at(0);
        QCOMPARE(state.links(a), 0);  // no index before appearing
        QVERIFY(state.related(a).isEmpty());
        state.appear(std::nullopt);
        QCOMPARE(state.links(a), 4);  // s, b, r, the bot
        QStringList related;
        for (const auto& n : state.related(a)) related << n.slug;
        QCOMPARE(related, (QStringList{"b", "r"}));  // notes, documents and rules only
        state.setShowSkills(false);
        // The link to s is gone from the count, so switching skills must also rebuild the index,
        // without another appear().
        QCOMPARE(state.links(a), 3);
    }

    void swipes_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<std::optional<int>>("selected");
        // From b (index 2): neighbours s, w (plumbing, skipped), a.
        QTest::newRow("down and left: down first") << -55.0 << 70.0 << std::optional<int>();
        // The neighbours come in link order, s - b, b - w, a - b: a swipe left takes the first, s
        // at 1, and a swipe right the last, a at 0.
        QTest::newRow("left: first neighbour") << -55.0 << 0.0 << std::optional<int>(1);
        QTest::newRow("right: last neighbour") << 55.0 << 10.0 << std::optional<int>(0);
        // 50 across and 60 down are both still too short, while 55 across and 70 down are enough.
        QTest::newRow("too short") << 50.0 << 60.0 << std::optional<int>(2);
    }
    void swipes() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(std::optional<int>, selected);
        OrbitFullState state(mixed());
        state.appear(std::nullopt);
        state.select(2);
        state.swipe(width, height);
        QCOMPARE(state.selected(), selected);
    }

    void countsLine_data() {
        QTest::addColumn<int>("notes");
        QTest::addColumn<int>("bots");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("one and one") << 1 << 1 << std::optional<qint64>() << "1 note, 1 bot";
        // 1500 notes are loaded but the total says 2000, so the line gives the total, grouped as
        // 2,000.
        QTest::newRow("partly sent") << 1500 << 0 << std::optional<qint64>(2000) << "2,000 notes, 0 bots";
        // A total smaller than what is loaded cannot be right, so the loaded count of 3 stands.
        QTest::newRow("total below loaded") << 3 << 0 << std::optional<qint64>(1) << "3 notes, 0 bots";
        QTest::newRow("bots not grouped") << 2 << 2000 << std::optional<qint64>() << "2 notes, 2000 bots";
    }
    void countsLine() {
        QFETCH(int, notes);
        QFETCH(int, bots);
        QFETCH(std::optional<qint64>, total);
        QFETCH(QString, text);
        QList<OrbitGraph::Node> nodes;
        // Every second node is a document, so the expected numbers hold only if documents count as
        // notes.
        for (int i = 0; i < notes; ++i) nodes << node(QStringLiteral("n%1").arg(i), "N", i % 2 ? std::optional<QString>("doc") : std::nullopt);
        for (int i = 0; i < bots; ++i) nodes << bot(QStringLiteral("b%1").arg(i), "B");
        OrbitGraph g = graph(nodes);
        g.total = total;
        // The locale is passed in, so the thousands separator does not follow the machine's
        // settings.
        QCOMPARE(OrbitFullState(g).countsText(QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    void needsButtonText() {
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(OrbitFullState::needsText(0, en), QString());
        QCOMPARE(OrbitFullState::needsText(1, en), QStringLiteral("1 needs a look"));
        // The verb follows the number, "needs" for one and "need" for more, and the number is
        // grouped by the locale.
        QCOMPARE(OrbitFullState::needsText(1200, en), QStringLiteral("1,200 need a look"));
    }

    void botChoicesComeFromTheWholeGraph() {
        // Built without bot(), so its id has to come from the slug: "bot:mia" gives "mia", whereas
        // Ops is listed by its ref id.
        OrbitGraph::Node noRef = node("bot:mia", "Mia", QStringLiteral("bot"));
        OrbitGraph g = graph({bot("ops", "Ops"), node("s", "S", QStringLiteral("skill")), noRef});
        OrbitFullState state(g);
        state.setShowSkills(false);
        QCOMPARE(state.botChoices(), (QList<OrbitFullState::BotChoice>{{"ops", "Ops"}, {"mia", "Mia"}}));
    }

    void settingsActions() {
        OrbitFullState state(mixed());
        state.appear(std::nullopt);
        state.settings = true;
        state.select(0);
        state.lookAtNeeds();
        // Looking starts with a clean view: the settings sheet closes and the selection is
        // dropped, leaving the needs-a-look card to choose its first item.
        QVERIFY(state.looking && !state.settings && !state.selected());

        state.forces = OrbitSim::Forces{2, 0.5, 0, 3};
        state.resetForces();
        QCOMPARE(state.forces, OrbitSim::Forces{});

        state.settings = true;
        state.fitToScreen();
        QVERIFY(!state.settings);
        // A fit has no node, hence -1. Its number is 1 because neither selecting, looking nor
        // resetting the forces asked the scene for anything.
        QCOMPARE(state.request, std::optional<Ask>(Ask{Ask::Kind::fit, -1, 1}));

        state.settings = true;
        state.showList();
        QVERIFY(!state.settings && state.outline);
    }

    // Neither a bot nor an app gives replay a step. It opens anyway with an empty replay, so "no
    // steps" and "not replaying" remain two different states.
    void replayOpensEvenWithoutSteps() {
        OrbitFullState state(graph({bot("ops", "Ops"), node("w", "W", QStringLiteral("app"))}));
        state.looking = true;
        state.select(0);
        state.startReplay();
        QVERIFY(state.replay && state.replay->isEmpty());
        QVERIFY(state.hidden.isEmpty() && !state.looking && !state.selected());
        QCOMPARE(state.request->kind, Ask::Kind::fit);

        OrbitFullState notes(mixed());
        notes.startReplay();
        // The computer at 3 and the bot at 5 are not in the set, so they are in view from the
        // first moment of the replay.
        QCOMPARE(notes.hidden, (QSet<int>{0, 1, 2, 4}));  // every dated node starts hidden
        notes.closeReplay();
        // Closing must empty the hidden set as well, or nodes not yet reached by the replay would
        // stay out of the graph.
        QVERIFY(!notes.replay && notes.hidden.isEmpty());
    }

    void needsCardFocusKeepsLooking() {
        OrbitFullState state(mixed());
        state.looking = true;
        state.searching = true;
        state.query = QStringLiteral("x");
        // Used by the needs-a-look card to bring its item into view. It closes the search as
        // choosing a hit does, but the card must stay, so looking is left on.
        state.focusItem(2);
        QVERIFY(state.looking && !state.searching && state.query.isEmpty());
        QCOMPARE(state.request, std::optional<Ask>(Ask{Ask::Kind::flyTo, 2, 1}));
        // The second argument decides whether looking goes on: true keeps it, false ends it as an
        // ordinary choice does.
        state.choose(0, true);
        QVERIFY(state.looking);
        state.choose(0, false);
        QVERIFY(!state.looking);
        // focusItem() and the two choose() calls each took a number, so choosing node 0 twice
        // still made two separate requests.
        QCOMPARE(state.request->n, 3);
    }
};

QL_TEST(TestOrbitFullState)
#include "tst_OrbitFullState.moc"
