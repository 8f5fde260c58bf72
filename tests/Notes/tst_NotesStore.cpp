// The notes store: listing requests, how cards become notes, the graph merge, the memory fall-back,
// answers of superseded loads, and forgetting with undo.

#include "Quorlith/Stores/Mind/MindFocus.h"
#include "Quorlith/Stores/Notes/NotesListModel.h"
#include "Quorlith/Stores/Notes/NotesStore.h"
#include "Quorlith/Views/OrbitFullState.h"
#include "tests/Notes/NotesFixture.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {
// The slug is used as given, so callers write "memory:" themselves where they want it. The name
// falls back to the slug only when extra has none.
QJsonObject node(const QString& slug, QJsonObject extra = {}) {
    extra.insert(QStringLiteral("slug"), slug);
    if (!extra.contains(QStringLiteral("name"))) extra.insert(QStringLiteral("name"), slug);
    return extra;
}
// Both ends are node slugs in full, prefix included, as the graph's nodes write them.
QJsonObject edge(const QString& from, const QString& to) {
    return {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
}
// Every answer the client asked for has reached it and been read (each reply is gone once read).
bool answered(NotesFixture& f) {
    // A reply released with deleteLater() stays a child of the network manager until its
    // DeferredDelete event is handled. Sending those events first keeps finished replies from
    // being taken for open ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f.account->api().network()->findChildren<QNetworkReply*>().isEmpty();
}
// Keeps the order of the facts, so comparing the result checks order as well as membership.
QStringList slugs(const QList<QLMemoryFact>& facts) {
    QStringList out;
    for (const QLMemoryFact& f : facts) out.append(f.slug);
    return out;
}
// The listing's address without a query. A route or count under it takes in the requests with a
// cursor or search too, so handlers that must tell them apart look at the request's path.
const QString brain = QStringLiteral("/api/world/brain");
}

