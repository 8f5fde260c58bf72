/*
 * Builds scroll pages with makeScrollColumn and checks what the look passed in does to them. The
 * call gives back three parts that work together: the scroll area, the content widget inside it
 * and the layout that stacks the page's widgets. One case runs through a table of placements and
 * measures the laid-out page, the other compares focus, scroll bar and background settings without
 * showing a window.
 */
#include "Quorlith/Design/ScrollColumn.h"
#include "tests/support/TestMain.h"

#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

// The scrolling page every screen builds on: where its column stands across the area, and what the
// area takes (keyboard, background) as a page asks.
class TestScrollColumn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesTheColumn_data() {
        // The place travels through the table as an int and is cast back where the page is made.
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("areaWidth");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        using P = ScrollColumnLook::Place;
        // A column at most 400 wide in an area of 1000, then in one narrower than the column.
        QTest::newRow("left") << int(P::left) << 1000 << 0 << 400;
        // Half of the room left over: (1000 - 400) / 2 = 300. In an area of 300 the column gives
        // up its maximum and fills the width, so every placement starts at 0.
        QTest::newRow("centred by the area") << int(P::centred) << 1000 << 300 << 400;
        QTest::newRow("centred in a row") << int(P::centredInRow) << 1000 << 300 << 400;
        QTest::newRow("left in a row") << int(P::leftInRow) << 1000 << 0 << 400;
        QTest::newRow("left, narrow") << int(P::left) << 300 << 0 << 300;
        QTest::newRow("centred by the area, narrow") << int(P::centred) << 300 << 0 << 300;
        QTest::newRow("centred in a row, narrow") << int(P::centredInRow) << 300 << 0 << 300;
        QTest::newRow("left in a row, narrow") << int(P::leftInRow) << 300 << 0 << 300;
    }
    void placesTheColumn() {
        QFETCH(int, place);
        QFETCH(int, areaWidth);
        QFETCH(int, left);
        QFETCH(int, width);
        QWidget window;
        const ScrollColumn made = makeScrollColumn(
            &window, {.margins = {20, 8, 20, 40}, .spacing = 12, .maximumWidth = 400, .place = ScrollColumnLook::Place(place)});
        auto* first = new QWidget(made.content);
        first->setMinimumHeight(10);
        made.column->addWidget(first);
        // The window has no layout for the area, so its size is set by hand.
        made.area->setGeometry(0, 0, areaWidth, 300);
        window.resize(areaWidth, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Measured against the viewport, because in a row the content sits inside another widget
        // and its own x() would be relative to that.
        QTRY_COMPARE(made.content->mapTo(made.area->viewport(), QPoint(0, 0)).x(), left);
        QCOMPARE(made.content->width(), width);
        // The column's own margins stand inside it.
        QCOMPARE(first->geometry().topLeft(), QPoint(20, 8));
        QCOMPARE(made.column->spacing(), 12);
        QCOMPARE(made.area->frameShape(), QFrame::NoFrame);
        QVERIFY(made.area->widgetResizable());
    }

    void keyboardAndBackground() {
        QWidget window;
        // No look is given, so these are the defaults.
        const ScrollColumn plain = makeScrollColumn(&window);
        QCOMPARE(plain.area->focusPolicy(), Qt::NoFocus);
        QCOMPARE(plain.area->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // QScrollArea::setWidget() turns this on for the widget it takes.
        QVERIFY(plain.area->widget()->autoFillBackground());

        const ScrollColumn read = makeScrollColumn(&window, {.takesFocus = true, .horizontalBar = Qt::ScrollBarAlwaysOff});
        QCOMPARE(read.area->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(read.area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        // Clear all through: also the widget the area took, whose background taking it turned on.
        const ScrollColumn clear = makeScrollColumn(
            &window, {.place = ScrollColumnLook::Place::centredInRow, .clearViewport = true, .clearContent = true});
        QVERIFY(!clear.area->viewport()->autoFillBackground());
        QVERIFY(!clear.area->widget()->autoFillBackground());
        // In a row the area holds a wrapper around the content, so clearing the content alone
        // would leave the wrapper painting its background.
        QVERIFY(clear.area->widget() != clear.content);
        QVERIFY(clear.area->widget()->isAncestorOf(clear.content));
    }
};

QL_TEST(TestScrollColumn)
#include "tst_ScrollColumn.moc"
