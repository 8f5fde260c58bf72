#include "Quorlith/Approvals/ApprovalsView.h"
#include "Quorlith/Approvals/HistoryRow.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Stores/Approvals/ApprovalHistoryStore.h"
#include "tests/Approvals/ApprovalScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <mutex>

namespace {

const QString pending = QStringLiteral("/api/world/approvals?status=pending");
const QString everyApproval = QStringLiteral("/api/world/approvals");

// The i-th decided approval, newest first: one minute older per step.
QJsonObject decided(int i, const QString& title = {}) {
    const QDateTime at = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).addSecs(-60LL * i);
    return approvalJson(QStringLiteral("d%1").arg(i, 5, 10, QLatin1Char('0')),
                        {{"status", i % 2 ? "approved" : "rejected"},
                         {"title", title.isEmpty() ? QStringLiteral("Decision %1").arg(i) : title},
                         {"decidedAt", at.toString(Qt::ISODate)}});
}

QByteArray listOf(const QList<QJsonObject>& approvals) {
    QJsonArray array;
    for (const QJsonObject& a : approvals) array.append(a);
    return bytesOf(QJsonObject{{"approvals", array}});
}

// The service's list of every approval, paged by limit and offset when asked; `records` may change
// between reads (the test holds it under `lock`).
struct PagedList {
    std::mutex lock;
    QList<QJsonObject> records;
    bool pages = true;

    FakeService::Handler handler(std::shared_ptr<PagedList> self) {
        return [self](const FakeService::Request& request) {
            const QUrlQuery query(QUrl(request.path).query());
            std::lock_guard held(self->lock);
            if (!self->pages || !query.hasQueryItem(QStringLiteral("limit"))) return FakeService::Response::json(listOf(self->records));
            const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
            const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
            return FakeService::Response::json(listOf(self->records.mid(offset, limit)));
        };
    }
};

std::shared_ptr<PagedList> serve(FakeService& service, int count, bool pages = true) {
    auto list = std::make_shared<PagedList>();
    for (int i = 0; i < count; ++i) list->records.append(decided(i));
    list->pages = pages;
    service.on("GET", everyApproval, list->handler(list));
    return list;
}

int reads(FakeService& service, qsizetype offset) { return service.count("GET", ApprovalHistoryStore::pagePath(offset)); }

}  // namespace

class TestApprovalHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pages follow one another by offset; a further page is asked for once however often the end is
    // reached while it is on its way; a short page ends the list, and so does a page that brings
    // nothing new (a service that sends its whole list whatever is asked).
    void pagesAreReadOnceAndEnd() {
        ApprovalWorld world;
        serve(world.service, 120);
        ApprovalHistoryStore store(world.api);
        await(store.load());
        QCOMPARE(store.items().size(), 50);
        QVERIFY(store.hasMore());
        QCOMPARE(world.service.requests().first().path, QStringLiteral("/api/world/approvals?status=all&limit=50"));

        auto first = store.loadMore();
        auto again = store.loadMore();
        await(std::move(first));
        await(std::move(again));
        QCOMPARE(reads(world.service, 50), 1);
        QCOMPARE(store.items().size(), 100);
        QCOMPARE(store.items().at(50).id, QStringLiteral("d00050"));
        await(store.loadMore());
        QCOMPARE(store.items().size(), 120);
        QVERIFY(!store.hasMore());
        await(store.loadMore());
        QCOMPARE(reads(world.service, 120), 0);

        ApprovalWorld whole;
        serve(whole.service, 80, false);
        ApprovalHistoryStore all(whole.api);
        await(all.load());
        QCOMPARE(all.items().size(), 80);
        await(all.loadMore());
        QCOMPARE(all.items().size(), 80);
        QVERIFY(!all.hasMore());
    }

    // A reload folds the first page into what is held: a record changed takes its new words, a new one
    // comes first, one no longer decided goes, and the older pages stay. A further page that fails is
    // not asked for again until the next load.
    void aReloadKeepsTheOlderPages() {
        ApprovalWorld world;
        auto list = serve(world.service, 130);
        ApprovalHistoryStore store(world.api);
        await(store.load());
        await(store.loadMore());
        QCOMPARE(store.items().size(), 100);
        {
            std::lock_guard held(list->lock);
            list->records[3] = decided(3, QStringLiteral("Renamed"));
            list->records[5] = approvalJson(QStringLiteral("d00005"));  // taken back: waiting again
            list->records.prepend(decided(-1));
        }
        await(store.load());
        QCOMPARE(store.items().size(), 100);
        QCOMPARE(store.items().first().id, QStringLiteral("d-0001"));
        QCOMPARE(store.items().at(4).title, QStringLiteral("Renamed"));
        for (const Approval& approval : store.items()) QVERIFY(approval.id != QLatin1String("d00005"));
        QCOMPARE(store.items().last().id, QStringLiteral("d00099"));
        QVERIFY(store.hasMore());

        world.service.on("GET", ApprovalHistoryStore::pagePath(100), FakeService::Response::json(R"({"error":"Resting."})", 422));
        await(store.loadMore());
        QCOMPARE(store.items().size(), 100);
        QVERIFY(!store.hasMore());
        await(store.loadMore());
        QCOMPARE(reads(world.service, 100), 1);
        world.service.on("GET", ApprovalHistoryStore::pagePath(100), list->handler(list));
        await(store.load());
        QVERIFY(store.hasMore());
        await(store.loadMore());
        QCOMPARE(store.items().size(), 130);
    }

    // Three thousand decisions make the rows of a screenful or two; a screen reader finds every one by
    // name, with their count. Reaching the end asks for the next page once and appends it.
    void aLongHistoryMakesFewRowsAndPagesAtItsEnd() {
        ApprovalScreenWorld w;
        w.service().on("GET", pending, FakeService::Response::json(listOf({})));
        serve(w.service(), 3000, false);
        ApprovalsView page(w.needs(), w.world.api);
        page.resize(520, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.setTab(ApprovalsView::Tab::history);
        VirtualColumn* rows = page.historyRows();
        QTRY_COMPARE_WITH_TIMEOUT(rows->count(), 3000, QLTest::waitMs);
        QTRY_VERIFY(rows->row(QStringLiteral("d00000")));
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        QVERIFY2(rows->madeCount() < 60, qPrintable(QString::number(rows->madeCount())));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
        QCOMPARE(list->childCount(), 3000);
        QVERIFY(list->child(2999)->text(QAccessible::Name).startsWith(QStringLiteral("Decision 2999, Approved ")));

        ApprovalScreenWorld p;
        p.service().on("GET", pending, FakeService::Response::json(listOf({})));
        serve(p.service(), 70);
        ApprovalsView paged(p.needs(), p.world.api);
        paged.resize(520, 640);
        paged.show();
        QVERIFY(QTest::qWaitForWindowExposed(&paged));
        paged.setTab(ApprovalsView::Tab::history);
        QTRY_COMPARE(paged.historyRows()->count(), 50);
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        QCOMPARE(reads(p.service(), 50), 0);  // the end is far below the view
        QScrollBar* bar = paged.scrollArea()->verticalScrollBar();
        for (int step = 0; step < 4; ++step) bar->setValue(bar->maximum());
        QTRY_COMPARE(paged.historyRows()->count(), 70);
        QCOMPARE(reads(p.service(), 50), 1);
        QCOMPARE(paged.historyRows()->keys().last(), QStringLiteral("d00069"));
        bar->setValue(bar->maximum());
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        QCOMPARE(reads(p.service(), 120), 0);
        QVERIFY(savePicture(paged, QStringLiteral("approvals-history-paged.png")));
        // A superseded read of the first page may still be on its way.
        w.world.net.endOpenRequests();
        p.world.net.endOpenRequests();
    }

    // F5 deep in the history: the row with the keyboard is the same widget and keeps it, the scroll
    // stays, a renamed record shows its new words in its row, and Down moves on from there.
    void aRefreshKeepsTheFocusedRowAndTheScroll() {
        ApprovalScreenWorld w;
        w.service().on("GET", pending, FakeService::Response::json(listOf({})));
        auto list = serve(w.service(), 200);
        ApprovalsView page(w.needs(), w.world.api);
        page.resize(520, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.setTab(ApprovalsView::Tab::history);
        VirtualColumn* rows = page.historyRows();
        QScrollBar* bar = page.scrollArea()->verticalScrollBar();
        QTRY_COMPARE(rows->count(), 50);
        QTRY_VERIFY(bar->maximum() > 1000);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(rows->count(), 100);
        QWidget* target = rows->reveal(QStringLiteral("d00060"));
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);
        const qsizetype made = rows->madeCount();
        {
            std::lock_guard held(list->lock);
            list->records[2] = decided(2, QStringLiteral("Renamed"));
        }

        QTRY_VERIFY(!page.historyStore().loading());
        const int before = reads(w.service(), 0);
        QTest::keyClick(target, Qt::Key_F5);
        QTRY_COMPARE(reads(w.service(), 0), before + 1);  // the first page again
        QTRY_VERIFY(!page.historyStore().loading());
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        QCOMPARE(page.history().at(2).title, QStringLiteral("Renamed"));
        QCOMPARE(rows->count(), 100);
        QCOMPARE(rows->row(QStringLiteral("d00060")), target);
        QCOMPARE(QApplication::focusWidget(), target);
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(rows->madeCount(), made);

        QTest::keyClick(target, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows->row(QStringLiteral("d00061")));
        w.world.net.endOpenRequests();
    }
};

QL_TEST(TestApprovalHistory)
#include "tst_ApprovalHistory.moc"
