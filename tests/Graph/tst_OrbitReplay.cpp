// The replay's steps (bursts, batches, spacing) and its playback: ticks, play at the end, scrubbing,
// speed changes and reduce motion; and the bar on screen driven by its own clock.

#include "Quorlith/Graph/OrbitReplay.h"
#include "Quorlith/Graph/OrbitReplayBar.h"
#include "tests/Graph/OrbitFixtures.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace OrbitFixtures;
using OrbitReplay::Step;

namespace {

// `count` notes created `gapSeconds` apart from a fixed start.
OrbitGraph notesApart(int count, int gapSeconds) {
    QList<OrbitGraph::Node> nodes;
    // The start is fixed and in UTC, so neither the clock nor the time zone of the machine affects
    // the bursts.
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        OrbitGraph::Node made = node(QStringLiteral("n%1").arg(i), "N");
        made.createdAt = start.addSecs(qint64(i) * gapSeconds).toString(Qt::ISODate);
        nodes << made;
    }
    return graph(nodes);
}

// Times are in seconds from the start of the replay, in step order.
QList<double> times(const QList<Step>& steps) {
    QList<double> out;
    for (const Step& s : steps) out << s.at;
    return out;
}

}

// The player has no clock of its own: each call is given the current time in seconds, so most
// slots can jump ahead without waiting.
class TestOrbitReplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spacingAndBatches_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("firstBatch");
        // The rows fit a spacing of 30 seconds divided by the number of steps, kept between 0.4
        // and 1.5: 10 steps give 3, cut to 1.5, and 24 give 1.25. At 200 steps even 0.4 would take
        // 80 seconds, and the 0.29 expected there brings the total to 58.
        QTest::newRow("ten hours apart") << 10 << 3600 << 10 << 1.5 << 1;
        QTest::newRow("24 within a minute") << 24 << 2 << 24 << 1.25 << 1;
        // One note more than the row above makes it a burst: 25 notes within 48 seconds arrive in
        // a single step. The 60 of the last row are split into 25, 25 and 10.
        QTest::newRow("25 within a minute") << 25 << 2 << 1 << 1.5 << 25;
        QTest::newRow("200 batches") << 200 << 600 << 200 << 0.29 << 1;
        QTest::newRow("100 batches: the floor") << 100 << 600 << 100 << 0.4 << 1;
        QTest::newRow("60 in one burst") << 60 << 1 << 3 << 1.5 << 25;
    }
    void spacingAndBatches() {
        QFETCH(int, count);
        QFETCH(int, gap);
        QFETCH(int, steps);
        QFETCH(double, spacing);
        QFETCH(int, firstBatch);
        const QList<Step> made = OrbitReplay::steps(notesApart(count, gap), 1);
        QCOMPARE(made.size(), steps);
        // The first step comes after one full spacing and not at 0, so a replay opens with all its
        // notes hidden.
        QVERIFY(qFuzzyCompare(made.first().at, spacing));
        QVERIFY(qFuzzyCompare(made.last().at, spacing * steps));
        QCOMPARE(made.first().nodes.size(), firstBatch);
    }

    void speedDividesTheSpacing() {
        const OrbitGraph g = notesApart(10, 3600);
        QCOMPARE(times(OrbitReplay::steps(g, 2)).first(), 0.75);
        // The speed is held at 0.25 or more, so 0.1 gives 1.5 / 0.25 = 6.
        QCOMPARE(times(OrbitReplay::steps(g, 0.1)).first(), 6.0);  // below 0.25: four times slower
    }

    void orderAndWhatTakesPart() {
        OrbitGraph::Node late = node("late", "L");
        late.createdAt = QStringLiteral("2026-03-01T00:00:00Z");
        OrbitGraph::Node early = node("early", "E");
        early.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");  // no createdAt: updatedAt counts
        OrbitGraph::Node undated = node("undated", "U");
        OrbitGraph::Node unreadable = node("bad", "B");
        unreadable.createdAt = QStringLiteral("soon");
        unreadable.updatedAt = QStringLiteral("2026-02-01T00:00:00Z");  // not tried
        const OrbitGraph g = graph({late, bot("ops", "Ops"), early, node("w", "W", QStringLiteral("app")), undated, unreadable});
        QList<QList<int>> batches;
        for (const Step& s : OrbitReplay::steps(g, 1)) batches << s.nodes;
        // Nodes without a usable date come first, in graph order: undated (4), then unreadable
        // (5). Had its updatedAt been tried, 5 would have come after early (2). The bot (1) and
        // the app (3) are in no step.
        QCOMPARE(batches, (QList<QList<int>>{{4}, {5}, {2}, {0}}));
        QVERIFY(OrbitReplay::steps(graph({bot("ops", "Ops")}), 1).isEmpty());
    }

    void hiddenAtATime() {
        const QList<Step> steps{{1.0, {3}}, {2.0, {1, 2}}};
        QCOMPARE(OrbitReplay::hidden(steps, 0), (QSet<int>{1, 2, 3}));
        // A step counts as shown from its exact time on, so node 3 is already visible at 1.0.
        QCOMPARE(OrbitReplay::hidden(steps, 1.0), (QSet<int>{1, 2}));
        QCOMPARE(OrbitReplay::hidden(steps, 2.5), QSet<int>{});
    }

    void playbackRunsToTheEndAndStartsOver() {
        // The second argument is the time at which playback starts, so a later advance(104) means
        // 4 seconds in.
        OrbitReplay::Player player(OrbitReplay::steps(notesApart(10, 3600), 1), 100);
        QVERIFY(player.playing());
        QCOMPARE(player.duration(), 15.0);
        player.advance(104);
        QCOMPARE(player.t(), 4.0);
        QCOMPARE(player.hiddenNow().size(), 8);  // 1.5 and 3.0 are in
        player.scrub(9, 105);  // scrubbing keeps playing, from there
        player.advance(106);
        QCOMPARE(player.t(), 10.0);
        QVERIFY(player.playing());
        player.advance(200);
        // The time stops at the duration however late the tick comes, and reaching it ends
        // playback.
        QCOMPARE(player.t(), 15.0);
        QVERIFY(!player.playing() && player.hiddenNow().isEmpty());
        player.togglePlay(201);  // play at the end: from the start, everything hidden again at the next tick
        QVERIFY(player.playing());
        QCOMPARE(player.t(), 0.0);
        player.advance(201.1);
        QCOMPARE(player.hiddenNow().size(), 10);
    }

    void speedChangeKeepsTheHiddenSet() {
        OrbitReplay::Player player(OrbitReplay::steps(notesApart(10, 3600), 1), 0);
        // At 7.5 the fifth step has just come in and five notes are hidden.
        player.advance(7.5);
        const QSet<int> before = player.hiddenNow();
        player.setSpeed(2, 7.5);
        // The position is scaled with the steps: at double speed the fifth step moves from 7.5 to
        // 3.75, and so does the playhead. Keeping 7.5 would have jumped to the end.
        QCOMPARE(player.t(), 3.75);
        QCOMPARE(player.duration(), 7.5);
        QCOMPARE(player.hiddenNow(), before);
        // The time becomes 3.75 + 1 = 4.75, past the sixth step at 4.5 but short of the seventh at
        // 5.25.
        player.advance(8.5);  // one more second covers two seconds of replay
        QCOMPARE(player.hiddenNow().size(), before.size() - 1);
    }

    void reduceMotionOpensPausedAtTheEnd() {
        OrbitReplay::Player player(OrbitReplay::steps(notesApart(3, 3600), 1), 0);
        player.appear(true);
        QVERIFY(!player.playing());
        // Three steps of 1.5 seconds end at 4.5, where nothing is hidden any more.
        QCOMPARE(player.t(), 4.5);
        QVERIFY(player.hiddenNow().isEmpty());
        OrbitReplay::Player empty({}, 0);
        empty.advance(0.1);  // no steps: stops at the first tick
        QVERIFY(!empty.playing() && empty.hiddenNow().isEmpty());
    }

    void barHidesByTicksAndCloses() {
        // The bar reads this variable as its clock, while its ticks come from a real timer. The
        // test therefore sets the time and then waits for a tick to notice it.
        double now = 0;
        OrbitReplayBar bar(OrbitReplay::steps(notesApart(3, 3600), 1), [&now] { return now; });
        QSignalSpy hidden(&bar, &OrbitReplayBar::hiddenChanged);
        QSignalSpy closed(&bar, &OrbitReplayBar::closeRequested);
        bar.resize(420, 52);
        bar.show();
        QCOMPARE(bar.objectName(), QStringLiteral("orbit.replay"));
        auto* play = bar.findChild<QAbstractButton*>(QStringLiteral("orbit.replay.play"));
        QVERIFY(play);
        // The button is named after what a click will do, so it reads Pause while the replay
        // plays.
        QCOMPARE(play->accessibleName(), QStringLiteral("Pause"));
        now = 1.6;
        QVERIFY(hidden.wait(QLTest::waitMs));  // the 0.1 s tick
        // At 1.6 the first step, at 1.5, has passed, which leaves notes 1 and 2 hidden.
        QCOMPARE(hidden.last().first().value<QSet<int>>(), (QSet<int>{1, 2}));
        const int written = hidden.size();
        play->click();
        QCOMPARE(play->accessibleName(), QStringLiteral("Play"));
        // If the replay were still playing, this would pass the step at 3.0 and shrink the hidden
        // set.
        now = 4;
        bar.tick();
        QCOMPARE(bar.player().t(), 1.6);  // paused: the clock no longer moves it
        QCOMPARE(hidden.size(), written);  // an unchanged set is not written again
        auto* slider = bar.findChild<QSlider*>();
        QVERIFY(slider);
        // Moving the slider scrubs even while paused, and its maximum stands for the end of the
        // replay.
        slider->setValue(slider->maximum());
        QCOMPARE(hidden.last().first().value<QSet<int>>(), QSet<int>{});
        auto* done = bar.findChild<QAbstractButton*>(QStringLiteral("orbit.replay.done"));
        done->click();
        QCOMPARE(closed.size(), 1);
    }
};

QL_TEST(TestOrbitReplay)
#include "tst_OrbitReplay.moc"
