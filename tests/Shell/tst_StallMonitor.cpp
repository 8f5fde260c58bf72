#include "Quorlith/Shell/StallMonitor.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestStallMonitor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The GUI thread held still is reported once, with the whole pause and the place shown then.
    void aPauseIsReportedOnceWithItsPlace() {
        QString place = QStringLiteral("home");
        StallMonitor monitor([&place] { return place; }, StallMonitor::Timing{5, 80});
        QSignalSpy stalls(&monitor, &StallMonitor::stalled);
        // Let the worker's probes start coming back before the pause.
        QVERIFY(QTest::qWaitFor([&] { return monitor.longestMs() == 0; }, QLTest::waitMs));
        place = QStringLiteral("inbox");
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 300) {
        }
        QTRY_VERIFY_WITH_TIMEOUT(!stalls.isEmpty(), QLTest::waitMs);
        const auto it = std::find_if(stalls.cbegin(), stalls.cend(), [](const QList<QVariant>& stall) { return stall.at(0).toInt() >= 250; });
        QVERIFY(it != stalls.cend());
        QCOMPARE(it->at(1).toString(), QStringLiteral("inbox"));
        QVERIFY(monitor.longestMs() >= 250);
        // One probe is out at a time: the pause is one report, not thirty.
        const qsizetype longOnes = std::count_if(stalls.cbegin(), stalls.cend(), [](const QList<QVariant>& stall) { return stall.at(0).toInt() >= 150; });
        QCOMPARE(longOnes, qsizetype(1));
    }
};

QL_TEST(TestStallMonitor)
#include "tst_StallMonitor.moc"
