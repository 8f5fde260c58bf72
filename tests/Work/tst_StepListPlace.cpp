/*
 * Feeds a followed job with ever longer step lists from a FakeService and checks that two views of
 * it, the StepListSheet and the steps page of the BackgroundTasksSheet, take new steps in without
 * disturbing the reader. Time is a ManualClock, so a test brings on the next poll itself. Each
 * round sets the longer reply first, waits until an alarm is set, advances the clock by exactly
 * its delay and then waits for the new count.
 */
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/Work/BackgroundTasksSheet.h"
#include "Quorlith/Work/StepListSheet.h"
#include "Quorlith/Work/StepRows.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QScrollArea>
#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString followedPath = QStringLiteral("/api/world/home-jobs/job-1");

// A working job of `count` steps, the last one running.
QByteArray workingJob(int count, const char* extra = "") {
    QStringList steps;
    // Steps are numbered from 1 while rows count from 0, so row 2002 of a list of 2003 steps reads
    // "file 2003".
    for (int n = 1; n <= count; ++n)
        steps << QStringLiteral(R"({"n":%1,"at":"","text":"Read file %1","kind":"read","status":"%2"})")
                     .arg(n)
                     .arg(n == count ? QStringLiteral("running") : QStringLiteral("done"));
    // `extra` lands directly behind the steps array, so it must be empty or begin with a comma, as
    // `tasks` does below.
    return QStringLiteral(R"({"id":"job-1","kind":"machine.task","title":"Tidy","state":"claimed","cursor":0,"steps":[%1]%2})")
        .arg(steps.join(QLatin1Char(',')), QLatin1String(extra))
        .toUtf8();
}

}  // namespace

