#include "Quorlith/Design/NumbersStrip.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/LowPower.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

QLText* figureOf(QWidget* cell) { return cell->findChild<QLText*>(QStringLiteral("numbersValue")); }

}  // namespace

// A figure that changes rolls its digits in its own cell: the cell and its text are the new ones at
// once, the roll draws the figure and goes when it ends; reduced motion changes it without a roll.
class TestNumbersRoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changedFigureRollsInPlace() {
        DesignEnvironment environment;
        NumbersStrip strip({{QStringLiteral("1,234"), QStringLiteral("Visitors"), std::nullopt, {}},
                            {QStringLiteral("$9"), QStringLiteral("Collected"), std::nullopt, [] {}}},
                           std::nullopt);
        strip.resize(600, 120);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        const QList<QWidget*> cells = strip.cells();
        QVERIFY(!strip.rolling());

        // The same figures again: nothing rolls.
        strip.setItems({{QStringLiteral("1,234"), QStringLiteral("Visitors"), std::nullopt, {}},
                        {QStringLiteral("$9"), QStringLiteral("Collected"), std::nullopt, [] {}}},
                       std::nullopt);
        QVERIFY(!strip.rolling());

        strip.setItems({{QStringLiteral("1,235"), QStringLiteral("Visitors"), std::nullopt, {}},
                        {QStringLiteral("$10"), QStringLiteral("Collected"), std::nullopt, [] {}}},
                       std::nullopt);
        QCOMPARE(strip.cells(), cells);
        QCOMPARE(figureOf(cells[0])->text(), QStringLiteral("1,235"));
        QCOMPARE(figureOf(cells[1])->text(), QStringLiteral("$10"));
        QCOMPARE(cells[1]->accessibleName(), QStringLiteral("$10, Collected"));
        QVERIFY(strip.rolling());
        // The kit's roll, on the list-insert spring, with the digits moving.
        const std::optional<QLTransition::Run> roll = QLTransition::lastRun(figureOf(cells[0]));
        QVERIFY(roll && roll->transition == QLTransition::Transition::roll && roll->moves);
        QCOMPARE(roll->animation.response, QLMotion::response(QLMotion::Kind::listInsert));

        // A change during the roll rolls on from there; the text is the last one.
        strip.setItems({{QStringLiteral("1,236"), QStringLiteral("Visitors"), std::nullopt, {}},
                        {QStringLiteral("$10"), QStringLiteral("Collected"), std::nullopt, [] {}}},
                       std::nullopt);
        QVERIFY(QLTransition::running(figureOf(cells[0])));
        QCOMPARE(figureOf(cells[0])->text(), QStringLiteral("1,236"));

        QTRY_VERIFY(!strip.rolling());
        QVERIFY(!figureOf(cells[0])->graphicsEffect());
        QVERIFY(!figureOf(cells[1])->graphicsEffect());
        QCOMPARE(strip.cells(), cells);
    }

    // Reduced motion: the figure changes in place on the short curve, its digits cross-fading, none moving.
    void reducedMotionChangesWithoutARoll() {
        DesignEnvironment environment(true);
        NumbersStrip strip({{QStringLiteral("3"), QStringLiteral("Working now"), std::nullopt, {}}}, std::nullopt);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        strip.setItems({{QStringLiteral("4"), QStringLiteral("Working now"), std::nullopt, {}}}, std::nullopt);
        QLText* figure = figureOf(strip.cells().first());
        QCOMPARE(figure->text(), QStringLiteral("4"));
        const std::optional<QLTransition::Run> change = QLTransition::lastRun(figure);
        QVERIFY(change && !change->moves && !change->animation.isSpring);
        QCOMPARE(change->animation.durationMs, 180);
        QTRY_VERIFY(!strip.rolling());
        QVERIFY(!figure->graphicsEffect());
    }

    // While the computer saves power a changed figure takes its value at once.
    void lowPowerChangesAtOnce() {
        DesignEnvironment environment;
        LowPower power(false);
        power.setOverride(true);
        NumbersStrip strip({{QStringLiteral("3"), QStringLiteral("Working now"), std::nullopt, {}}}, std::nullopt);
        strip.setLowPower(&power);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        strip.setItems({{QStringLiteral("4"), QStringLiteral("Working now"), std::nullopt, {}}}, std::nullopt);
        QLText* figure = figureOf(strip.cells().first());
        QCOMPARE(figure->text(), QStringLiteral("4"));
        QVERIFY(!strip.rolling());
        QVERIFY(QLTransition::lastRun(figure)->atOnce);
        QVERIFY(!figure->graphicsEffect());
    }

    // Every digit of the figures' face takes one width, so a rolling count does not shift its neighbours.
    void figuresHaveDigitsOfOneWidth() {
        DesignEnvironment environment;
        NumbersStrip strip({{QStringLiteral("10"), QStringLiteral("Done"), std::nullopt, {}}}, std::nullopt);
        const QFontMetricsF metrics(figureOf(strip.cells().first())->textFont());
        for (char digit = '1'; digit <= '9'; ++digit)
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)), metrics.horizontalAdvance(QLatin1Char('0')));
    }
};

QL_TEST(TestNumbersRoll)
#include "tst_NumbersRoll.moc"
