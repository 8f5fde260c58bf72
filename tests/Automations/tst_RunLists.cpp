#include "Quorlith/Automations/RepeatJobDetailView.h"
#include "Quorlith/Automations/RunView.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "tests/Automations/AutomationFixture.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

namespace {

// A repeat job with `count` runs, newest first; the run `failedId` ended failed.
QByteArray jobWithRuns(int count, int first = 0, const QString& failedId = {}) {
    QStringList runs;
    for (int i = first; i < first + count; ++i) {
        const QString id = QStringLiteral("r%1").arg(i);
        runs << QStringLiteral(R"({"id":"%1","at":"2026-03-01T09:00:00Z","trigger":"%2","status":"%3","steps":[],"log":[]})")
                    .arg(id, i % 3 ? QStringLiteral("schedule") : QStringLiteral("manual"), id == failedId ? QStringLiteral("failed") : QStringLiteral("ok"));
    }
    const QString extra = QStringLiteral(R"(,"runs":[%1])").arg(runs.join(QLatin1Char(',')));
    return QByteArray("{\"jobs\":[") + savedJob("a", "Inbox", true, extra.toUtf8().constData()) + "]}";
}

QByteArray runningJob(int steps) {
    QStringList list;
    for (int n = 1; n <= steps; ++n)
        list << QStringLiteral(R"({"n":%1,"at":"2026-03-01T09:00:00Z","kind":"read","text":"Step %1 of the run"})").arg(n);
    return QStringLiteral(R"({"id":"j-1","kind":"run","title":"Tidy","state":"claimed","steps":[%1],"cursor":0})").arg(list.join(QLatin1Char(','))).toUtf8();
}

void settle() {
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
}

}  // namespace

class TestRunLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two thousand runs make the rows of a screenful or two, and a screen reader hears of every one.
    // A reload that brings a new run and changes the one with the keyboard keeps that row, its
    // keyboard and the scroll, and shows its new outcome.
    void aLongRunHistoryMakesFewRowsAndKeepsItsPlace() {
        AutomationFixture f;
        f.service.on(QStringLiteral("GET"), RepeatJobsStore::listPath, FakeService::Response::json(jobWithRuns(2000)));
        RepeatJobsStore store(f.api);
        RepeatJobDetailView page(store, QStringLiteral("a"), AutomationsNav{});
        page.resize(600, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        VirtualColumn* runs = page.runRows();
        QTRY_COMPARE_WITH_TIMEOUT(runs->count(), 2000, QLTest::waitMs);
        settle();
        QVERIFY2(runs->madeCount() < 60, qPrintable(QString::number(runs->madeCount())));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(runs);
        QCOMPARE(list->childCount(), 2000);
        QVERIFY(list->child(1999)->text(QAccessible::Name).startsWith(QStringLiteral("Passed, On schedule, ")));

        QWidget* row = runs->reveal(QStringLiteral("r700"));
        QVERIFY(row);
        auto* button = row->findChild<QAbstractButton*>(QStringLiteral("repeatJob.run.r700"));
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        settle();
        QScrollBar* bar = page.findChild<QLForm*>()->verticalScrollBar();
        QVERIFY(bar->value() > 0);
        // Where the reader sees the row: a run that comes above it moves the view with it.
        QWidget* viewport = page.findChild<QLForm*>()->viewport();
        const int place = row->mapTo(viewport, QPoint()).y();
        const qsizetype made = runs->madeCount();

        f.service.on(QStringLiteral("GET"), RepeatJobsStore::listPath,
                     FakeService::Response::json(jobWithRuns(2001, -1, QStringLiteral("r700"))));
        await(store.load());
        settle();
        QCOMPARE(runs->count(), 2001);
        QCOMPARE(runs->row(QStringLiteral("r700")), row);
        QCOMPARE(QApplication::focusWidget(), button);
        QCOMPARE(button->accessibleName().left(7), QStringLiteral("Failed,"));
        QCOMPARE(row->mapTo(viewport, QPoint()).y(), place);
        // The rows shifted by the new one: at most the row that came into the margin is made, none again.
        QVERIFY2(runs->madeCount() - made <= 2, qPrintable(QString::number(runs->madeCount() - made)));
    }

    // A run of fifteen hundred steps makes the rows near the view; a step that arrives joins the list
    // a screen reader hears and leaves the scroll and the rows made as they were.
    void aLongRunsStepsAreMadeNearTheView() {
        AutomationFixture f;
        ManualClock clock;
        RepeatJobsStore drafts{f.api};
        const QString path = QStringLiteral("/api/world/home-jobs/j-1");
        f.service.on(QStringLiteral("GET"), path, FakeService::Response::json(runningJob(1500)));
        RunView view(f.api, clock, nullptr, &drafts, QStringLiteral("j-1"), QStringLiteral("Tidy"), std::nullopt);
        view.resize(600, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        VirtualColumn* steps = view.stepRows();
        QTRY_COMPARE_WITH_TIMEOUT(steps->count(), 1500, QLTest::waitMs);
        settle();
        QVERIFY2(steps->madeCount() < 60, qPrintable(QString::number(steps->madeCount())));
        QScrollBar* bar = view.findChild<QLForm*>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 20000);
        bar->setValue(bar->maximum() / 2);
        settle();
        const int place = bar->value();
        QPointer<QWidget> shown = steps->madeRows().at(steps->madeRows().size() / 2);
        const qsizetype made = steps->madeCount();

        f.service.on(QStringLiteral("GET"), path, FakeService::Response::json(runningJob(1501)));
        QTRY_COMPARE(clock.nextAlarmDelay(), qint64(RunView::waitingPollMs));
        clock.advance(RunView::waitingPollMs);
        QTRY_COMPARE_WITH_TIMEOUT(steps->count(), 1501, QLTest::waitMs);
        settle();
        QCOMPARE(bar->value(), place);
        QVERIFY(shown);
        QCOMPARE(steps->madeCount(), made);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(steps);
        QCOMPARE(list->childCount(), 1501);
        QCOMPARE(list->child(1500)->text(QAccessible::Name), QStringLiteral("Step 1501 of the run"));
    }
};

QL_TEST(TestRunLists)
#include "tst_RunLists.moc"
