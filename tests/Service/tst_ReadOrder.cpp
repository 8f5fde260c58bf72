#include "Quorlith/Service/ReadOrder.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Reads 1..n leave in that order and land in the order given: what stands and whether a read is still
// under way after each landing.
class TestReadOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void landings_data() {
        QTest::addColumn<QList<int>>("lands");
        QTest::addColumn<QList<bool>>("applied");
        QTest::addColumn<QList<bool>>("underWay");
        QTest::newRow("in order") << QList<int>{1, 2} << QList<bool>{true, true} << QList<bool>{true, false};
        QTest::newRow("the older last") << QList<int>{2, 1} << QList<bool>{true, false} << QList<bool>{false, false};
        QTest::newRow("the middle first") << QList<int>{2, 3, 1} << QList<bool>{true, true, false}
                                          << QList<bool>{true, false, false};
        QTest::newRow("the newest first") << QList<int>{3, 1, 2} << QList<bool>{true, false, false}
                                          << QList<bool>{false, false, false};
    }
    void landings() {
        QFETCH(QList<int>, lands);
        QFETCH(QList<bool>, applied);
        QFETCH(QList<bool>, underWay);
        ReadOrder order;
        QVERIFY(!order.underWay());
        for (qsizetype i = 0; i < lands.size(); ++i) QCOMPARE(order.leave(), quint64(i + 1));
        QVERIFY(order.underWay());
        for (qsizetype i = 0; i < lands.size(); ++i) {
            const auto number = quint64(lands.at(i));
            QCOMPARE(order.land(number), applied.at(i));
            QCOMPARE(order.underWay(), underWay.at(i));
            // A read in steps goes on only while its first step is the last that landed.
            QCOMPARE(order.standing(number), applied.at(i));
        }
    }
};

QL_TEST(TestReadOrder)
#include "tst_ReadOrder.moc"