// Store tests set their routes, call f.loaded() to run one load to its end, then look at f.store.
// Where loads must overlap, they call load() directly and hold answers back. Time for forgetting
// comes from f.clock, which moves only when a test advances it, so the undo delay is tested to the
// millisecond without real waiting.
class TestNotesStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listingPath_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("needs");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "" << false << "newest" << "" << "" << "/api/world/brain?limit=50&sort=newest";
        QTest::newRow("owner is you") << "owner" << false << "newest" << "" << "" << "/api/world/brain?limit=50&sort=newest&from=you";
        QTest::newRow("agent is job") << "agent" << false << "linked" << "" << "" << "/api/world/brain?limit=50&sort=linked&from=job";
        // A filter the store does not know is left out, not passed on, so the whole list is asked
        // for.
        QTest::newRow("unknown filter sends no from") << "other" << false << "newest" << "" << "" << "/api/world/brain?limit=50&sort=newest";
        // The order of the parts is limit, sort, cursor, needs, from, q. The cursor is escaped as
        // one value, so its "&" cannot start a new parameter, and the blanks around the search are
        // trimmed.
        QTest::newRow("needs and cursor in order") << "chat" << true << "newest" << " \tbeans \t" << "c/2&x"
                                                   << "/api/world/brain?limit=50&sort=newest&cursor=c%2F2%26x&needs=look&from=chat&q=beans";
        QTest::newRow("blank search sends no q") << "" << false << "newest" << " \t " << "" << "/api/world/brain?limit=50&sort=newest";
        // "+" is sent as %2B because a bare one is commonly read as a space in a query; real
        // spaces go as %20.
        QTest::newRow("search is a query value") << "" << false << "newest" << "C++ & a=b #1?" << ""
                                                 << "/api/world/brain?limit=50&sort=newest&q=C%2B%2B%20%26%20a%3Db%20%231%3F";
    }
    void listingPath() {
        QFETCH(QString, filter);
        QFETCH(bool, needs);
        QFETCH(QString, sort);
        QFETCH(QString, q);
        QFETCH(QString, cursor);
        QFETCH(QString, path);
        // An empty filter or cursor cell stands for nullopt. The search stays a plain string, and
        // blank means none.
        NotesStore::Query query{filter.isEmpty() ? std::nullopt : std::optional<QString>(filter), needs, sort, q};
        QCOMPARE(NotesStore::listingPath(query, cursor.isEmpty() ? std::nullopt : std::optional<QString>(cursor)), path);
    }

    void factName_data() {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("description");
        QTest::addColumn<QString>("shown");
        // Sixty is the longest name shown whole. One more character and it is cut to 57 plus three
        // dots, which makes sixty again.
        const QString sixty(60, QLatin1Char('a'));
        QTest::newRow("name trimmed") << QVariant(QStringLiteral(" \n Beans \t")) << QVariant() << "Beans";
        // Empty lines before the first words are skipped, and the line found is trimmed.
        QTest::newRow("blank name, description's first line")
            << QVariant(QStringLiteral("   ")) << QVariant(QStringLiteral("\n\n  first line \nsecond")) << "first line";
        QTest::newRow("61 characters cut to 57") << QVariant() << QVariant(sixty + QStringLiteral("b")) << sixty.left(57) + QStringLiteral("...");
        QTest::newRow("60 characters whole") << QVariant() << QVariant(sixty) << sixty;
        // Each repeated character is two code points, four UTF-16 units, but one grapheme. 61 of
        // them are over the limit and 57 remain; a cut by code units would keep far fewer and
        // could split one.
        QTest::newRow("graphemes, not code units")
            << QVariant() << QVariant(QString::fromUtf8("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd").repeated(61))
            << QString::fromUtf8("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd").repeated(57) + QStringLiteral("...");
        QTest::newRow("nothing: the slug") << QVariant() << QVariant() << "the-slug";
        // A line of spaces is not skipped as an empty one is: it counts as the first line, trims
        // to nothing, and the slug is used instead of "later".
        QTest::newRow("first line of spaces: the slug") << QVariant() << QVariant(QStringLiteral("   \nlater")) << "the-slug";
    }
    void factName() {
        QFETCH(QVariant, name);
        QFETCH(QVariant, description);
        QFETCH(QString, shown);
        const auto opt = [](const QVariant& v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        QCOMPARE(NotesStore::factName(opt(name), opt(description), QStringLiteral("the-slug")), shown);
    }

    void factSource_data() {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        // The origin outranks the source: "chat" is ignored once the origin is known.
        QTest::newRow("you is owner") << "you" << "chat" << "owner";
        QTest::newRow("job is agent") << "job" << "" << "agent";
        QTest::newRow("chat") << "chat" << "" << "chat";
        QTest::newRow("import") << "import" << "" << "import";
        // An origin outside the known four is not shown; the card's source stands in for it.
        QTest::newRow("other origin keeps source") << "robot" << "sync" << "sync";
        QTest::newRow("nothing") << "" << "" << "";
    }
    void factSource() {
        QFETCH(QString, origin);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        NotesCard card;
        card.slug = QStringLiteral("s");
        // Empty cells leave the member unset, so the rows test a missing value and not an empty
        // string.
        if (!origin.isEmpty()) card.origin = origin;
        if (!source.isEmpty()) card.source = source;
        QCOMPARE(NotesStore::factSource(card).value_or(QString()), shown);
    }

    void strictCards() {
        // A card without a slug, or with a mistyped value, makes the whole page unreadable.
        QVERIFY_THROWS_EXCEPTION(DecodingError, NotesPage::fromJson(Json::parse(R"({"facts":[{"name":"x"}],"page":{}})")));
        // A number written as a string is not converted; it is refused like any other wrong type.
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 NotesPage::fromJson(Json::parse(R"({"facts":[{"slug":"a","degree":"3"}],"page":{}})")));
        // An explicit null counts as absent and does not spoil the page.
        const NotesPage ok = NotesPage::fromJson(Json::parse(R"({"facts":[{"slug":"a","name":null,"stale":false}],"page":{}})"));
        // The order of the checks matters: at(0) is reached only once facts is known to be there
        // with one card.
        QVERIFY(ok.facts && ok.facts->size() == 1 && !ok.facts->at(0).name && !ok.facts->at(0).needsLook());
    }

    void graphMerge() {
        // Two nodes mapping to one key (the "memory:" slug first), a bot edge, a self-loop and a repeated edge.
        const OrbitGraph graph = OrbitGraph::fromJson(Json::parse(NotesFixture::graph(
            {node(QStringLiteral("memory:a"), {{QStringLiteral("degree"), 4}}),
             node(QStringLiteral("n-a"), {{QStringLiteral("ref"), QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}}}}),
             node(QStringLiteral("memory:b"), {{QStringLiteral("stale"), true}, {QStringLiteral("preview"), QStringLiteral("B text")}}),
             node(QStringLiteral("c"), {{QStringLiteral("kind"), QStringLiteral("doc")}}),
             node(QStringLiteral("bot:zed"), {{QStringLiteral("kind"), QStringLiteral("bot")}})},
            {edge(QStringLiteral("memory:a"), QStringLiteral("memory:b")), edge(QStringLiteral("memory:b"), QStringLiteral("memory:a")),
             edge(QStringLiteral("memory:a"), QStringLiteral("c")), edge(QStringLiteral("memory:a"), QStringLiteral("bot:zed")),
             edge(QStringLiteral("c"), QStringLiteral("c")), edge(QStringLiteral("n-a"), QStringLiteral("nowhere"))})));
        // The two nodes reach the key "a" by different ways: one by dropping "memory:" from its
        // slug, the other through its ref's id.
        QCOMPARE(OrbitFullState::noteKey(graph.nodes.at(0)), QStringLiteral("a"));
        QCOMPARE(OrbitFullState::noteKey(graph.nodes.at(1)), QStringLiteral("a"));
        const auto linked = NotesStore::linkedNotes(graph);
        // Links count in both directions and once per pair, so a-b and b-a give one "b". The bot
        // and the end without a node are left out, while the "doc" node counts as a note. The
        // order is that of the edges.
        QCOMPARE(linked.value(QStringLiteral("a")), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(linked.value(QStringLiteral("b")), QStringList{QStringLiteral("a")});
        // The link from c to itself adds nothing; "a" is here because of the edge a-c read
        // backwards.
        QCOMPARE(linked.value(QStringLiteral("c")), QStringList{QStringLiteral("a")});
        QVERIFY(!linked.contains(QStringLiteral("bot:zed")));
    }

    // The list's rows follow the store's loads by the edits they make: the same page again tells
    // nothing, one renamed note tells its row, a new note is one insert and a forgotten one one removal.
    void listRowsTellOnlyWhatChanged() {
        NotesFixture f;
        QVERIFY(f.store);
        // An empty graph keeps degrees and flags out of the picture, so the cards alone can change
        // a row.
        f.serveGraph({}, {});
        // Replaces the listing's answer for the next load; total follows the number of cards.
        const auto serve = [&f](const QJsonArray& cards) {
            f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page(cards, {{QStringLiteral("total"), cards.size()}})));
        };
        const QJsonArray three{NotesFixture::card(QStringLiteral("a")), NotesFixture::card(QStringLiteral("b")),
                               NotesFixture::card(QStringLiteral("c"))};
        serve(three);
        QVERIFY(f.loaded());
        // The model is made after the first load, so the signals watched below start from a filled
        // list.
        NotesListModel rows(*f.store);
        // The tester checks the model's own consistency while its signals fire, and reports a
        // breach as a test failure.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows.rowCount(), 3);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset), inserted(&rows, &QAbstractItemModel::rowsInserted),
            removed(&rows, &QAbstractItemModel::rowsRemoved), moved(&rows, &QAbstractItemModel::rowsMoved),
            changed(&rows, &QAbstractItemModel::dataChanged);
        // The sum is never reset, so it grows by one per step: 0, 1, 2, 3. A needless extra signal
        // of any of the five kinds shows up even when the expected one came too.
        const auto told = [&] { return reset.size() + inserted.size() + removed.size() + moved.size() + changed.size(); };

        QVERIFY(f.loaded());
        QCOMPARE(told(), 0);

        QJsonArray renamed = three;
        // The slug is the same and the name differs, which must be told as a change to row 1 and
        // not as a removal and an insert.
        renamed[1] = NotesFixture::card(QStringLiteral("b"), {{QStringLiteral("name"), QStringLiteral("Bee")}});
        serve(renamed);
        QVERIFY(f.loaded());
        QCOMPARE(told(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(rows.index(1).data().toString(), QStringLiteral("Bee"));

        renamed.append(NotesFixture::card(QStringLiteral("d")));
        serve(renamed);
        QVERIFY(f.loaded());
        QCOMPARE(told(), 2);
        QCOMPARE(inserted.size(), 1);
        // Arguments are parent, first and last. The new note follows rows 0 to 2, so first is 3.
        QCOMPARE(inserted.first().at(1).toInt(), 3);

        renamed.removeAt(0);
        serve(renamed);
        QVERIFY(f.loaded());
        QCOMPARE(told(), 3);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 0);
        // The rows below moved up through the removal alone; a move signal would have raised the
        // sum to more than three.
        QCOMPARE(rows.note(0).slug, QStringLiteral("b"));
    }

    void loadMergesGraphAndFlags() {
        NotesFixture f;
        QVERIFY(f.store);
        // Node and card disagree on purpose: a is stale here but not on its card, and b has degree
        // 2 here against 7 there. g has no card at all.
        f.serveGraph({node(QStringLiteral("memory:a"), {{QStringLiteral("degree"), 4}, {QStringLiteral("stale"), true}}),
                      node(QStringLiteral("memory:b"), {{QStringLiteral("stale"), true}, {QStringLiteral("degree"), 2}}),
                      node(QStringLiteral("memory:g"), {{QStringLiteral("preview"), QStringLiteral("Only in the graph")}, {QStringLiteral("orphan"), true}})},
                     {edge(QStringLiteral("memory:a"), QStringLiteral("memory:b")), edge(QStringLiteral("memory:a"), QStringLiteral("memory:g"))});
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page(
            {NotesFixture::card(QStringLiteral("a"), {{QStringLiteral("stale"), false}, {QStringLiteral("updatedAt"), QStringLiteral("2026-01-01T00:00:00Z")}}),
             NotesFixture::card(QStringLiteral("b"), {{QStringLiteral("degree"), 7}, {QStringLiteral("conflictsWith"), QJsonArray{QStringLiteral("a")}}, {QStringLiteral("updatedAt"), QStringLiteral("2026-02-01T00:00:00Z")}}),
             NotesFixture::card(QStringLiteral("u"))},
            {{QStringLiteral("total"), 3}})));
        QVERIFY(f.loaded());
        QVERIFY(f.store->read() && f.store->paged() && !f.store->problem());
        QCOMPARE(f.store->pageTotal(), std::optional<qint64>(3));
        // The card decides needs-a-look over the graph; a card without degree falls back to the node's.
        QVERIFY(!f.store->needsLook(QStringLiteral("a")));
        QVERIFY(f.store->needsLook(QStringLiteral("b")));
        // A note without a card: the graph node decides.
        QVERIFY(f.store->needsLook(QStringLiteral("g")));
        QCOMPARE(f.store->degree(QStringLiteral("a")), 4);
        // The card's 7 wins over the node's 2, while a, above, takes its 4 from the graph.
        QCOMPARE(f.store->degree(QStringLiteral("b")), 7);
        QCOMPARE(f.store->degree(QStringLiteral("unknown")), 0);
        // Related: a listed note as it is, a graph-only note made from its node.
        const QList<QLMemoryFact> related = f.store->related(QStringLiteral("a"));
        // Related notes come in the order of the edges, b before g.
        QCOMPARE(slugs(related), (QStringList{QStringLiteral("b"), QStringLiteral("g")}));
        // For a note known only from the graph, the node's preview serves as the description.
        QCOMPARE(related.at(1).description, std::optional<QString>(QStringLiteral("Only in the graph")));
        // Orders: newest puts undated notes last; linked by degree, ties keep their order.
        QCOMPARE(slugs(f.store->ordered(f.store->facts(), QStringLiteral("newest"))),
                 (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("u")}));
        // The degrees are 7 for b and 4 for a, and u has none from either side, so it comes last.
        QCOMPARE(slugs(f.store->ordered(f.store->facts(), QStringLiteral("linked"))),
                 (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("u")}));
    }

    void fallsBackToMemory_data() {
        QTest::addColumn<QByteArray>("listing");
        // Each row is answered with success, so it is the content that makes the store turn to
        // memory: a listing needs both facts and page, and one unreadable card spoils it whole.
        QTest::newRow("no page") << QByteArray(R"({"facts":[]})");
        QTest::newRow("no facts") << QByteArray(R"({"page":{}})");
        QTest::newRow("card without slug") << QByteArray(R"({"facts":[{"name":"x"}],"page":{}})");
    }
    void fallsBackToMemory() {
        QFETCH(QByteArray, listing);
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(listing));
        f.service().on("GET", "/api/world/memory", FakeService::Response::json(NotesFixture::memory(
            {QJsonObject{{"slug", "m1"}, {"name", "Memory one"}, {"description", QJsonValue::Null}}})));
        // The search "q" occurs nowhere in the one memory note, which is listed all the same.
        QVERIFY(f.loaded({std::nullopt, false, QStringLiteral("newest"), QStringLiteral("q")}));
        QVERIFY(!f.store->paged());
        QCOMPARE(slugs(f.store->facts()), QStringList{QStringLiteral("m1")});
        // A fall-back that worked is not reported as a problem.
        QVERIFY(!f.store->problem());
        // Not paged: no further page is asked for.
        f.store->loadMore();
        // loadingMore() turns true within loadMore() itself when a request starts, so no waiting
        // is needed to see that none did.
        QVERIFY(!f.store->loadingMore());
    }

    void emptyListingIsGood() {
        NotesFixture f;
        // An empty facts list beside a page is a complete answer, unlike a missing one.
        f.service().on("GET", brain, FakeService::Response::json(R"({"facts":[],"page":{}})"));
        QVERIFY(f.loaded());
        QVERIFY(f.store->paged() && f.store->facts().isEmpty() && !f.store->next() && !f.store->pageTotal() && !f.store->problem());
        // No request to memory shows that having no notes was not taken for a failure.
        QCOMPARE(f.service().count("GET", "/api/world/memory"), 0);
    }

    void bothFailing() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(R"({"error":"The brain is resting now."})", 500));
        f.service().on("GET", "/api/world/memory", FakeService::Response::json("{}", 500));
        // A load that fails on both sides still ends, and read() becomes true, so "read" means an
        // attempt was finished and not that notes came.
        QVERIFY(f.loaded());
        QVERIFY(f.store->read() && f.store->facts().isEmpty());
        // The store shows its own sentence; the words in the service's error are not passed on.
        QCOMPARE(f.store->problem(), std::optional<QString>(QStringLiteral("I could not read my notes right now.")));
    }

    void furtherPages() {
        NotesFixture f;
        // Both pages share one path, so the handler tells them apart by the cursor, which is the
        // "next" of the first page.
        f.service().on("GET", brain, [](const FakeService::Request& r) {
            if (r.path.contains(QStringLiteral("cursor=p2")))
                return FakeService::Response::json(NotesFixture::page({NotesFixture::card("b", {{"degree", 9}}), NotesFixture::card("c")}));
            return FakeService::Response::json(NotesFixture::page({NotesFixture::card("a"), NotesFixture::card("b")},
                                                                  {{"next", "p2"}, {"total", 10}}));
        });
        QVERIFY(f.loaded());
        f.store->loadMore();
        QVERIFY(f.store->loadingMore());
        f.store->loadMore();  // one at a time
        QVERIFY(waitUntil([&] { return !f.store->loadingMore(); }));
        // One listing and one further page: the second loadMore() sent nothing while the first was
        // still out.
        QCOMPARE(f.service().requests("GET", brain).size(), 2);
        // The repeated slug is not appended but its card replaces the flags; no "total" keeps it, no
        // "next" ends paging.
        QCOMPARE(slugs(f.store->facts()), (QStringList{"a", "b", "c"}));
        // b came first without the degree 9, so this value can only be from the repeated card.
        QCOMPARE(f.store->degree("b"), 9);
        QCOMPARE(f.store->pageTotal(), std::optional<qint64>(10));
        QVERIFY(!f.store->next());
        f.store->loadMore();
        // With no "next" left, loadMore() does nothing at all.
        QVERIFY(!f.store->loadingMore());
    }

    void staleAnswersDropped() {
        // The first search answers late; the second, later search answers first and stays.
        NotesFixture f;
        // A hold keeps an answer back until release(), and waiting() counts the answers kept, so
        // the test alone decides the order in which they arrive.
        const auto old = FakeService::hold();
        f.service().on("GET", brain, [old](const FakeService::Request& r) {
            // The old page also carries a "next", so a late answer applied only in part would
            // still show in the check on next() below.
            if (r.path.contains(QStringLiteral("q=old")))
                return FakeService::Response::json(NotesFixture::page({NotesFixture::card("old")}, {{"next", "x"}})).held(old);
            return FakeService::Response::json(NotesFixture::page({NotesFixture::card("new")}));
        });
        f.store->load({std::nullopt, false, QStringLiteral("newest"), QStringLiteral("old")});
        // The second search starts only after the first has reached the service; otherwise the two
        // would not be sure to overlap.
        QVERIFY(waitUntil([&] { return old->waiting() == 1; }));
        f.store->load({std::nullopt, false, QStringLiteral("newest"), QStringLiteral("new")});
        QVERIFY(waitUntil([&] { return slugs(f.store->facts()) == QStringList{"new"}; }));
        // loading() covers every load still out, not just the latest, so it stays true although
        // the newer notes are already shown.
        QVERIFY(f.store->loading());  // the first search is still out
        old->release();
        QVERIFY(waitUntil([&] { return !f.store->loading(); }));
        QCOMPARE(slugs(f.store->facts()), QStringList{"new"});
        QVERIFY(!f.store->next());
        QCOMPARE(f.store->query().q, QStringLiteral("new"));
    }

    void stalePageNotAppended() {
        NotesFixture f;
        const auto page2 = FakeService::hold();
        // The cursor is tested first, so only the further page is held. The plain first page has a
        // "next", without which loadMore() would ask for nothing.
        f.service().on("GET", brain, [page2](const FakeService::Request& r) {
            if (r.path.contains(QStringLiteral("cursor=")))
                return FakeService::Response::json(NotesFixture::page({NotesFixture::card("page2")})).held(page2);
            if (r.path.contains(QStringLiteral("q=beans"))) return FakeService::Response::json(NotesFixture::page({NotesFixture::card("bean")}));
            return FakeService::Response::json(NotesFixture::page({NotesFixture::card("a")}, {{"next", "n"}}));
        });
        QVERIFY(f.loaded());
        f.store->loadMore();
        QVERIFY(waitUntil([&] { return page2->waiting() == 1; }));
        // The new search replaces the list while the old list's second page is still out.
        f.store->load({std::nullopt, false, QStringLiteral("newest"), QStringLiteral("beans")});
        QVERIFY(waitUntil([&] { return !f.store->loading(); }));
        page2->release();
        // Waiting for answered() makes sure the late page was really read by the client. Without
        // it the check below could pass just because the page had not arrived.
        QVERIFY(waitUntil([&] { return answered(f) && !f.store->loadingMore(); }));
        QCOMPARE(slugs(f.store->facts()), QStringList{"bean"});
    }

    void forgetWithUndo() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page({NotesFixture::card("a"), NotesFixture::card("b")})));
        f.service().on("DELETE", "/api/world/memory", FakeService::Response::empty(204));
        QVERIFY(f.loaded());
        // A copy, so the note stays usable whatever the store does to its list afterwards.
        const QLMemoryFact a = f.store->facts().at(0);
        f.store->forget(a);
        QVERIFY(f.store->hidden("a"));
        f.clock.advance(5000);
        f.store->undoForget();
        QVERIFY(!f.store->hidden("a") && !f.store->pendingForget());
        // This is 15 seconds after forget(), well past the ten-second delay, so a timer that undo
        // had left running would have fired.
        f.clock.advance(10000);
        // No deletion started: the note would be hidden while one runs.
        QVERIFY(!f.store->hidden("a"));
        // Lets a request that had been started reach the service before it is counted; otherwise
        // zero would prove little.
        QCoreApplication::processEvents();
        QCOMPARE(f.service().count("DELETE", "/api/world/memory"), 0);
    }

    void forgetAThenB() {
        NotesFixture f;
        // The second slug holds "&" and "=", which would break the deletion's query if they were
        // not escaped.
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page({NotesFixture::card("a"), NotesFixture::card("b&c=1")})));
        f.service().on("DELETE", "/api/world/memory", FakeService::Response::empty(204));
        QVERIFY(f.loaded());
        // Watched only from here on, so the signals of the load are not counted.
        QSignalSpy changedNotes(f.store.get(), &NotesStore::notesChanged);
        const QLMemoryFact a = f.store->facts().at(0);
        const QLMemoryFact b = f.store->facts().at(1);
        f.store->forget(a);
        f.clock.advance(3000);
        // Only one forgetting can wait at a time: starting B's gives A's up instead of carrying it
        // out early.
        f.store->forget(b);
        // A shows again at once and is never deleted; B takes the bar (its slug goes as one query value).
        QVERIFY(!f.store->hidden("a"));
        QVERIFY(f.store->hidden("b&c=1"));
        QCOMPARE(f.store->pendingForget()->slug, QStringLiteral("b&c=1"));
        f.clock.advance(7000);  // A's own ten seconds are over
        QCoreApplication::processEvents();
        QCOMPARE(f.service().count("DELETE", "/api/world/memory"), 0);
        QVERIFY(!f.store->hidden("a"));
        // B was forgotten at 3000, and the clock now stands at 12999, so 9999 ms have passed for
        // B. The next single millisecond completes the ten seconds.
        f.clock.advance(2999);
        QCOMPARE(f.service().count("DELETE", "/api/world/memory"), 0);
        f.clock.advance(1);
        // Both must hold: notesChanged once for the one deletion, and the bar cleared.
        QVERIFY(waitUntil([&] { return changedNotes.size() == 1 && !f.store->pendingForget(); }));
        const auto deleted = f.service().requests("DELETE", "/api/world/memory");
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.at(0).path, QStringLiteral("/api/world/memory?slug=b%26c%3D1"));
        // One finished deletion moves the revision by one; giving A up did not count.
        QCOMPARE(f.account->mindFocus().revision(), 1);
    }

    void failedForgetBringsTheNoteBack() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page({NotesFixture::card("a")})));
        f.service().on("DELETE", "/api/world/memory", FakeService::Response::json("{}", 500));
        QVERIFY(f.loaded());
        f.store->forget(f.store->facts().at(0));
        // The delay is taken from the store's constant, so this test follows it if it changes,
        // unlike the literal times above.
        f.clock.advance(NotesStore::forgetDelayMs);
        // A failure ends the wait too, so the bar does not stay up for a deletion that will not
        // happen.
        QVERIFY(waitUntil([&] { return !f.store->pendingForget(); }));
        QVERIFY(!f.store->hidden("a"));
        QCOMPARE(f.store->problem(), std::optional<QString>(QStringLiteral("I could not forget that. Try again.")));
        // Forgetting only hides a note until the service agrees. It never left the list, so after
        // a failure it shows again without a new load.
        QCOMPARE(f.store->facts().size(), 1);
    }
};

QL_TEST(TestNotesStore)
#include "tst_NotesStore.moc"
