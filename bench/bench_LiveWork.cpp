// Figures of live work: how often a live card is drawn again when polls bring nothing new, how many of
// 20 live cards in a long scrolling chat are read (only those in view), how long a 2,000-step list
// takes to open and a 400-line diff to paint. Build with -DQL_BUILD_BENCH=ON and run
// build/.../bench/bench_LiveWork.

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/Work/DiffText.h"
#include "Quorlith/Work/LiveWorkCard.h"
#include "Quorlith/Work/StepListSheet.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/PaintCount.h"
#include "tests/support/RouteRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds the same bytes for an id on each call. The single step is numbered 1 and the cursor is 1
// too, so a poll answered with this body a second time carries no new step.
QByteArray claimed(const QString& id) {
    return QStringLiteral(R"({"id":"%1","kind":"machine.task","title":"Tidy","state":"claimed","cursor":1,)"
                          R"("steps":[{"n":1,"at":"","text":"Read the menu","kind":"read"}]})")
        .arg(id)
        .toUtf8();
}

// Takes the list by value, so sorting leaves the caller's samples in order. With an odd count the
// middle is exact: 7 rounds give index 3 and 15 give index 7. An even count yields the upper of
// the two middle values, and an empty list yields 0.
double medianOf(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

}  // namespace

// Each test builds its own AppWorld, so none depends on another having run first. The goals are
// only text in the printed lines; a slow figure does not fail the run, while a failed QVERIFY
// leaves the test before its figure is printed.
class BenchLiveWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unchangedPollsRepaintNothing() {
        AppWorld world;
        FakeService service;
        TestNet net;
        FixedTokens tokens;
        ManualClock clock;
        LiveJobs jobs(net.api(service.base(), &tokens), clock);
        RouteRecorder navigator(world.context(), world.kit(), nullptr);
        service.on("GET", QStringLiteral("/api/world/home-jobs/job-1"), FakeService::Response::json(claimed("job-1")));
        QWidget window;
        window.resize(480, 100);
        // The window is declared after jobs, clock and navigator, so it is destroyed first and
        // takes its child card with it while the objects the card was given still exist.
        auto* card = new LiveWorkCard(world.kit(), jobs, clock, navigator, QStringLiteral("job-1"), {}, QStringLiteral("Juno"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Polls are driven by the manual clock, so a waiting alarm is the sign that the next poll
        // is booked. Advancing before that would move time past nothing.
        QVERIFY(waitUntil([&] { return clock.nextAlarmDelay() > 0; }));
        // Gives the paints of the first showing time to finish, so that they stay out of the count
        // that starts below.
        QTest::qWait(100);
        PaintCount paints(card);
        // The card keeps a running total, so the value here is the baseline subtracted in the
        // printed line.
        const int refreshes = card->refreshes();
        constexpr int polls = 20;
        for (int i = 0; i < polls; ++i) {
            // Taken before the clock moves. Read afterwards, it could already include this round's
            // request, and the wait would then look for one more that never comes.
            const int before = service.count("GET", QStringLiteral("/api/world/home-jobs/job-1"));
            clock.advance(LiveJobs::pollMs);
            // Both conditions are needed: the request count rises as soon as the service is asked,
            // but the next advance has an effect only once the answer is handled and a new alarm
            // is booked.
            QVERIFY(waitUntil([&] {
                return service.count("GET", QStringLiteral("/api/world/home-jobs/job-1")) > before && clock.nextAlarmDelay() > 0;
            }));
        }
        // A repaint asked for by the last poll is delivered through the event loop, so it gets a
        // chance to run before the totals are read.
        QTest::qWait(50);
        std::printf("%-52s %d polls: %d card refreshes, %d card paints   (goal: 0)\n", "unchanged polls", polls,
                    card->refreshes() - refreshes, paints.paints);
        net.endOpenRequests();
    }

    void onlyCardsInViewAreRead() {
        AppWorld world;
        FakeService service;
        TestNet net;
        FixedTokens tokens;
        ManualClock clock;
        LiveJobs jobs(net.api(service.base(), &tokens), clock);
        RouteRecorder navigator(world.context(), world.kit(), nullptr);
        for (int i = 0; i < 20; ++i)
            service.on("GET", QStringLiteral("/api/world/home-jobs/job-%1").arg(i), FakeService::Response::json(claimed(QStringLiteral("job-%1").arg(i))));
        // A long chat: 20 cards, each under 360 pixels of other rows, in a 600-pixel viewport.
        QScrollArea scroll;
        // With 360 pixels above each card, the first card starts at 360 or lower and the second
        // beyond 720. Only the first can be in view at the top of a 600-pixel viewport.
        scroll.resize(480, 600);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int i = 0; i < 20; ++i) {
            column->addSpacing(360);
            column->addWidget(new LiveWorkCard(world.kit(), jobs, clock, navigator, QStringLiteral("job-%1").arg(i), {}, QStringLiteral("Juno"), content));
        }
        // The column is filled first because the scroll area sizes the content from its size hint
        // when it takes it over. It also takes ownership, so the cards go when scroll does, ahead
        // of jobs.
        scroll.setWidget(content);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QTest::qWait(300);
        // Counts distinct paths with the query cut off, so a job polled several times counts once.
        // The request list is not cleared between calls, so the second figure includes the cards
        // already read at the top.
        const auto readJobs = [&] {
            QSet<QString> read;
            for (const FakeService::Request& request : service.requests()) read.insert(request.path.section(u'?', 0, 0));
            return read.size();
        };
        const int atTop = readJobs();
        scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
        QTest::qWait(300);
        // The waits around this line pass real time for events and network answers; poll time
        // moves only through the manual clock, so a poll that is due by time needs this step.
        clock.advance(LiveJobs::pollMs);
        QTest::qWait(300);
        std::printf("%-52s %d of 20 read at the top, %d after scrolling to the end   (goal: those in view)\n",
                    "live cards in a long chat", atTop, readJobs());
        net.endOpenRequests();
    }

