// The graph cache against a local server: compact first with its tag, the full form page by page,
// the plain fallback, the account notice, and one fetch shared by every caller.

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Stores/Mind/GraphCache.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QJsonArray>
#include <QTest>

namespace {

using Response = FakeService::Response;

// Drives the graph cache against a fake service that answers by path, and judges it both by the
// graph it returns and by the requests the service saw. A test first registers the answers, then
// loads through the cache, then reads request counts and headers. Service, tokens, notices and
// cache are made anew for each test, so counts start at zero. The compact, paged and plain forms
// have paths of their own, which is how a test tells which one was read.
const QString compactPath = QStringLiteral("/api/world/brain/graph/compact");
const QString firstPage = QStringLiteral("/api/world/brain/graph?full=1&max=5000");
const QString plainPath = QStringLiteral("/api/world/brain/graph?full=1");
// The offset is in nodes, not pages, and is added to the first page's query, so a later page is a
// route of its own to the fake service.
QString pageAt(int offset) { return firstPage + QStringLiteral("&offset=") + QString::number(offset); }

Response tagged(const QByteArray& body, const QByteArray& tag) {
    Response response = Response::json(body);
    response.headers.append({"ETag", tag});
    return response;
}

QByteArray compactOf(const QStringList& slugs) {
    const QJsonArray list = QJsonArray::fromStringList(slugs);
    return Json::serialize(QJsonObject{{QStringLiteral("nodes"), QJsonObject{{QStringLiteral("slug"), list}, {QStringLiteral("name"), list}}},
                                       {QStringLiteral("edges"), QJsonArray()}});
}

// A full page: nodes p<from>..p<to-1>, with the given edges, and the paging fields when given.
QByteArray pageOf(int from, int to, QJsonArray edges = {}, std::optional<int> total = std::nullopt, bool truncated = false) {
    QJsonArray nodes;
    // The range is half open: pageOf(0, 3) gives p0, p1 and p2. Overlapping ranges therefore
    // repeat slugs across pages.
    for (int i = from; i < to; ++i) nodes.append(QJsonObject{{QStringLiteral("slug"), QStringLiteral("p%1").arg(i)}, {QStringLiteral("name"), QStringLiteral("P")}});
    QJsonObject page{{QStringLiteral("nodes"), nodes}, {QStringLiteral("edges"), edges}};
    if (total) page.insert(QStringLiteral("total"), *total);
    if (truncated) page.insert(QStringLiteral("truncated"), true);
    return Json::serialize(page);
}

// The kind plays no part in the merge key: p0>p1 as link and p0>p1 as has count as the same edge
// between pages.
QJsonObject edge(const QString& from, const QString& to, const QString& kind) {
    return {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("kind"), kind}};
}

}

class TestGraphCache : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeService> service;
    // Lent to the cache's API as a raw pointer, so it has to outlive the cache. cleanup() leaves
    // it in place, and the next init() replaces it once the cache is gone.
    std::unique_ptr<FixedTokens> tokens;
    std::unique_ptr<TestNet> net;
    std::unique_ptr<GraphCache> cache;

    void makeCache(std::optional<QString> business = std::nullopt) {
        API::Links links = net->links();
        links.business = std::move(business);
        cache = std::make_unique<GraphCache>(API(service->base(), tokens.get(), links), &net->notices, QStringLiteral("ada@example.com"));
    }
    // Separates two outcomes: a load that did not finish ends the run, while one that finished
    // without a graph gives an empty optional. That lets a test write !load() for "no graph".
    std::optional<OrbitGraph> load() {
        const auto outcome = await(cache->load());
        // QVERIFY leaves the function with a plain return, which a function with a result cannot
        // use.
        if (!outcome.ok()) qFatal("the graph load did not finish");
        return *outcome.value;
    }

