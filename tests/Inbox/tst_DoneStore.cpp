/*
 * Checks how the store of settled approvals reads its list page by page from a local service. A
 * load asks for the first page and follows cursors until enough items are held; loadMore then
 * continues from the cursor that is left. The tests set an answer for each path, await the call,
 * and compare the held ids, the cursor and the number of requests sent. Failures are read from the
 * store's state, since the awaited calls still end ok.
 */
#include "Quorlith/Stores/Inbox/DoneStore.h"
#include "tests/Chat/ManualClock.h"
#include "tests/Inbox/InboxFixture.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

QJsonObject settled(const QString& id) {
    return {{"id", id}, {"agentId", "finance"}, {"actionClass", "x"}, {"title", "Pay"}, {"detail", ""},
            {"dangerous", false}, {"createdAt", "2026-03-01T09:00:00Z"}, {"status", "approved"}};
}

// Without a cursor the next member is left out altogether, which the store takes as the end of the
// list.
QByteArray page(const QStringList& ids, const std::optional<QString>& next) {
    QJsonArray items;
    for (const QString& id : ids) items.append(settled(id));
    QJsonObject block{{"limit", 30}};
    if (next) block.insert("next", *next);
    return bytes(QJsonObject{{"items", items}, {"page", block}});
}

// Keeps order and repeats, so a comparison catches a wrong order or a doubled item too.
QStringList idsOf(const QList<Approval>& items) {
    QStringList ids;
    for (const Approval& a : items) ids.append(a.id);
    return ids;
}

const QString first = QStringLiteral("/api/world/approvals/settled?limit=30");

}

class TestDoneStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathEncodesTheCursor() {
        QCOMPARE(DoneStore::settledPath(std::nullopt), first);
        // The space and the slash are percent-encoded, so the cursor stays one query value.
        QCOMPARE(DoneStore::settledPath(QStringLiteral("a b/c")), first + QStringLiteral("&cursor=a%20b%2Fc"));
    }

    void fillsToEightAndMergesWithoutRepeats() {
        InboxNet w;
        DoneStore store(w.api);
        // The held count goes 4 after this page, then 6 (a3 is known, a4 and a5 are new), then 8
        // with a6 and a7.
        w.service.on("GET", first, FakeService::Response::json(page({"a1", "a2", "a2", "a3"}, "c1")));
        w.service.on("GET", DoneStore::settledPath("c1"), FakeService::Response::json(page({"a3", "a4", "a5"}, "c2")));
        w.service.on("GET", DoneStore::settledPath("c2"), FakeService::Response::json(page({"a6", "a7"}, "c3")));
        // Answerable on purpose: if the store asked for this page, a8 and a9 would show up in the
        // list.
        w.service.on("GET", DoneStore::settledPath("c3"), FakeService::Response::json(page({"a8", "a9"}, "c4")));
        QVERIFY(await(store.load({})).ok());
        // Repeats inside the first page stay; a repeat across pages is left out.
        // Eight held after the third page: the filling stops there.
        QCOMPARE(idsOf(store.items()), (QStringList{"a1", "a2", "a2", "a3", "a4", "a5", "a6", "a7"}));
        // The cursor of the last page read is kept, so loadMore can go on from there.
        QCOMPARE(*store.next(), QStringLiteral("c3"));
        QVERIFY(store.loaded() && !store.loading() && !store.problem() && !store.fallback());
        QCOMPARE(w.service.count("GET", DoneStore::settledPath("c3")), 0);
    }

    void fillingStopsAfterFivePages() {
        InboxNet w;
        DoneStore store(w.api);
        // Set without a query, this answer serves the first request and those with a cursor. Each
        // page is empty and names a further one, so only the page limit can end the filling.
        w.service.on("GET", QStringLiteral("/api/world/approvals/settled"), FakeService::Response::json(page({}, "again")));
        QVERIFY(await(store.load({})).ok());
        // The first page and five filling pages: 1 + 5 = 6.
        QCOMPARE(w.service.requests().size(), 6);
        QVERIFY(store.items().isEmpty());
        QCOMPARE(*store.next(), QStringLiteral("again"));
    }

    void missingListFallsBack_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("problem");
        // Either 404 body switches to the fallback, and the server's words are not shown as a
        // problem.
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"Nothing like that here, sorry."})") << true << QString();
        QTest::newRow("not on server") << 404 << QByteArray(R"({"code":"not_on_server"})") << true << QString();
        QTest::newRow("forbidden") << 403 << QByteArray(R"({"error":"You may not see this list."})") << false
                                   << QStringLiteral("You may not see this list.");
        // The status is a success, but an array stands where an object is expected, so it counts
        // as a failure without fallback.
        QTest::newRow("unreadable") << 200 << QByteArray("[]") << false << QStringLiteral("The server sent something unreadable.");
    }
    void missingListFallsBack() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, fallback);
        QFETCH(QString, problem);
        InboxNet w;
        DoneStore store(w.api);
        // A good load first, so that a1 is held and the failing rows can show it is kept.
        w.service.on("GET", first, FakeService::Response::json(page({"a1"}, {})));
        QVERIFY(await(store.load({})).ok());
        w.service.on("GET", first, FakeService::Response::json(body, status));
        const QList<Approval> decided{Approval::fromJson(settled("f1"))};
        QVERIFY(await(store.load(decided)).ok());
        QCOMPARE(store.fallback(), fallback);
        QCOMPARE(store.problem().value_or(QString()), problem);
        // With the fallback, the decided approvals passed to load replace the held list; with
        // another failure, a1 stays and f1 is not used.
        QCOMPARE(idsOf(store.items()), fallback ? QStringList{"f1"} : QStringList{"a1"});
        if (fallback) QVERIFY(!store.next());
    }

    void loadMoreKeepsTheCursorOnFailure() {
        InboxNet w;
        DoneStore store(w.api);
        QStringList many;
        for (int i = 0; i < 8; ++i) many << QStringLiteral("a%1").arg(i);
        w.service.on("GET", first, FakeService::Response::json(page(many, "c1")));
        QVERIFY(await(store.load({})).ok());
        QCOMPARE(w.service.requests().size(), 1);  // eight already: no filling
        w.service.on("GET", DoneStore::settledPath("c1"), FakeService::Response::json("{}", 500));
        QVERIFY(await(store.loadMore()).ok());
        QCOMPARE(*store.problem(), DoneStore::moreFailedText);
        QCOMPARE(*store.next(), QStringLiteral("c1"));
        w.service.on("GET", DoneStore::settledPath("c1"), FakeService::Response::json(page({"b1"}, {})));
        // The failed call left the cursor at c1, so this asks for the same page again and adds b1
        // to the eight held.
        QVERIFY(await(store.tryMoreAgain()).ok());
        QVERIFY(!store.problem() && !store.moreProblem());
        QCOMPARE(store.items().size(), 9);
        QVERIFY(!store.next());
        const int sent = int(w.service.requests().size());
        QVERIFY(await(store.loadMore()).ok());  // no cursor: nothing is asked
        QCOMPARE(int(w.service.requests().size()), sent);
    }

    // A failing further page is asked for again only after a wait that grows with each failure in a
    // row; "Try again" asks at once; a page read well starts the waits over.
    void failedPageWaitsLongerEachTime() {
        InboxNet w;
        ManualClock clock;
        // With a manual clock the waits pass only when the test advances it.
        DoneStore store(w.api, &clock);
        QStringList many;
        for (int i = 0; i < 8; ++i) many << QStringLiteral("a%1").arg(i);
        w.service.on("GET", first, FakeService::Response::json(page(many, "c1")));
        QVERIFY(await(store.load({})).ok());
        const QString more = DoneStore::settledPath("c1");
        w.service.on("GET", more, FakeService::Response::json("{}", 503));
        const auto tries = [&] { return w.service.count("GET", more); };

        QVERIFY(await(store.loadMore()).ok());
        int asked = 1;
        QCOMPARE(tries(), asked);
        QCOMPARE(store.moreProblem(), std::optional<QString>(DoneStore::moreFailedText));
        // After the first failure, 1999 ms still waits and 2000 ms ends the wait; the next call
        // fails as well and doubles it to 4000, then 8000. One request at the start and one in
        // each round make four.
        for (const int wait : {2000, 4000, 8000}) {
            // Within the wait the call ends ok without sending a request.
            QVERIFY(await(store.loadMore()).ok());  // as the list's end comes into view again
            QCOMPARE(tries(), asked);
            clock.advance(wait - 1);
            QVERIFY(store.moreWaiting());
            clock.advance(1);
            QVERIFY(!store.moreWaiting());
            QVERIFY(await(store.loadMore()).ok());
            QCOMPARE(tries(), ++asked);
        }
        QCOMPARE(tries(), 4);
        QVERIFY(store.moreWaiting());
        // The fourth failure started another wait, yet this call sends a fifth request without the
        // clock moving.
        QVERIFY(await(store.tryMoreAgain()).ok());
        QCOMPARE(tries(), 5);

        // The page brings a new cursor, so the list is not at its end when the wait is checked
        // below.
        w.service.on("GET", more, FakeService::Response::json(page({"b1"}, "c2")));
        QVERIFY(await(store.tryMoreAgain()).ok());
        QVERIFY(!store.moreProblem() && !store.moreWaiting());
        QCOMPARE(store.nextMoreWaitMs(), DoneStore::firstMoreWaitMs);
    }

    void replaceDesignTouchesOnlyThatApproval() {
        InboxNet w;
        DoneStore store(w.api);
        w.service.on("GET", first, FakeService::Response::json(page({"a1", "a2"}, {})));
        QVERIFY(await(store.load({})).ok());
        ApprovalDesign design;
        design.auditLine = QStringLiteral("Taken back by you, 9:41.");
        store.replaceDesign("a2", design);
        // No held item has this id, so the call changes nothing.
        store.replaceDesign("zz", design);
        // The neighbour still has no design at all, not an empty one.
        QVERIFY(!store.items().at(0).design);
        QCOMPARE(*store.items().at(1).design->auditLine, *design.auditLine);
    }
};

QL_TEST(TestDoneStore)
#include "tst_DoneStore.moc"