    void longStepListOpens() {
        AppWorld world;
        QList<HomeJobLive::Step> steps;
        for (int i = 1; i <= 2000; ++i) {
            HomeJobLive::Step step;
            step.n = i;
            step.text = QStringLiteral("Read file %1").arg(i);
            step.kind = QStringLiteral("read");
            step.status = QStringLiteral("done");
            steps.append(step);
        }
        QList<double> times;
        for (int round = 0; round < 7; ++round) {
            // The clock covers building the sheet, showing it and painting its rows. The sheet is
            // destroyed after the sample is taken, so tearing down 2,000 steps is not counted.
            QElapsedTimer timer;
            timer.start();
            StepListSheet sheet(world.kit(), QStringLiteral("Steps"), steps, QString(), QStringLiteral("Juno"));
            sheet.show();
            QCoreApplication::processEvents();
            // repaint() paints before it returns, which keeps the row painting inside the sample
            // even if the events above brought no paint.
            sheet.list()->viewport()->repaint();
            times.append(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%-52s median %8.2f ms   (goal: under 50 ms)\n", "2,000-step list opens", medianOf(times));
    }

    void longDiffPaints() {
        AppWorld world;
        QString patch = QStringLiteral("--- a/menu.md\n+++ b/menu.md\n@@ -1,400 +1,400 @@\n");
        for (int i = 0; i < 400; ++i) patch += (i % 3 == 0 ? u'+' : i % 3 == 1 ? u'-' : u' ') + QStringLiteral("line %1 of the menu\n").arg(i);
        DiffText diff(world.kit().desktop(), patch);
        diff.resize(480, 400);
        diff.show();
        QVERIFY(QTest::qWaitForWindowExposed(&diff));
        QList<double> times;
        for (int round = 0; round < 15; ++round) {
            QElapsedTimer timer;
            timer.start();
            // The window is already exposed, so this measures painting again what fits in the
            // widget, not the first layout. update() would only queue the paint and return almost
            // at once.
            diff.viewport()->repaint();
            times.append(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%-52s median %8.2f ms   (goal: under 16 ms)\n", "400-line diff paints", medianOf(times));
    }
};

QL_TEST(BenchLiveWork)
#include "bench_LiveWork.moc"