// The step list of a job that works: a step arriving every poll leaves the reader's row, keyboard and
// scroll where they were, and a screen reader hears every row with their count.
class TestStepListPlace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsArrivingKeepTheReadersPlace() {
        AppWorld world;
        FakeService service;
        TestNet net;
        FixedTokens tokens;
        ManualClock clock;
        LiveJobs jobs{net.api(service.base(), &tokens), clock};
        QWidget window;
        service.on("GET", followedPath, FakeService::Response::json(workingJob(2000)));
        LiveJob* job = jobs.job(QStringLiteral("job-1"));
        StepListSheet sheet(world.kit(), *job, QStringLiteral("Juno"));
        sheet.resize(StepListSheet::leastWidth, StepListSheet::leastHeight);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        jobs.follow(QStringLiteral("job-1"), &window);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.rows(), 2000, QLTest::waitMs);
        QListView* list = sheet.list();
        list->setFocus();
        list->setCurrentIndex(list->model()->index(1000, 0));
        list->scrollTo(list->currentIndex(), QAbstractItemView::PositionAtCenter);
        QScrollBar* bar = list->verticalScrollBar();
        const int place = bar->value();
        // Strictly between both ends: at 0 or at the maximum, a list that jumps to its top or
        // bottom on new rows could pass unnoticed.
        QVERIFY(place > 0 && place < bar->maximum());
        // Watched only once the first 2000 rows are in, so a reset during that load doesn't count.
        // A later reset would make the view drop its current index.
        QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);

        for (int more = 1; more <= 3; ++more) {
            // The reply must be in place before the clock moves, or the poll could fetch the old
            // list and the count would never grow.
            service.on("GET", followedPath, FakeService::Response::json(workingJob(2000 + more)));
            QTRY_VERIFY(clock.nextAlarmDelay() > 0);
            clock.advance(clock.nextAlarmDelay());
            QTRY_COMPARE_WITH_TIMEOUT(sheet.rows(), 2000 + more, QLTest::waitMs);
            // The running step is the last one: with more = 1 there are 2001 rows and the live row
            // is 2000.
            QCOMPARE(sheet.liveRow(), 1999 + more);
            QCOMPARE(list->currentIndex().row(), 1000);
            QCOMPARE(QApplication::focusWidget(), list);
            QCOMPARE(bar->value(), place);
        }
        QCOMPARE(resets.size(), 0);

        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(reader->role(), QAccessible::List);
        QCOMPARE(reader->childCount(), 2003);
        QVERIFY(reader->child(2002)->text(QAccessible::Name).contains(QStringLiteral("file 2003")));
        // Ends the polling and the open requests while the jobs, the net and the service are all
        // still alive; the locals are destroyed after this.
        jobs.stop(QStringLiteral("job-1"));
        net.endOpenRequests();
    }

    // The background tasks' page of a long run's steps makes the rows near the view; a step that
    // arrives leaves the step with the keyboard (the same row), the scroll and the other rows made.
    void aLongTasksStepsAreMadeNearTheView() {
        AppWorld world;
        FakeService service;
        TestNet net;
        FixedTokens tokens;
        ManualClock clock;
        LiveJobs jobs{net.api(service.base(), &tokens), clock};
        QWidget window;
        const char* tasks = R"(,"tasks":[{"n":7,"title":"Check","state":"running"}])";
        service.on("GET", followedPath, FakeService::Response::json(workingJob(1500, tasks)));
        LiveJob* job = jobs.job(QStringLiteral("job-1"));
        BackgroundTasksSheet sheet(world.kit(), *job, [] {}, QStringLiteral("Juno"));
        sheet.resize(480, 600);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        jobs.follow(QStringLiteral("job-1"), &window);
        QTRY_VERIFY(sheet.findChild<QAbstractButton*>(QStringLiteral("tasks.details.run")));
        sheet.findChild<QAbstractButton*>(QStringLiteral("tasks.details.run"))->click();
        auto* steps = sheet.findChild<VirtualColumn*>(QStringLiteral("tasks.steps"));
        QVERIFY(steps);
        QTRY_COMPARE_WITH_TIMEOUT(steps->count(), 1500, QLTest::waitMs);
        // Lets work queued by the new steps run before the made rows are counted.
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        QVERIFY2(steps->madeCount() < 60, qPrintable(QString::number(steps->madeCount())));
        QWidget* row = steps->reveal(QStringLiteral("700#0"));
        QVERIFY(row);
        row->setFocus(Qt::TabFocusReason);
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        QScrollArea* area = nullptr;
        // Climbs from the column to its nearest QScrollArea ancestor; the cast gives null for
        // other widgets, and the null check below catches a column without one.
        for (QWidget* at = steps->parentWidget(); at && !area; at = at->parentWidget()) area = qobject_cast<QScrollArea*>(at);
        QVERIFY(area);
        QScrollBar* bar = area->verticalScrollBar();
        const int place = bar->value();
        QVERIFY(place > 0);
        // Taken after the reveal and the focus, so the rows made for step 700 belong to the base
        // that the arrival must not change.
        const qsizetype made = steps->madeCount();

        service.on("GET", followedPath, FakeService::Response::json(workingJob(1501, tasks)));
        QTRY_VERIFY(clock.nextAlarmDelay() > 0);
        clock.advance(clock.nextAlarmDelay());
        QTRY_COMPARE_WITH_TIMEOUT(steps->count(), 1501, QLTest::waitMs);
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        // Compares pointers: a row destroyed and rebuilt under the same key would fail here even
        // if it looked the same.
        QCOMPARE(steps->row(QStringLiteral("700#0")), row);
        QCOMPARE(QApplication::focusWidget(), row);
        QCOMPARE(bar->value(), place);
        QCOMPARE(steps->madeCount(), made);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(steps);
        // The reader has to count steps, not made widgets, and to name the last step too.
        QCOMPARE(reader->childCount(), 1501);
        QVERIFY(reader->child(1500)->text(QAccessible::Name).contains(QStringLiteral("file 1501")));
        jobs.stop(QStringLiteral("job-1"));
        net.endOpenRequests();
    }
};

QL_TEST(TestStepListPlace)
#include "tst_StepListPlace.moc"
