// Mind's drawn icon: stroke widths, the breathing phase and its timer, and the helix path.

#include "Quorlith/Mind/MindCell.h"
#include "tests/support/TestMain.h"
#include "tests/support/Waits.h"

#include <QImage>
#include <QPainter>
#include <QTest>

class TestMindCell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strokeAndBreathingSizes() {
        QCOMPARE(MindCell::strokeWidth(16), 1.3);  // 1.2 is under the floor
        QCOMPARE(MindCell::strokeWidth(40), 3.0);
        QCOMPARE(MindCell::nucleusDiameter(100, 0), 30.0);
        QVERIFY(qFuzzyCompare(MindCell::nucleusDiameter(100, 1), 33.0));
        QCOMPARE(MindCell::thirdRingDiameter(100, 0), 38.0);
        QCOMPARE(MindCell::thirdRingDiameter(100, 1), 42.0);
        QCOMPARE(MindCell::phaseAt(0), 0.5);
        QVERIFY(qFuzzyCompare(MindCell::phaseAt(0.8), 1.0));  // a quarter of 3.2 s
    }

    void helixHasTwoStrandsAndFiveRungs() {
        const QRectF frame(0, 0, 34, 56);
        const QPainterPath path = MindCell::helixPath(frame, 0);
        // Two strands of 25 points and five rungs of two.
        QCOMPARE(path.elementCount(), 2 * 25 + 5 * 2);
        // At phase 0 both strands start at the middle of the top.
        QCOMPARE(path.elementAt(0).x, 17.0);
        QVERIFY(qAbs(path.elementAt(25).x - 17.0) < 1e-9);
        QCOMPARE(path.elementAt(24).y, 56.0);
    }

    void breathesOnlyWhenSelectedAndAllowed() {
        bool reduced = false;
        MindCell cell(MindCell::Style::cluster, 16, false, nullptr, [&reduced]() { return reduced; });
        QCOMPARE(cell.accessibleName(), QStringLiteral("Mind"));
        cell.show();
        QVERIFY(!cell.breathing());
        cell.setSelected(true);
        QVERIFY(cell.breathing());
        cell.setSelected(false);
        reduced = true;
        cell.setSelected(true);
        QVERIFY(!cell.breathing());
        // The setting turned on while it breathes: the next tick stops it.
        reduced = false;
        cell.setSelected(false);
        cell.setSelected(true);
        QVERIFY(cell.breathing());
        reduced = true;
        QTRY_VERIFY_WITH_TIMEOUT(!cell.breathing(), QLTest::waitMs);
    }

    void everyStyleDraws() {
        for (MindCell::Style style : {MindCell::Style::cell, MindCell::Style::cluster, MindCell::Style::helix}) {
            QImage image(40, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            MindCell::paint(painter, QRectF(0, 0, 40, 40), style, 0, Qt::black);
            painter.end();
            int inked = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            QVERIFY2(inked > 60, qPrintable(MindCell::toString(style)));
            // Nothing is drawn outside the icon's square.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        }
    }
};

QL_TEST(TestMindCell)
#include "tst_MindCell.moc"
