// The stand-in's memory graph: the compact form and the full form in pages with their tags, the plain
// full form, and decisions on suggested links; both forms decode strictly as the client reads them.

#include "Quorlith/Stores/Mind/NeedsLook.h"
#include "Quorlith/Wire/OrbitCompact.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

namespace {

using StandinHarness::Answer;

const QString compactPath = QStringLiteral("/api/world/brain/graph/compact");
const QString fullPath = QStringLiteral("/api/world/brain/graph?full=1");
// The first arg() fills the size and the second the offset: pagePath(50, 100) ends in
// "max=50&offset=100".
QString pagePath(int max, int offset) { return QStringLiteral("/api/world/brain/graph?full=1&max=%1&offset=%2").arg(max).arg(offset); }

}

// QObject has to stay the first base class, as moc requires with multiple inheritance. The page
// arithmetic in these tests rests on the 120 nodes init() asks for.
class TestGraphRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    Answer get(const QString& path, const QByteArray& tag = {}) {
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Without a tag no If-None-Match header is sent, so the request is unconditional and
        // cannot be answered by a match.
        if (!tag.isEmpty()) headers.append({"If-None-Match", tag});
        return client->send("GET", path, token, std::nullopt, headers);
    }
    // Returns the whole answer instead of checking it, since the tests expect refusals as well as
    // successes.
    Answer decide(const QString& id, const QString& action) {
        return client->send("POST", QStringLiteral("/api/world/brain/graph/suggestions"), token,
                            QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("action"), action}});
    }

private Q_SLOTS:
    void init() {
        // The node count is fixed here; changing it means changing the totals, the offsets and the
        // truncated checks in fullFormInPages().
        const QString failed = open(QStringList{QStringLiteral("--graph-nodes"), QStringLiteral("120")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() {
        close();
    }

    void compactFormWithItsTag() {
        QCOMPARE(client->send("GET", compactPath).status, 401);
        const Answer first = get(compactPath);
        QCOMPARE(first.status, 200);
        QVERIFY(!first.etag.isEmpty());
        const OrbitGraph graph = OrbitCompact::fromJson(Json::parse(first.body)).graph();
        QCOMPARE(graph.nodes.size(), 120);
        QVERIFY(!graph.edges.isEmpty());
        // Every kind of node the demo promises.
        QSet<OrbitGraph::Mark> marks;
        // The set drops repeated marks, so its size counts distinct marks, not nodes.
        for (const auto& node : graph.nodes) marks.insert(node.mark());
        QCOMPARE(marks.size(), 8);
        QVERIFY(graph.nodes.first().ref && graph.nodes.first().slug.startsWith(QLatin1String("bot:")));
        // Each count must be present and above zero, because value_or(0) turns a missing one into
        // a failure.
        QVERIFY(graph.health->stale.value_or(0) > 0 && graph.health->orphans.value_or(0) > 0 && graph.health->conflicts.value_or(0) > 0);

        // Sending back the tag just received gives 304, while a different tag gives the full
        // answer. The inner quotes of the second tag belong to it, as HTTP writes entity tags.
        QCOMPARE(get(compactPath, first.etag).status, 304);
        QCOMPARE(get(compactPath, "\"other\"").status, 200);
    }

    void fullFormInPages() {
        const Answer first = get(pagePath(50, 0));
        QCOMPARE(first.status, 200);
        QVERIFY(!first.etag.isEmpty());
        QCOMPARE(get(pagePath(50, 0), first.etag).status, 304);
        OrbitGraph page = OrbitGraph::fromJson(Json::parse(first.body));
        QCOMPARE(page.nodes.size(), 50);
        // The total is that of the whole graph, 120, although this page holds 50 nodes; truncated
        // says that more nodes follow.
        QCOMPARE(page.total, std::optional<qint64>(120));
        QCOMPARE(page.truncated, std::optional<bool>(true));
        QVERIFY(page.suggestions && !page.suggestions->isEmpty());
        QList<OrbitGraph::Node> nodes = page.nodes;
        int edges = int(page.edges.size());
        // The pages hold 50, 50 and 20 nodes. At offset 50 there are still 20 to come, so
        // truncated is true; at offset 100 the page reaches the end and it is false.
        for (int offset : {50, 100}) {
            const OrbitGraph next = OrbitGraph::fromJson(Json::parse(get(pagePath(50, offset)).body));
            nodes += next.nodes;
            edges += int(next.edges.size());
            QCOMPARE(next.truncated, std::optional<bool>(offset == 50));
        }
        QCOMPARE(nodes.size(), 120);
        const OrbitGraph plain = OrbitGraph::fromJson(Json::parse(get(fullPath).body));
        // Lists compare element by element, so the pages joined in offset order must give the same
        // nodes in the same order as the plain form.
        QCOMPARE(plain.nodes, nodes);
        // The edge counts of the pages are added up, so an edge repeated on two pages or left out
        // of all of them would upset the sum.
        QCOMPARE(int(plain.edges.size()), edges);
        // A page size of zero is refused, not answered with an empty page.
        QCOMPARE(get(QStringLiteral("/api/world/brain/graph?full=1&max=0")).status, 400);
    }

    void suggestionDecisions() {
        // Read before any decision, so that its tag stands for the graph as it was.
        const Answer before = get(compactPath);
        const OrbitGraph graph = OrbitGraph::fromJson(Json::parse(get(fullPath).body));
        const QString id = graph.suggestions->first().id;
        // The unknown action must leave the suggestion in place, since accepting it next still
        // succeeds. Once accepted it is gone, and a second accept gets 404.
        QCOMPARE(decide(id, QStringLiteral("maybe")).status, 400);
        QCOMPARE(decide(id, QStringLiteral("accept")).status, 200);
        QCOMPARE(decide(id, QStringLiteral("accept")).status, 404);
        // The decision changed the graph: the old tag gets the new graph, with the link in it.
        const Answer after = get(compactPath, before.etag);
        QCOMPARE(after.status, 200);
        QVERIFY(after.etag != before.etag);
        const OrbitGraph now = OrbitGraph::fromJson(Json::parse(get(fullPath).body));
        // Accepting moves one link: one suggestion fewer and one edge more.
        QCOMPARE(now.suggestions->size(), graph.suggestions->size() - 1);
        QCOMPARE(now.edges.size(), graph.edges.size() + 1);
        // Something must still need a look after this one suggestion is settled.
        QVERIFY(!NeedsLook::items(now).isEmpty());
    }
};

QL_TEST(TestGraphRoutes)
#include "tst_GraphRoutes.moc"
