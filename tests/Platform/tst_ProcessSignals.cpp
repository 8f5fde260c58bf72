#include "Quorlith/Platform/ProcessSignals.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

// SIGTERM, SIGINT and SIGHUP reach the event loop as a request to quit (the process does not die of
// them), each with its number, and the handlers go back to what they were with the object.
class ProcessSignalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quitSignalsReachTheEventLoop_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void quitSignalsReachTheEventLoop() {
        QFETCH(int, number);
        struct sigaction before {};
        ::sigaction(number, nullptr, &before);
        {
            ProcessSignals signals_;
            QVERIFY(signals_.installed());
            QVERIFY(!ProcessSignals().installed());  // one per process
            QSignalSpy quit(&signals_, &ProcessSignals::quitRequested);
            ::raise(number);
            QVERIFY(quit.wait(QLTest::waitMs));
            QCOMPARE(quit.size(), 1);
            QCOMPARE(quit.first().first().toInt(), number);
        }
        struct sigaction after {};
        ::sigaction(number, nullptr, &after);
        QVERIFY(after.sa_handler == before.sa_handler);
    }
};

QL_TEST(ProcessSignalsTest)
#include "tst_ProcessSignals.moc"
