// The graph's wire records (strict, all-or-nothing), the marks, changed slugs, community labels, and
// the compact columnar form with its expansion.

#include "Quorlith/Wire/OrbitCompact.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

// Turns JSON text into graph records and checks what comes out, or that decoding throws. The plain
// form is complete after fromJson; the compact form takes a second step, graph(), which builds the
// same OrbitGraph type from columns. Decoding errors and expansion results are therefore tested
// apart. Hand-built nodes serve the tests that need no JSON. Each test makes its own graphs, so
// the tests share no state and can run in any order.
OrbitGraph decode(const QByteArray& json) { return OrbitGraph::fromJson(Json::parse(json)); }
OrbitCompact decodeCompact(const QByteArray& json) { return OrbitCompact::fromJson(Json::parse(json)); }

// The name repeats the slug. An updatedAt left out stays absent, while one given as QString() is
// present but empty; changedSlugs() below relies on being able to pass either.
OrbitGraph::Node note(const QString& slug, std::optional<QString> updatedAt = std::nullopt, std::optional<QString> kind = std::nullopt) {
    OrbitGraph::Node node;
    node.slug = slug;
    node.name = slug;
    node.updatedAt = std::move(updatedAt);
    node.kind = std::move(kind);
    return node;
}

}

// QTest calls each private slot by itself, except those ending in _data: these fill a table first,
// and the slot of the same name then runs once for each row.
class TestOrbitGraph : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesWithOnlyRequiredKeys() {
        const OrbitGraph graph = decode(R"({"nodes":[{"slug":"a","name":"A"}],"edges":[{"from":"a","to":"a"}]})");
        QCOMPARE(graph.nodes.size(), 1);
        // These check that the optionals are empty, not that their values are zero or false: a
        // degree decoded as 0 would fail here.
        QVERIFY(!graph.nodes.first().kind && !graph.nodes.first().degree && !graph.nodes.first().ref);
        QVERIFY(!graph.suggestions && !graph.health && !graph.truncated && !graph.total && !graph.revision);
        QVERIFY(!graph.edges.first().kind);
    }

    void strictDecodingFailsTheWholeGraph_data() {
        QTest::addColumn<QByteArray>("json");
        // The first node is valid and only the second is bad, so the throw shows that a good node
        // does not rescue the graph.
        QTest::newRow("degree as text") << QByteArray(R"({"nodes":[{"slug":"a","name":"A"},{"slug":"b","name":"B","degree":"3"}],"edges":[]})");
        QTest::newRow("null in usedBy") << QByteArray(R"({"nodes":[{"slug":"a","name":"A","usedBy":["x",null]}],"edges":[]})");
        QTest::newRow("0 as boolean") << QByteArray(R"({"nodes":[{"slug":"a","name":"A","stale":0}],"edges":[]})");
        QTest::newRow("fractional degree") << QByteArray(R"({"nodes":[{"slug":"a","name":"A","degree":2.5}],"edges":[]})");
        QTest::newRow("edge without to") << QByteArray(R"({"nodes":[],"edges":[{"from":"a"}]})");
        QTest::newRow("community without id") << QByteArray(R"({"nodes":[],"edges":[],"communities":[{"label":"x"}]})");
        QTest::newRow("no edges") << QByteArray(R"({"nodes":[]})");
    }
    void strictDecodingFailsTheWholeGraph() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decode(json));
    }

    void marksByKind_data() {
        // An invalid QVariant stands for a node without a kind, which a plain QString column could
        // not tell from an empty one.
        QTest::addColumn<QVariant>("kind");
        QTest::addColumn<int>("mark");
        using M = OrbitGraph::Mark;
        QTest::newRow("none") << QVariant() << int(M::note);
        QTest::newRow("memory") << QVariant(QStringLiteral("memory")) << int(M::note);
        // Matching is exact: a capital letter makes the kind unknown, and an unknown kind falls
        // back to the note mark instead of failing.
        QTest::newRow("Bot") << QVariant(QStringLiteral("Bot")) << int(M::note);
        QTest::newRow("docs") << QVariant(QStringLiteral("docs")) << int(M::note);
        QTest::newRow("bot") << QVariant(QStringLiteral("bot")) << int(M::bot);
        QTest::newRow("rules") << QVariant(QStringLiteral("rules")) << int(M::rule);
        QTest::newRow("spirit") << QVariant(QStringLiteral("spirit")) << int(M::spirit);
        QTest::newRow("page") << QVariant(QStringLiteral("page")) << int(M::doc);
        QTest::newRow("playbook") << QVariant(QStringLiteral("playbook")) << int(M::skill);
        QTest::newRow("process") << QVariant(QStringLiteral("process")) << int(M::process);
        // Two kinds share this mark, so a mark cannot be turned back into the kind it came from.
        QTest::newRow("work") << QVariant(QStringLiteral("work")) << int(M::plumbing);
        QTest::newRow("computer") << QVariant(QStringLiteral("computer")) << int(M::plumbing);
    }
    void marksByKind() {
        QFETCH(QVariant, kind);
        QFETCH(int, mark);
        const auto k = kind.isValid() ? std::optional<QString>(kind.toString()) : std::nullopt;
        QCOMPARE(int(note(QStringLiteral("x"), std::nullopt, k).mark()), mark);
        // Raw value 7 is the last one accepted and 8 gives none, so a mark added after plumbing
        // means changing this check as well.
        QVERIFY(!OrbitGraph::markFromRaw(8) && OrbitGraph::markFromRaw(7) == OrbitGraph::Mark::plumbing);
    }

    void changedSlugs() {
        OrbitGraph before = OrbitGraph::made({note("same", "2026-01-01"), note("moved", "2026-01-01"), note("empty")}, {}, {});
        // The node "rule" has the latest date of all and would lead the list if its kind did not
        // keep it out.
        OrbitGraph after = OrbitGraph::made(
            {note("same", "2026-01-01"), note("moved", "2026-01-02"), note("empty", QString()), note("new-undated"),
             note("new-a", "2026-02-01"), note("new-b", "2026-02-01"), note("rule", "2026-03-01", QStringLiteral("rule")),
             note("doc", "2026-01-15", QStringLiteral("page"))},
            {}, {});
        // With no earlier graph there is nothing to compare, so nothing counts as changed. An
        // earlier graph that is merely empty is different: below, it makes its successor's nodes
        // count as new.
        QCOMPARE(after.changedSlugs(nullptr), QStringList());
        // Latest first, ties in node order, the undated last; unchanged, absent-to-empty and rules left out.
        QCOMPARE(after.changedSlugs(&before), (QStringList{"new-a", "new-b", "doc", "moved", "new-undated"}));

        QList<OrbitGraph::Node> many;
        // The days run from 10 to 21, always two digits, so the order of the dates as text is also
        // their order in time.
        for (int i = 0; i < 12; ++i) many.append(note(QStringLiteral("n%1").arg(i), QStringLiteral("2026-01-%1").arg(10 + i)));
        const OrbitGraph empty;
        // Twelve nodes are new but the list stops at eight: n11, dated the 21st, down to n4, dated
        // the 14th. The four oldest drop out.
        QCOMPARE(OrbitGraph::made(many, {}, {}).changedSlugs(&empty),
                 (QStringList{"n11", "n10", "n9", "n8", "n7", "n6", "n5", "n4"}));
    }

    void communityLabelAndEquality() {
        OrbitGraph graph = decode(R"({"nodes":[],"edges":[],"revision":"r1",
            "communities":[{"id":1,"label":"first"},{"id":1,"label":"second"},{"id":2}]})");
        // Two communities carry id 1, and the first in the list wins.
        QCOMPARE(graph.communityLabel(1), std::optional<QString>(QStringLiteral("first")));
        // A community without a label answers just as an unknown id does.
        QCOMPARE(graph.communityLabel(2), std::nullopt);
        QCOMPARE(graph.communityLabel(9), std::nullopt);
        QCOMPARE(graph.communityLabel(std::nullopt), std::nullopt);
        OrbitGraph other = graph;
        QVERIFY(other == graph);
        other.revision = QStringLiteral("r2");
        QVERIFY(!(other == graph));
        const OrbitGraph made = OrbitGraph::made({}, {}, std::nullopt);
        // Made from parts, a graph leaves these absent; one expanded from the compact form gets
        // both filled in.
        QVERIFY(!made.total && !made.truncated);
    }

    // The compact form.

    void compactExpansion() {
        // Columns are matched by position: entry i of each belongs to slug i. All but the slugs
        // may stop early, and the nodes past their end go without that value, as nodes 2 to 5 do
        // for degree.
        const OrbitCompact compact = decodeCompact(R"({
            "revision":"r9","total":2,
            "nodes":{"slug":["bot:ada","note-1","note-2","helper","bot:bea","n5"],
                     "name":["Ada","One","Two","Helper"],
                     "kind":["bot","memory","memory","bot"],
                     "degree":[3,1],
                     "updatedAt":[1700000000,0,-5,1700000000.9],
                     "flags":[0,5,16,8,0,2],
                     "preview":["", "Hello"]},
            "edges":[0,5, 3,5, 5,0, 0,3, 1,7, 2],
            "bots":[{"index":4,"slug":"bot:bea","lead":true},{"index":0,"slug":"bot:zed"},{"index":0,"slug":"bot:ada"},{"index":6,"slug":"bot:ghost"}]
        })");
        const OrbitGraph graph = compact.graph();
        QCOMPARE(graph.nodes.size(), 6);
        // Names: short column falls back to slugs.
        QCOMPARE(graph.nodes.at(5).name, QStringLiteral("n5"));
        // Bot ids: the later entry for an index wins, the prefix goes only from the id, kind "bot" counts.
        QCOMPARE(graph.nodes.at(0).ref, (std::optional<OrbitGraph::Ref>(OrbitGraph::Ref{QStringLiteral("bot"), QStringLiteral("ada")})));
        // No bot entry names index 3; its kind alone makes it a bot, and its slug has no prefix to
        // lose, so the id is the whole slug.
        QCOMPARE(graph.nodes.at(3).ref->id, std::optional<QString>(QStringLiteral("helper")));
        QCOMPARE(graph.nodes.at(0).slug, QStringLiteral("bot:ada"));
        QVERIFY(!graph.nodes.at(1).ref);
        // Edges: out-of-range and odd entries skipped; slugs kept as they are.
        QCOMPARE(graph.edges.size(), 4);
        // Read in pairs, the list gives 0 to 5, 3 to 5, 5 to 0 and 0 to 3. The pair 1 to 7 points
        // past the six nodes, and the last 2 has no partner.
        QCOMPARE(graph.edges.first().from, QStringLiteral("bot:ada"));
        QVERIFY(!graph.edges.first().kind);
        // usedBy only from bot to non-bot, duplicates kept, in edge order.
        QCOMPARE(graph.nodes.at(5).usedBy, std::optional<QStringList>({"ada", "helper"}));
        // The edge 5 to 0 starts at a node that is no bot, and 0 to 3 ends at one that is, so
        // neither adds a user.
        QVERIFY(!graph.nodes.at(0).usedBy && !graph.nodes.at(3).usedBy);
        // Times.
        QCOMPARE(graph.nodes.at(0).updatedAt, std::optional<QString>(QStringLiteral("2023-11-14T22:13:20Z")));
        // The fraction in 1700000000.9 is cut off, not rounded up to the next second.
        QCOMPARE(graph.nodes.at(3).updatedAt, std::optional<QString>(QStringLiteral("2023-11-14T22:13:20Z")));
        // Zero and negative times mean no time at all, not a date in or before 1970.
        QVERIFY(!graph.nodes.at(1).updatedAt && !graph.nodes.at(2).updatedAt);
        // Flags: 5 stale and conflict, 16 lead, 8 nothing, 2 orphan; a set flag is true, else none.
        QCOMPARE(graph.nodes.at(1).stale, std::optional<bool>(true));
        // The flag tells that there is a conflict but not with which node, so the list holds a
        // single empty string.
        QCOMPARE(graph.nodes.at(1).conflictsWith, std::optional<QStringList>(QStringList{QString()}));
        QVERIFY(!graph.nodes.at(1).orphan && !graph.nodes.at(1).lead);
        QCOMPARE(graph.nodes.at(2).lead, std::optional<bool>(true));
        QVERIFY(!graph.nodes.at(3).stale && !graph.nodes.at(3).lead && !graph.nodes.at(3).conflictsWith);
        QCOMPARE(graph.nodes.at(4).lead, std::optional<bool>(true));  // from the bot entry
        QCOMPARE(graph.nodes.at(5).orphan, std::optional<bool>(true));
        // Preview: empty text is none.
        QVERIFY(!graph.nodes.at(0).preview);
        QCOMPARE(graph.nodes.at(1).preview, std::optional<QString>(QStringLiteral("Hello")));
        QCOMPARE(graph.nodes.at(0).degree, std::optional<qint64>(3));
        QVERIFY(!graph.nodes.at(2).degree);
        // The graph.
        QCOMPARE(graph.health, (std::optional<OrbitGraph::Health>(OrbitGraph::Health{1, 1, 1})));
        // The input claims a total of 2 but carries six nodes; the total is raised to the nodes
        // present.
        QCOMPARE(graph.total, std::optional<qint64>(6));
        QCOMPARE(graph.truncated, std::optional<bool>(false));
        QCOMPARE(graph.revision, std::optional<QString>(QStringLiteral("r9")));
        QVERIFY(!graph.suggestions && !graph.staleDays);
    }

    void compactEdgesAndTotals() {
        // The name column must be there but may be empty; leaving it out is an error, as the
        // strict rows below show.
        const OrbitGraph small = decodeCompact(R"({"total":10,"nodes":{"slug":["a","b","c"],"name":[]},"edges":[0,1,1,7,2]})").graph();
        QCOMPARE(small.edges, (QList<OrbitGraph::Edge>{{QStringLiteral("a"), QStringLiteral("b"), std::nullopt}}));
        // A total above the three nodes present is kept as sent.
        QCOMPARE(small.total, std::optional<qint64>(10));
        // Health is present with zero counts even when the input has no flags column.
        QCOMPARE(small.health, (std::optional<OrbitGraph::Health>(OrbitGraph::Health{0, 0, 0})));
        // A negative index is a valid whole number, so it passes decoding and is dropped only when
        // the edges are expanded.
        QVERIFY(decodeCompact(R"({"nodes":{"slug":["a"],"name":["A"]},"edges":[-1,0]})").graph().edges.isEmpty());
        // Without a total in the input, the count of nodes serves.
        QCOMPARE(decodeCompact(R"({"nodes":{"slug":["a"],"name":["A"]},"edges":[]})").graph().total, std::optional<qint64>(1));
    }

    void compactDecodingIsStrict_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no name column") << QByteArray(R"({"nodes":{"slug":["a"]},"edges":[]})");
        // A column may be short, but a gap inside it may not be written as null.
        QTest::newRow("null in a column") << QByteArray(R"({"nodes":{"slug":["a"],"name":["A"],"degree":[null]},"edges":[]})");
        // Flags must be whole numbers, unlike the times, where a fraction is accepted.
        QTest::newRow("fractional flag") << QByteArray(R"({"nodes":{"slug":["a"],"name":["A"],"flags":[1.5]},"edges":[]})");
        QTest::newRow("text degree") << QByteArray(R"({"nodes":{"slug":["a"],"name":["A"],"degree":["2"]},"edges":[]})");
        QTest::newRow("bot without slug") << QByteArray(R"({"nodes":{"slug":["a"],"name":["A"]},"edges":[],"bots":[{"index":0}]})");
        QTest::newRow("no edges") << QByteArray(R"({"nodes":{"slug":["a"],"name":["A"]}})");
    }
    void compactDecodingIsStrict() {
        QFETCH(QByteArray, json);
        // graph() is not called here, so the error has to come from decoding, before any
        // expansion.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeCompact(json));
    }

    void isoSeconds() {
        QCOMPARE(OrbitCompact::isoSeconds(1700000000), QStringLiteral("2023-11-14T22:13:20Z"));
        // A leap day in a century year: 2000 has one because it divides by 400.
        QCOMPARE(OrbitCompact::isoSeconds(951782400), QStringLiteral("2000-02-29T00:00:00Z"));
        QCOMPARE(OrbitCompact::isoSeconds(1.5), QStringLiteral("1970-01-01T00:00:01Z"));
        // Past year 9999 the year grows wider; a time past any date (outside input) stays in range.
        QCOMPARE(OrbitCompact::isoSeconds(253402300800), QStringLiteral("10000-01-01T00:00:00Z"));
        // 1e300 is far beyond a 64-bit integer, and C++ leaves such a conversion undefined, so the
        // value has to be bounded first. The check fixes only the shape of the text, not the year.
        const QString far = OrbitCompact::isoSeconds(1e300);
        QVERIFY2(far.endsWith(QLatin1Char('Z')) && far.size() < 32, qPrintable(far));
    }
};

// The .moc include has to come after the class: moc's code for a Q_OBJECT class in a .cpp file
// needs the full definition, and without it the test would not link.
QL_TEST(TestOrbitGraph)
#include "tst_OrbitGraph.moc"
