/*
 * Measures the approvals page and its held line against a fake service and a clock moved by hand,
 * and prints the figures without checking them against their limits. One slot loads both lists
 * first, then times repeated loads, paints and tab changes in five rounds. The other counts paint
 * events through event filters while the clock advances. The checks that can fail only establish
 * the starting state, so a slow result still passes.
 */
#include "Quorlith/Approvals/ApprovalsView.h"
#include "Quorlith/Stores/Approvals/ApprovalHistoryStore.h"
#include "Quorlith/Views/ApprovalHeldLine.h"
#include "tests/Approvals/ApprovalScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

// Figures of the approvals page: the time from the waiting answer's arrival to the painted page with
// 50 waiting and 100 history items (figure: under 50 ms), and what one second of the held countdown
// repaints (figure: only the count).
class BenchApprovals : public QObject {
    Q_OBJECT

    static QByteArray listOf(int waiting, int decided) {
        QJsonArray array;
        // Every third waiting item is red, starting with the first: 0, 3, 6 and so on, which makes
        // 17 of 50.
        for (int i = 0; i < waiting; ++i)
            array.append(approvalJson(QStringLiteral("w%1").arg(i), {{"tier", i % 3 ? "medium" : "red"},
                                                                     {"expiresAt", "2099-01-01T00:00:00Z"},
                                                                     {"card", QJsonObject{{"finding", "The stock runs out next week."},
                                                                                          {"preview", QJsonObject{{"kind", "email"}, {"body", "Hello\nWe need more\nThanks"}}}}}}));
        // The day is i % 28 + 1, padded to two digits, so it stays valid in February: item 27
        // gives 28 and item 28 starts again at 01.
        for (int i = 0; i < decided; ++i)
            array.append(approvalJson(QStringLiteral("d%1").arg(i), {{"status", i % 2 ? "approved" : "rejected"},
                                                                     {"decidedAt", QStringLiteral("2026-02-%1T10:00:00Z").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
                                                                     {"decidedBy", "Ana"}}));
        return QJsonDocument(QJsonObject{{"approvals", array}}).toJson(QJsonDocument::Compact);
    }

private Q_SLOTS:
    void pageAfterTheAnswer() {
        ApprovalScreenWorld w;
        w.service().on("GET", ApprovalsView::pendingPath, FakeService::Response::json(listOf(50, 0)));
        // This answer also carries the 50 waiting items, so the later wait for a history of
        // exactly 100 holds only if they are left out.
        w.service().on("GET", ApprovalHistoryStore::pagePath(0), FakeService::Response::json(listOf(50, 100)));
        ApprovalsView page(w.needs(), w.world.api);
        page.resize(720, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(page.loaded());
        // Opening the history once before the rounds keeps its first fetch out of the timings.
        page.setTab(ApprovalsView::Tab::history);
        QTRY_COMPARE(page.history().size(), 100);  // a service that sends its whole list at once
        page.setTab(ApprovalsView::Tab::waiting);
        for (int round = 0; round < 5; ++round) {
            // The answer is in hand: lay the lists out again and paint (what a load does once it has the answer).
            QElapsedTimer clock;
            clock.start();
            // This span includes the request to the fake service, so it is longer than the time
            // from answer to layout.
            await(page.load());
            const qint64 waiting = clock.restart();
            // repaint() paints before it returns, whereas update() would only queue the work and
            // leave it outside this span.
            page.repaint();
            const qint64 paintWaiting = clock.restart();
            page.setTab(ApprovalsView::Tab::history);
            page.repaint();
            const qint64 history = clock.restart();
            // The clock was last read above, so the switch back counts in no figure.
            page.setTab(ApprovalsView::Tab::waiting);
            qInfo("round %d: waiting load with request and layout %lld ms, paint %lld ms; history layout and paint %lld ms "
                  "(figure: painted under 50 ms after the answer)", round + 1, waiting, paintWaiting, history);
        }
    }

    void heldLineTickRepaintsOnlyTheCount() {
        ApprovalScreenWorld w;
        QWidget frame;
        // The end lies 30 seconds ahead and the ticks use up five, so the countdown is still
        // running at the last one.
        auto* line = new ApprovalHeldLine(w.clock, nullptr, QStringLiteral("Sending"), w.clock.now().addSecs(30), std::nullopt,
                                          []() -> QCoro::Task<> { co_return; }, [] {}, &frame);
        frame.resize(400, 60);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QWidget* count = line->findChild<QWidget*>(QStringLiteral("approval.held.count"));
        int others = 0;
        int counts = 0;
        struct Counter : QObject {
            int* hits;
            Counter(int* h, QObject* parent) : QObject(parent), hits(h) {}
            // Returning false lets the event go on to the widget, so counting does not stop the
            // painting.
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++*hits;
                return false;
            }
        };
        count->installEventFilter(new Counter(&counts, count));
        for (QWidget* child : line->findChildren<QWidget*>())
            if (child != count) child->installEventFilter(new Counter(&others, child));
        QCoreApplication::processEvents();
        // The first paints have just been delivered; clearing the counters here leaves only what
        // the ticks cause.
        others = counts = 0;
        for (int i = 0; i < 5; ++i) {
            w.clock.advance(1000);
            // Qt merges pending updates of a widget, so without this step in each round five ticks
            // could show up as a single paint.
            QCoreApplication::processEvents();
        }
        qInfo("five ticks: %d paints of the count, %d of the rest of the line (figure: the rest 0)", counts, others);
    }
};

QL_TEST(BenchApprovals)
#include "bench_Approvals.moc"
