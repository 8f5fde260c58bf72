// What needs a look in a graph, and the needs-a-look card against a local server: texts of each kind
// of item, stepping to the end, "Link them" with a missing suggestion or a failure, and "Still true"
// with its one note key.

#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Mind/NeedsLookCard.h"
#include "tests/Graph/OrbitFixtures.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

using namespace OrbitFixtures;
using Item = NeedsLook::Item;
using Response = FakeService::Response;
// Each test builds a small graph, wraps it in a card that talks to a fake server in the same
// process, and drives it by finding child widgets by object name and clicking them. The fixture
// records what the card reports through its hooks, so a test can check the card's state, the hook
// calls and the requests the server received. Network answers arrive through the event loop, so
// those tests wait with the QTRY macros after a click. Two tests need no card: one checks the item
// list computed from a graph, the other the wording of single items. The metatype declarations let
// Qt Test carry these types as data columns.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(NeedsLook::Item)
Q_DECLARE_METATYPE(FakeService::Response)


namespace {

const QString suggestionsPath = QStringLiteral("/api/world/brain/graph/suggestions");

// n0 stale, n1 (memory:n1, with a ref id) stale, a suggestion between n0 and n1.
OrbitGraph reviewGraph() {
    // This node has no ref, so a confirmation has to take its key from the slug: "memory:plans"
    // becomes "plans".
    OrbitGraph::Node first = node("memory:plans", "Plans");
    first.stale = true;
    OrbitGraph::Node second = node("memory:n1", "Budget");
    second.stale = true;
    // The space in the id is deliberate: it shows up as "ref%207" in the confirm path, which
    // proves that the id is encoded.
    second.ref = OrbitGraph::Ref{QStringLiteral("memory"), QStringLiteral("ref 7")};
    OrbitGraph made = graph({first, second});
    made.suggestions = QList<OrbitGraph::Suggestion>{{QStringLiteral("s1"), QStringLiteral("memory:plans"), QStringLiteral("memory:n1"), QStringList{"q1"}}};
    return made;
}

// A missing label reads as an empty string, so a comparison with expected text fails cleanly
// instead of dereferencing null.
QString shown(const QWidget& card, const char* name) {
    const auto* text = card.findChild<QLText*>(QString::fromLatin1(name));
    return text ? text->text() : QString();
}

// Gives null when no descendant has this name, and callers use the result directly, so the name
// must exist on the card at that point.
QAbstractButton* button(const QWidget& card, const char* name) { return card.findChild<QAbstractButton*>(QString::fromLatin1(name)); }

}