private Q_SLOTS:
    void init() {
        service = std::make_unique<FakeService>();
        tokens = std::make_unique<FixedTokens>();
        net = std::make_unique<TestNet>();
        makeCache(QStringLiteral("biz-1"));
    }
    void cleanup() {
        // The cache goes first because it holds a pointer to the notices inside net and talks to
        // the service.
        cache.reset();
        net.reset();
        service.reset();
    }

    void compactWithTagThenNotModified() {
        service->on("GET", compactPath, [](const FakeService::Request& request) {
            // The answer depends on the tag in the request, so the 304 comes only if the cache
            // really sent the tag it got with the first answer.
            if (request.header("If-None-Match") == QLatin1String("\"v1\"")) return Response::empty(304);
            return tagged(compactOf({"a", "b"}), "\"v1\"");
        });
        const auto first = load();
        QVERIFY(first);
        QCOMPARE(first->nodes.size(), 2);
        QCOMPARE(cache->etag(), std::optional<QString>(QStringLiteral("\"v1\"")));
        const auto second = load();
        // A 304 carries no body, so the equal graph can only be the one the cache held.
        QVERIFY(second && *second == *first);
        const auto asked = service->requests("GET", compactPath);
        QCOMPARE(asked.size(), 2);
        QVERIFY(!asked.at(0).hasHeader("If-None-Match"));
        QCOMPARE(asked.at(1).header("If-None-Match"), QStringLiteral("\"v1\""));
        QCOMPARE(asked.at(1).header("x-quorlith-business"), QStringLiteral("biz-1"));
        QCOMPARE(asked.at(1).header("Authorization"), QStringLiteral("Bearer token-1"));
        QCOMPARE(service->count("GET", firstPage), 0);
    }

    void missingCompactRouteFallsBackForGood_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("html");
        // A web page with status 200 counts as a missing route, just as the code in a 404 does:
        // the status alone does not decide.
        QTest::newRow("not on server (html)") << 200 << true;
        QTest::newRow("not on server (code)") << 404 << false;
    }
    void missingCompactRouteFallsBackForGood() {
        QFETCH(int, status);
        QFETCH(bool, html);
        service->on("GET", compactPath, html ? Response::html(status) : Response::json(R"({"code":"not_on_server"})", status));
        service->on("GET", firstPage, tagged(pageOf(0, 3), "\"f1\""));
        QCOMPARE(load()->nodes.size(), 3);
        // From here the cache no longer tries the compact form, so the second load goes straight
        // to the first page and the compact count stays at one.
        QVERIFY(!cache->compact());
        QCOMPARE(load()->nodes.size(), 3);
        QCOMPARE(service->count("GET", compactPath), 1);
        const auto pages = service->requests("GET", firstPage);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(1).header("If-None-Match"), QStringLiteral("\"f1\""));
    }

    void plainNotFoundKeepsTheCompactForm() {
        // A 404 without the not-on-server code is a failure like a 500: with nothing held, this load reads
        // the full form, and the next asks for the compact form again.
        service->onSequence("GET", compactPath, {Response::json(R"({"error":"nope"})", 404), tagged(compactOf({"a"}), "\"v1\"")});
        service->on("GET", firstPage, Response::json(pageOf(0, 3)));
        QCOMPARE(load()->nodes.size(), 3);
        QVERIFY(cache->compact());
        QCOMPARE(load()->nodes.size(), 1);
        QCOMPARE(service->count("GET", compactPath), 2);
        QCOMPARE(service->count("GET", firstPage), 1);
    }

    void conditionalFailureIsTheServersWithItsWords_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("404 with words") << 404 << QByteArray(R"({"error":"No graph here yet."})") << QStringLiteral("No graph here yet.");
        QTest::newRow("403 bare") << 403 << QByteArray("{}") << QStringLiteral("The server could not do that right now. Try again.");
        QTest::newRow("409 bare") << 409 << QByteArray("{}") << QStringLiteral("The server could not do that right now. Try again.");
        QTest::newRow("429") << 429 << QByteArray("{}") << QStringLiteral("Too many tries in a row. Wait a minute and try again.");
        QTest::newRow("503") << 503 << QByteArray("{}") << QStringLiteral("That part of quorlith is not set up yet.");
    }
    void conditionalFailureIsTheServersWithItsWords() {
        // The conditional read has no cases of its own for 403, 404 and 409: each is the service failing.
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        service->on("GET", compactPath, Response::json(body, status));
        API api(service->base(), tokens.get(), net->links());
        // This asks the API directly, past the cache, since the cache would answer a failure with
        // a fallback and hide the error. No tag is given, yet the rules for failures are those of
        // a conditional read.
        const auto outcome = await(api.getIfChanged<OrbitGraph>(compactPath, std::nullopt, 45));
        const auto error = outcome.errorAs<APIError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind()), int(APIError::Kind::server));
        QCOMPARE(error->status(), status);
        QCOMPARE(error->text(), text);
    }

    void compactFailureKeepsTheHeldGraph() {
        service->onSequence("GET", compactPath, {tagged(compactOf({"a"}), "\"v1\""), Response::json(R"({"error":"down"})", 500)});
        QVERIFY(load());
        // The second answer is a 500, but a held graph outranks the fallback: it is returned as it
        // is, and neither the paged nor the plain form is asked.
        const auto held = load();
        QVERIFY(held);
        QCOMPARE(held->nodes.first().slug, QStringLiteral("a"));
        QCOMPARE(service->count("GET", firstPage), 0);
        QCOMPARE(service->count("GET", plainPath), 0);
        QVERIFY(cache->compact());
    }

    void pagesAreMergedWithoutDuplicates() {
        service->on("GET", compactPath, Response::html(404));
        // First page 5000 of 12000: its own duplicate edges all stay; later pages give their new nodes
        // and edges whose from>to key is new.
        QJsonArray firstEdges{edge("p0", "p1", "link"), edge("p0", "p1", "has")};
        service->on("GET", firstPage, tagged(pageOf(0, 5000, firstEdges, 12000, true), "\"t\""));
        service->on("GET", pageAt(5000),
                    Response::json(pageOf(4990, 10000, QJsonArray{edge("p0", "p1", "uses"), edge("p5000", "p1", "link"), edge("p5000", "p1", "has")})));
        // The second page starts at p4990, so ten of its 5010 nodes are already known. The next
        // offset is 5000 + 5010 = 10010, by nodes received, not by the 10000 distinct ones.
        service->on("GET", pageAt(10010), Response::json(pageOf(10000, 12000)));
        const auto graph = load();
        QVERIFY(graph);
        QCOMPARE(graph->nodes.size(), 12000);
        // Two edges come from the first page. Of the second page's three, p0>p1 is known whatever
        // its kind, p5000>p1 as link is new, and p5000>p1 as has then repeats that key, so the
        // total is 2 + 1 = 3.
        QCOMPARE(graph->edges.size(), 3);
        QCOMPARE(graph->edges.at(2).kind, std::optional<QString>(QStringLiteral("link")));
        // The first page said truncated, but the merged 5000 + 5000 + 2000 nodes reach the total
        // of 12000, so the result no longer does.
        QCOMPARE(graph->truncated, std::optional<bool>(false));
        QCOMPARE(graph->total, std::optional<qint64>(12000));
        QCOMPARE(service->count("GET", pageAt(5000)), 1);
        QCOMPARE(service->count("GET", pageAt(10010)), 1);
        QCOMPARE(cache->etag(), std::optional<QString>(QStringLiteral("\"t\"")));
    }

    void pagingStopsOnNothingNewAndOnFailure() {
        service->on("GET", compactPath, Response::html(404));
        service->on("GET", firstPage, Response::json(pageOf(0, 10, {}, 30, true)));
        // The second page repeats only known slugs: paging ends, its edge is dropped.
        service->on("GET", pageAt(10), Response::json(pageOf(0, 10, QJsonArray{edge("p1", "p2", "link")})));
        const auto graph = load();
        QCOMPARE(graph->nodes.size(), 10);
        QVERIFY(graph->edges.isEmpty());
        QCOMPARE(graph->truncated, std::optional<bool>(true));

        // A failing page ends the paging with what came so far (a server failure is not repeated).
        cache->clear();
        service->on("GET", pageAt(10), Response::json(R"({"error":"gone wrong"})", 500));
        QCOMPARE(load()->nodes.size(), 10);
        // One request from each of the two loads: the failed page was not asked again within its
        // load.
        QCOMPARE(service->count("GET", pageAt(10)), 2);
    }

    void plainFallbackWhenNothingIsHeld() {
        service->on("GET", compactPath, Response::json(R"({"error":"busy"})", 500));
        service->on("GET", firstPage, Response::json(R"({"error":"busy"})", 500));
        service->on("GET", plainPath, Response::json(pageOf(0, 2)));
        const auto graph = load();
        QVERIFY(graph);
        QCOMPARE(graph->nodes.size(), 2);
        QVERIFY(!cache->etag());
        // A 500 says nothing about whether the route exists, so the compact form stays in use for
        // the next load.
        QVERIFY(cache->compact());
    }

    void emptyAnswerDropsTheGraph() {
        service->onSequence("GET", compactPath, {tagged(compactOf({"a"}), "\"v1\""), tagged(compactOf({}), "\"v2\"")});
        QVERIFY(load());
        // An answer with no nodes means there is no graph: the load finishes, and the held graph
        // goes instead of being kept as it is after a failure.
        QVERIFY(!load());
        QVERIFY(!cache->graph());
        service->on("GET", compactPath, tagged(compactOf({"b"}), "\"v3\""));
        QVERIFY(load());
        // The tag went with the graph. Had it been sent, a 304 would have left the cache with
        // nothing to return.
        QVERIFY(!service->requests("GET", compactPath).last().hasHeader("If-None-Match"));
    }

    void accountNoticeClearsAndDropsLateAnswers() {
        service->on("GET", compactPath, tagged(compactOf({"a"}), "\"v1\""));
        QVERIFY(load());
        net->notices.post(NoticeName::accountChanged);
        // Checked straight after the post, so the clearing has to happen within it and not on a
        // later turn of the event loop.
        QVERIFY(!cache->graph() && !cache->etag());

        // An answer that arrives after the notice belongs to the previous account.
        const auto late = FakeService::hold();
        service->on("GET", compactPath, tagged(compactOf({"old"}), "\"v2\"").held(late));
        auto task = cache->load();
        // The notice must come while the request is in flight, so the test waits until the service
        // holds it.
        QVERIFY(waitUntil([&] { return late->waiting() == 1; }));
        net->notices.post(NoticeName::accountChanged);
        late->release();
        const auto outcome = await(std::move(task));
        QVERIFY(outcome.ok());
        // The load ends without an error but also without the old account's graph, and nothing of
        // it is stored.
        QVERIFY(!*outcome.value);
        QVERIFY(!cache->graph());
        QVERIFY(!service->requests("GET", compactPath).last().hasHeader("If-None-Match"));
    }

    void unauthorizedPostsTheNotice() {
        QSignalSpy posted(&net->notices, &Notices::posted);
        service->on("GET", compactPath, Response::json(R"({"error":"who"})", 401));
        service->on("GET", firstPage, Response::json(R"({"error":"who"})", 401));
        service->on("GET", plainPath, Response::json(R"({"error":"who"})", 401));
        QVERIFY(!load());
        QVERIFY(posted.count() >= 1);
        QCOMPARE(posted.first().first().toString(), NoticeName::unauthorized);
    }

    void oneFetchForEveryCaller() {
        const auto fetching = FakeService::hold();
        service->on("GET", compactPath, tagged(compactOf({"a", "b", "c"}), "\"v1\"").held(fetching));
        auto first = cache->load();
        // The first request is known to be at the service before the second call, so the second
        // has a running fetch to join.
        QVERIFY(waitUntil([&] { return fetching->waiting() == 1; }));
        auto second = cache->load();
        fetching->release();
        const auto a = await(std::move(first));
        const auto b = await(std::move(second));
        QVERIFY(a.ok() && b.ok());
        QCOMPARE((*a.value)->nodes.size(), 3);
        QVERIFY(*a.value == *b.value);
        // Two equal graphs would also come from two fetches; the count proves there was one.
        QCOMPARE(service->count("GET", compactPath), 1);
    }
};

QL_TEST(TestGraphCache)
#include "tst_GraphCache.moc"
