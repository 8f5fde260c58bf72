#include "Quorlith/Design/NumbersStrip.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/LowPower.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {

QLText* figureOf(QWidget* cell) { return cell->findChild<QLText*>(QStringLiteral("numbersValue")); }

// Two buttons that paint their own words, in a shown window: a capsule ("Save 3") and a text button
// ("3 things need you."), each rolled through its own rollText().
struct PaintedLabels {
    QWidget window;
    QLInkCapsuleButton* capsule;
    QLTextButton* text;

    PaintedLabels() {
        auto* layout = new QVBoxLayout(&window);
        capsule = new QLInkCapsuleButton(QStringLiteral("Save 3"));
        capsule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        text = new QLTextButton(QStringLiteral("3 things need you."), QLTextButtonStyle{false, QLFont::largeTitle(QFont::Bold)});
        layout->addWidget(capsule);
        layout->addWidget(text, 0, Qt::AlignLeft);
        window.resize(360, 160);
        window.show();
    }
    // Rolls both to the count `n`.
    void rollTo(int n, const QLMotion::Animation& animation, const LowPower* power) const {
        capsule->rollText(QStringLiteral("Save %1").arg(n), animation, power);
        text->rollText(QStringLiteral("%1 things need you.").arg(n), animation, power);
    }
};

// How far two pictures of one size differ, at most, in any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                             std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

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

    // Words a button paints itself roll as a figure does, under each switch: the words are the new ones
    // at once, the roll is recorded as the button's, and it ends.
    void paintedLabelsRoll_data() {
        addMotionSwitchRows("moving");
    }
    void paintedLabelsRoll() {
        QFETCH(bool, reduce);
        QFETCH(bool, lowPower);
        DesignEnvironment environment(reduce);
        LowPower power(false);
        power.setOverride(lowPower);
        PaintedLabels labels;
        QVERIFY(QTest::qWaitForWindowExposed(&labels.window));
        labels.rollTo(4, QLMotion::springAnimation(0.5, 1.0), &power);
        QCOMPARE(labels.capsule->text(), QStringLiteral("Save 4"));
        QCOMPARE(labels.text->text(), QStringLiteral("4 things need you."));
        for (QWidget* button : {static_cast<QWidget*>(labels.capsule), static_cast<QWidget*>(labels.text)}) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(button);
            QVERIFY(run && run->transition == QLTransition::Transition::roll);
            QCOMPARE(run->atOnce, lowPower);
            QCOMPARE(run->moves, !reduce && !lowPower);
            if (reduce) QCOMPARE(run->animation.durationMs, 180);
            else if (!lowPower) QCOMPARE(run->animation.response, 0.5);
            QTRY_VERIFY(!QLTransition::running(button));
            // It drew itself: no effect was put on it.
            QVERIFY(!button->graphicsEffect());
        }
    }

    // Mid-roll the button shows the old count where the new one will stand (here held near its start on a
    // curve of many minutes); a button deleted mid-roll takes its roll with it.
    void paintedLabelShowsTheRollUnderWay() {
        DesignEnvironment environment;
        PaintedLabels before;
        QVERIFY(QTest::qWaitForWindowExposed(&before.window));
        PaintedLabels labels;
        QVERIFY(QTest::qWaitForWindowExposed(&labels.window));
        labels.rollTo(4, QLMotion::easeInOut(600), nullptr);
        QVERIFY(QLTransition::running(labels.capsule));
        const QImage old = before.capsule->grab().toImage();
        const QImage rolling = labels.capsule->grab().toImage();
        QCOMPARE(rolling.size(), old.size());
        QVERIFY(largestDifference(rolling, old) <= 8);
        labels.capsule->rollText(QStringLiteral("Save 4"), QLMotion::easeInOut(600), nullptr);
        before.rollTo(4, QLMotion::springAnimation(0.3, 1.0), nullptr);
        QTRY_VERIFY(!QLTransition::running(before.capsule));
        QVERIFY(largestDifference(labels.capsule->grab().toImage(), before.capsule->grab().toImage()) > 64);
        QPointer<QLInkCapsuleButton> capsule(labels.capsule);
        delete labels.capsule;
        QVERIFY(!capsule);
        QCoreApplication::processEvents();
    }

    // Every digit of the figures' face takes one width, so a rolling count does not shift its neighbours.
    void figuresHaveDigitsOfOneWidth() {
        DesignEnvironment environment;
        NumbersStrip strip({{QStringLiteral("10"), QStringLiteral("Done"), std::nullopt, {}}}, std::nullopt);
        const QFontMetricsF metrics(figureOf(strip.cells().first())->textFont());
        for (char digit = '1'; digit <= '9'; ++digit)
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)), metrics.horizontalAdvance(QLatin1Char('0')));
        // The kit's figure font keeps the style's size and weight and gives its digits one width.
        for (const QFont& style : {QLFont::caption2(QFont::Bold), QLFont::footnote(), QLFont::subheadline(), QLFont::headline(),
                                   QLFont::largeTitle(QFont::Bold)}) {
            const QFont figure = QLFont::monospacedDigits(style);
            QVERIFY(QLFont::hasEqualWidthDigits(figure));
            QCOMPARE(figure.pixelSize(), style.pixelSize());
            QCOMPARE(figure.weight(), style.weight());
        }
    }
};

QL_TEST(TestNumbersRoll)
#include "tst_NumbersRoll.moc"