class TestNeedsLookCard : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeService> service;
    // The API object gets a raw pointer to this, so it has to outlive the net. Members are
    // destroyed in reverse order, which keeps that true at the end as well.
    std::unique_ptr<FixedTokens> tokens;
    std::unique_ptr<TestNet> net;
    // Node indexes in the order the card asked for focus, added up over all cards made in one
    // test.
    QList<int> focused;
    int confirmed = 0;

    // The item list comes from the same graph that the card gets, so the node indexes in the items
    // fit that graph. The hooks capture the fixture, and the first focus call has already happened
    // when this returns.
    std::unique_ptr<NeedsLookCard> card(const OrbitGraph& graph) {
        NeedsLookCard::Hooks hooks;
        hooks.focus = [this](int node) { focused << node; };
        hooks.confirmed = [this] { ++confirmed; };
        auto made = std::make_unique<NeedsLookCard>(net->api(service->base(), tokens.get()), graph, NeedsLook::items(graph), hooks);
        made->resize(420, 200);
        made->show();
        return made;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the focus list, count or server routes of another.
    void init() {
        service = std::make_unique<FakeService>();
        tokens = std::make_unique<FixedTokens>();
        net = std::make_unique<TestNet>();
        focused.clear();
        confirmed = 0;
    }
    // Open requests are ended first, then the net goes, and the server last, so nothing is still
    // talking to a server that has been destroyed.
    void cleanup() {
        net->endOpenRequests();
        net.reset();
        service.reset();
    }

    // What needs a look in a graph, in the order the card steps through it.
    void needsLookItems() {
        OrbitGraph graph;
        OrbitGraph::Node a = node(QStringLiteral("a"), QStringLiteral("a"));
        a.stale = true;
        // Two conflicts are listed, but one conflict item is expected, and it names "b". No node
        // here has the slug "c".
        a.conflictsWith = QStringList{"b", "c"};
        a.orphan = true;
        OrbitGraph::Node b = node(QStringLiteral("b"), QStringLiteral("b"));
        b.orphan = true;
        // The slug "a" appears twice, at indexes 0 and 2, to pin down which one a lookup by slug
        // finds.
        graph.nodes = {a, b, node(QStringLiteral("a"), QStringLiteral("a"))};
        graph.suggestions = QList<OrbitGraph::Suggestion>{{QStringLiteral("s1"), QStringLiteral("b"), QStringLiteral("a"), QStringList{"x"}},
                                                          {QStringLiteral("s2"), QStringLiteral("a"), QStringLiteral("gone"), std::nullopt}};
        const auto items = NeedsLook::items(graph);
        using K = NeedsLook::Item::Kind;
        // Three items for the first node, one orphan for "b" and one suggestion. The second
        // suggestion points to "gone", which no node has, so it yields nothing.
        QCOMPARE(items.size(), 5);
        QCOMPARE(items.at(0).kind, K::stale);
        QCOMPARE(items.at(1).kind, K::conflict);
        QCOMPARE(items.at(1).with, QStringLiteral("b"));
        QCOMPARE(items.at(2).kind, K::orphan);
        QCOMPARE(items.at(3).kind, K::orphan);
        QCOMPARE(items.at(3).node, 1);
        QCOMPARE(items.at(4).kind, K::suggestion);
        // A suggestion is resolved from slugs to indexes: it runs from "b" to "a", so node is 1
        // and to is 0.
        QCOMPARE(items.at(4).node, 1);
        QCOMPARE(items.at(4).to, 0);  // the first node of a repeated slug
        QCOMPARE(items.at(4).suggestion->id, QStringLiteral("s1"));
    }

    void texts_data() {
        QTest::addColumn<Item>("item");
        QTest::addColumn<std::optional<qint64>>("staleDays");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        // More terms than the text shows: of these five only x, y and z are expected in the
        // sentence.
        const OrbitGraph::Suggestion five{"s", "a", "b", QStringList{"x", "y", "z", "w", "v"}};
        const OrbitGraph::Suggestion none{"s", "a", "b", std::nullopt};
        // The fields are kind, node, the slug in conflict, the suggestion and the second node's
        // index, where -1 stands for no second node. With no staleDays in the graph, the text
        // falls back to 90.
        QTest::newRow("stale, default days") << Item{Item::Kind::stale, 0, {}, std::nullopt, -1} << std::optional<qint64>()
                                             << "Alpha" << "Not changed in 90 days. Is it still true?";
        QTest::newRow("stale, 30 days") << Item{Item::Kind::stale, 0, {}, std::nullopt, -1} << std::optional<qint64>(30)
                                        << "Alpha" << "Not changed in 30 days. Is it still true?";
        QTest::newRow("conflict") << Item{Item::Kind::conflict, 1, "a", std::nullopt, -1} << std::optional<qint64>()
                                  << "Beta" << "Disagrees with another note. Open it and keep the one that is right.";
        QTest::newRow("orphan") << Item{Item::Kind::orphan, 1, {}, std::nullopt, -1} << std::optional<qint64>()
                                << "Beta" << "Nothing links here and no bot uses it.";
        QTest::newRow("five terms") << Item{Item::Kind::suggestion, 0, {}, five, 1} << std::optional<qint64>()
                                    << "Alpha and Beta" << "These look related: both mention x, y, z.";
        QTest::newRow("no terms") << Item{Item::Kind::suggestion, 0, {}, none, 1} << std::optional<qint64>()
                                  << "Alpha and Beta" << "These look related.";
    }
    void texts() {
        QFETCH(Item, item);
        QFETCH(std::optional<qint64>, staleDays);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        OrbitGraph g = graph({node("a", "Alpha"), node("b", "Beta")});
        g.staleDays = staleDays;
        QCOMPARE(NeedsLookCard::title(g, item), title);
        QCOMPARE(NeedsLookCard::detail(g, item), detail);
    }

    void stepsToTheEndAndFocusesEachItem() {
        const auto made = card(reviewGraph());
        // The first item takes focus without a click.
        QCOMPARE(focused, QList<int>{0});
        QCOMPARE(shown(*made, "needslook.step"), QStringLiteral("1 of 3"));
        QCOMPARE(made->findChild<QLText*>(QStringLiteral("needslook.step"))->textFont(), QLFont::monospacedDigits(QLFont::footnote()));
        // The quiet actions on the kit's glass, the one that settles in ink.
        for (const char* name : {"needslook.open", "needslook.dismiss", "needslook.close"})
            QCOMPARE(made->findChild<QLCapsuleButton*>(QString::fromLatin1(name))->look(), QLCapsuleButton::Look::glass);
        QCOMPARE(made->findChild<QLCapsuleButton*>(QStringLiteral("needslook.confirm"))->look(), QLCapsuleButton::Look::ink);
        button(*made, "needslook.next")->click();
        QCOMPARE(focused, (QList<int>{0, 1}));
        button(*made, "needslook.next")->click();
        QCOMPARE(shown(*made, "needslook.step"), QStringLiteral("3 of 3"));
        QCOMPARE(shown(*made, "needslook.title"), QStringLiteral("Plans and Budget"));
        button(*made, "needslook.next")->click();
        QCOMPARE(shown(*made, "needslook.done"), QStringLiteral("Everything checks out."));
        // The suggestion focuses its first node, index 0, again. The last click, which reaches the
        // end, adds no entry.
        QCOMPARE(focused, (QList<int>{0, 1, 0}));

        const auto empty = card(graph({node("a", "Alpha")}));
        QCOMPARE(shown(*empty, "needslook.done"), QStringLiteral("Everything checks out."));
        // The three entries are from the card above, as both cards write to the same list.
        QCOMPARE(focused.size(), 3);  // an empty list focuses nothing
    }

    // The step column is zero-based: the suggestion is step 2 and 3 is past the last item. Both
    // 404 answers count as settled, since a suggestion that no longer exists needs no decision. An
    // empty problem means that none is expected.
    void linkThem_data() {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("problem");
        QTest::newRow("done") << Response::json("{}") << 3 << "";
        QTest::newRow("empty answer") << Response::empty(204) << 3 << "";
        QTest::newRow("suggestion gone") << Response::json(R"({"error":"no such suggestion"})", 404) << 3 << "";
        QTest::newRow("route missing") << Response::html(404) << 3 << "";
        // The server's own words are not shown for a 500, but they are for the 403 in the next
        // row.
        QTest::newRow("server failure") << Response::json(R"({"error":"the graph is busy now"})", 500) << 2
                                      << "The server could not do that right now. Try again.";
        QTest::newRow("refused with words") << Response::json(R"({"error":"You may not link these."})", 403) << 2 << "You may not link these.";
    }
    void linkThem() {
        QFETCH(Response, answer);
        QFETCH(int, step);
        QFETCH(QString, problem);
        service->on("POST", suggestionsPath, answer);
        const auto made = card(reviewGraph());
        // Two clicks pass the two stale notes and reach the suggestion, the step where the link
        // button is used.
        button(*made, "needslook.next")->click();
        button(*made, "needslook.next")->click();
        QSignalSpy changed(made.get(), &NeedsLookCard::changed);
        button(*made, "needslook.link")->click();
        // This can be checked right after the click because the answer is only handled once the
        // event loop runs, in the QTRY below.
        QVERIFY(made->working());
        QVERIFY(!button(*made, "needslook.next")->isEnabled());  // the whole row waits
        QTRY_VERIFY(!made->working());
        QCOMPARE(made->step(), step);
        QCOMPARE(made->problem().value_or(QString()), problem);
        if (!problem.isEmpty()) {
            QCOMPARE(shown(*made, "needslook.problem"), problem);
            // After a failure the card stays on the item and the button works again, so the user
            // can retry.
            QVERIFY(button(*made, "needslook.link")->isEnabled());
        }
        const auto sent = service->requests("POST", suggestionsPath);
        // One request even in the failure rows: the card does not retry by itself.
        QCOMPARE(sent.size(), 1);
        // Compared as parsed objects, so the order of keys in the body does not matter.
        QCOMPARE(Json::parse(sent.first().body).toObject(), (QJsonObject{{"id", "s1"}, {"action", "accept"}}));
        QCOMPARE(sent.first().header("authorization"), QStringLiteral("Bearer token-1"));
    }

    // Dismissing posts to the same path as linking and differs in the action value. It also moves
    // on to the end, step 3.
    void notRelatedDismisses() {
        service->on("POST", suggestionsPath, Response::json("{}"));
        const auto made = card(reviewGraph());
        button(*made, "needslook.next")->click();
        button(*made, "needslook.next")->click();
        button(*made, "needslook.dismiss")->click();
        QTRY_COMPARE(made->step(), 3);
        QCOMPARE(Json::parse(service->requests("POST", suggestionsPath).first().body)[QStringLiteral("action")].toString(), QStringLiteral("dismiss"));
    }

    void stillTrueConfirmsTheNoteKey() {
        service->on("POST", "/api/world/brain/plans/confirm", Response::empty(204));
        service->on("POST", "/api/world/brain/ref%207/confirm", Response::json(R"({"error":"That note is gone now."})", 404));
        const auto made = card(reviewGraph());
        button(*made, "needslook.confirm")->click();  // memory:plans confirms "plans"
        QTRY_COMPARE(made->step(), 1);
        QCOMPARE(confirmed, 1);
        const auto first = service->requests("POST", "/api/world/brain/plans/confirm");
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().body, QByteArray("{}"));
        QCOMPARE(first.first().header("content-type"), QStringLiteral("application/json"));

        button(*made, "needslook.confirm")->click();  // a ref id wins, encoded as one segment
        // Waits for the request to finish rather than for a step change, because this answer
        // leaves the step as it was.
        QTRY_VERIFY(!made->working());
        // Unlike a suggestion, a 404 here is a real failure: the card stays on step 1, shows the
        // server's words and does not call the confirmed hook again.
        QCOMPARE(made->step(), 1);  // no exception for a missing note here
        QCOMPARE(made->problem(), std::optional<QString>("That note is gone now."));
        QCOMPARE(confirmed, 1);
        QCOMPARE(service->count("POST", "/api/world/brain/ref%207/confirm"), 1);
    }
};

// The class has Q_OBJECT inside a .cpp file, so its moc output is included at the end, after the
// full class definition it needs.
QL_TEST(TestNeedsLookCard)
#include "tst_NeedsLookCard.moc"
