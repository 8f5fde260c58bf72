/*
 * Exercises, through real widgets and simulated input, a strip of labelled figures, the arrival
 * animation of a widget, the guard over unsaved text, and the desktop's colour and motion
 * settings. Qt Test runs each private slot as a test, once per row where a matching _data slot
 * exists, and a failed check ends that slot at once. Colours, the palette and the motion switches
 * are process-wide, so a test that depends on them first makes a DesignEnvironment or
 * DesktopSettings and keeps it alive throughout. Checks on state that settles in the event loop
 * use the QTRY forms, the others must hold as soon as the call returns.
 */
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/NumbersStrip.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLEntrance.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/UnsavedTextGuard.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QPointer>

// Each item is written as figure, label, colour and action. The tests follow cell pointers across
// setItems to tell a cell that was updated from one that was made again.
class TestNumbersStrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cells() {
        DesignEnvironment environment;
        int clicks = 0;
        // Three cells for three cases: no figure at all, a figure that is an empty string, and a
        // figure with its own colour and an action. The first two must stay distinct, since
        // nullopt means unread while an empty string is a value that was read.
        NumbersStrip strip({{std::nullopt, QStringLiteral("Owed"), std::nullopt, {}},
                            {QString(), QStringLiteral("Monthly"), std::nullopt, {}},
                            {QStringLiteral("$1,200"), QStringLiteral("Paid"), QColor(Qt::darkGreen), [&clicks] { ++clicks; }}},
                           QString());
        QVERIFY(strip.footnoteText()->isHidden());
        // The strip is sized before it is shown, with the height it asks for at 600 wide, so the
        // side by side arrangement is there from the first exposure.
        strip.resize(600, strip.heightForWidth(600));
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QCOMPARE(strip.arrangement(), NumbersStrip::Arrangement::sideBySide);
        const QList<QWidget*> cells = strip.cells();
        QCOMPARE(cells.size(), 3);
        // No figure: "Not read"; an empty figure stays empty.
        QCOMPARE(cells[0]->findChild<QLText*>(QStringLiteral("numbersNotRead"))->text(), QStringLiteral("Not read"));
        QCOMPARE(cells[1]->findChild<QLText*>(QStringLiteral("numbersValue"))->text(), QString());
        // A cell holds both the figure text and the "Not read" text and hides the one that does
        // not apply, so findChild finds either in any of these cells.
        QVERIFY(cells[1]->findChild<QLText*>(QStringLiteral("numbersNotRead"))->isHidden());
        QVERIFY(cells[0]->findChild<QLText*>(QStringLiteral("numbersValue"))->isHidden());
        auto* figure = cells[2]->findChild<QLText*>(QStringLiteral("numbersValue"));
        QCOMPARE(figure->color(), QColor(Qt::darkGreen));
        // Without a colour of its own a figure falls back to the primary colour. A figure's colour
        // does not spread to its label, which stays secondary even under the green figure.
        QCOMPARE(cells[1]->findChild<QLText*>(QStringLiteral("numbersValue"))->color(), Color::primary());
        QCOMPARE(cells[2]->findChild<QLText*>(QStringLiteral("numbersLabel"))->color(), Color::secondary());
        QCOMPARE(cells[2]->accessibleName(), QStringLiteral("$1,200, Paid"));
        // Only the cell with an action is a button, clickable across its width.
        QVERIFY(!qobject_cast<QAbstractButton*>(cells[0]));
        auto* button = qobject_cast<QLRowButton*>(cells[2]);
        QVERIFY(button);
        // The click lands 2 pixels from the right edge, well away from the text, so a button only
        // as wide as its text would miss it.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() - 2, button->height() / 2));
        QCOMPARE(clicks, 1);
        // Side by side: a 36-high rule with 16 of air on each side before every cell but the first.
        QCOMPARE(strip.dividers().size(), 2);
        // The width is 16 + 1 + 16 = 33: the air belongs to the divider widget, not to the cells.
        QCOMPARE(strip.dividers().first()->size(), QSize(33, 36));
    }

    // New values of the same figures land in the cells that show them (the keyboard stays, a click
    // runs the new action); other figures make new cells, the keyboard going to the one in its place.
    void newFiguresInPlace() {
        DesignEnvironment environment;
        int before = 0;
        int after = 0;
        NumbersStrip strip({{QStringLiteral("3"), QStringLiteral("Working now"), std::nullopt, [&before] { ++before; }}}, std::nullopt);
        strip.resize(400, 120);
        strip.show();
        // Waits for the window to be active, not just exposed, because hasFocus() is true only in
        // the active window.
        QVERIFY(QTest::qWaitForWindowActive(&strip));
        QWidget* cell = strip.cells().first();
        cell->setFocus();
        // The label is unchanged while figure, action and footnote all differ, so the cell is
        // recognised by its label and must be the same object afterwards.
        strip.setItems({{QStringLiteral("4"), QStringLiteral("Working now"), std::nullopt, [&after] { ++after; }}}, QStringLiteral("Just now."));
        QCOMPARE(strip.cells().first(), cell);
        QCOMPARE(cell->findChild<QLText*>(QStringLiteral("numbersValue"))->text(), QStringLiteral("4"));
        QCOMPARE(cell->accessibleName(), QStringLiteral("4, Working now"));
        QVERIFY(cell->hasFocus());
        QVERIFY(!strip.footnoteText()->isHidden());
        QCOMPARE(strip.footnoteText()->text(), QStringLiteral("Just now."));
        // Space presses the focused button. The old action must not run as well: it is replaced,
        // not added to.
        QTest::keyClick(cell, Qt::Key_Space);
        QCOMPARE(after, 1);
        QCOMPARE(before, 0);

        // A new label before it: the kept cell moves along, keyboard and all; only the new one is made.
        strip.setItems({{QStringLiteral("$9"), QStringLiteral("Collected"), std::nullopt, [] {}},
                        {QStringLiteral("4"), QStringLiteral("Working now"), std::nullopt, [&after] { ++after; }}},
                       std::nullopt);
        QCOMPARE(strip.cells().size(), 2);
        // The kept cell moved from index 0 to 1, so matching by position would have failed here.
        QCOMPARE(strip.cells().at(1), cell);
        QVERIFY(cell->hasFocus());
        QVERIFY(strip.footnoteText()->isHidden());
        QTest::keyClick(cell, Qt::Key_Space);
        QCOMPARE(after, 2);

        // The focused cell's figure goes: the keyboard goes to the cell now in its place.
        const QPointer<QWidget> old = cell;
        // Only the figure at index 1 goes, and index 0 is all that remains, so the focus has to
        // fall back to the last cell left. It is checked without waiting: setItems itself must
        // move it.
        strip.setItems({{QStringLiteral("$9"), QStringLiteral("Collected"), std::nullopt, [] {}}}, std::nullopt);
        QCOMPARE(strip.cells().size(), 1);
        QCOMPARE(QApplication::focusWidget(), strip.cells().first());
        // The dropped cell may outlive the call and be deleted from the event loop. The QPointer
        // turns null when that happens.
        QTRY_VERIFY(!old);
    }

    // A figure read for the first time, or no longer read, changes in its cell; a cell that gains or
    // loses its action is made again (a figure without one is no button).
    void readingAFigureKeepsItsCell() {
        DesignEnvironment environment;
        NumbersStrip strip({{std::nullopt, QStringLiteral("Owed"), std::nullopt, {}}, {QStringLiteral("2"), QStringLiteral("Open"), std::nullopt, {}}},
                           std::nullopt);
        strip.resize(500, 120);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        // Cells and dividers are both remembered, since an update in place must leave the dividers
        // alone too.
        const QList<QWidget*> before = strip.cells();
        const QList<QWidget*> rules = strip.dividers();
        strip.setItems({{QStringLiteral("$40"), QStringLiteral("Owed"), std::nullopt, {}}, {std::nullopt, QStringLiteral("Open"), std::nullopt, {}}},
                       std::nullopt);
        QCOMPARE(strip.cells(), before);
        QCOMPARE(strip.dividers(), rules);
        auto* figure = before[0]->findChild<QLText*>(QStringLiteral("numbersValue"));
        QVERIFY(figure->isVisible());
        QCOMPARE(figure->text(), QStringLiteral("$40"));
        QVERIFY(before[0]->findChild<QLText*>(QStringLiteral("numbersNotRead"))->isHidden());
        QVERIFY(before[1]->findChild<QLText*>(QStringLiteral("numbersNotRead"))->isVisible());
        QVERIFY(before[1]->findChild<QLText*>(QStringLiteral("numbersValue"))->isHidden());
        QCOMPARE(before[1]->accessibleName(), QStringLiteral("Not read, Open"));
        // A figure shown for the first time does not roll from nothing.
        QVERIFY(!strip.rolling());

        // The two swap places: the same cells, in the new order, with the hairline between them.
        strip.setItems({{std::nullopt, QStringLiteral("Open"), std::nullopt, {}}, {QStringLiteral("$40"), QStringLiteral("Owed"), std::nullopt, {}}},
                       std::nullopt);
        // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(strip.cells(), (QList<QWidget*>{before[1], before[0]}));
        // The order of the cells changes at once but their geometry only when the layout runs,
        // hence the wait. Once the first check has passed, the second can be made directly.
        QTRY_VERIFY(strip.dividers()[0]->geometry().left() > before[1]->geometry().right());
        QVERIFY(strip.dividers()[0]->geometry().right() < before[0]->geometry().left());

        int clicks = 0;
        // After the swap this cell stands at index 1, and it is the one about to gain an action. A
        // plain cell cannot turn into a button, so it is replaced while its neighbour stays.
        const QPointer<QWidget> plain = before[0];
        strip.setItems({{std::nullopt, QStringLiteral("Open"), std::nullopt, {}}, {QStringLiteral("$40"), QStringLiteral("Owed"), std::nullopt, [&clicks] { ++clicks; }}},
                       std::nullopt);
        QCOMPARE(strip.cells().first(), before[1]);
        auto* button = qobject_cast<QLRowButton*>(strip.cells().at(1));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QTRY_VERIFY(!plain);
    }

    // The strip names the width it needs, and the test goes 40 pixels to either side of it, so it
    // does not depend on the fonts installed. Stacked cells keep a divider between them, and the
    // arrangement must switch back when there is room again.
    void stacksWhenNarrow() {
        NumbersStrip strip({{QStringLiteral("1,234,567"), QStringLiteral("Visitors this month"), std::nullopt, {}},
                            {QStringLiteral("98%"), QStringLiteral("Answered within a day"), std::nullopt, {}}},
                           QStringLiteral("Updated hourly."));
        QVERIFY(!strip.footnoteText()->isHidden());
        const int needed = strip.sideBySideWidth();
        strip.resize(needed - 40, 300);
        strip.show();
        QTRY_COMPARE(strip.arrangement(), NumbersStrip::Arrangement::stacked);
        QCOMPARE(strip.dividers().size(), 1);
        QVERIFY(strip.cells()[1]->geometry().top() > strip.cells()[0]->geometry().bottom());
        strip.resize(needed + 40, 300);
        QTRY_COMPARE(strip.arrangement(), NumbersStrip::Arrangement::sideBySide);
    }
};

// The first test checks the delay arithmetic alone, the others the state of a widget before,
// during and after its arrival.
class TestEntrance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each place in the order adds 0.04 seconds up to the fourth: place 2 gives 2 × 0.04 = 0.08,
    // place 4 gives 0.16, and place 9 stays at 0.16 instead of growing to 0.36. With the flag set
    // the delay is zero whatever the place.
    void stagger() {
        QCOMPARE(QLEntrance::delaySeconds(0, false), 0.0);
        QCOMPARE(QLEntrance::delaySeconds(2, false), 0.08);
        QCOMPARE(QLEntrance::delaySeconds(4, false), 0.16);
        QCOMPARE(QLEntrance::delaySeconds(9, false), 0.16);
        QCOMPARE(QLEntrance::delaySeconds(9, true), 0.0);
    }

    // The two ways of reducing motion differ: the desktop setting removes the movement, so the
    // start offset is 0, while the launch argument keeps the 8 of rise and only drops the spring.
    // The 80 ms is the 0.08 seconds of place 2, which modes() passes to apply.
    void modes_data() {
        QTest::addColumn<bool>("systemReduce");
        QTest::addColumn<bool>("argument");
        QTest::addColumn<qreal>("startOffset");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("spring");
        QTest::newRow("nothing reduced: rise on the spring, staggered") << false << false << 8.0 << 80 << true;
        QTest::newRow("desktop setting: fade only, at once") << true << false << 0.0 << 0 << false;
        QTest::newRow("launch argument: rise on the short ease, at once") << false << true << 8.0 << 0 << false;
    }
    void modes() {
        QFETCH(bool, systemReduce);
        QFETCH(bool, argument);
        QFETCH(qreal, startOffset);
        QFETCH(int, delayMs);
        QFETCH(bool, spring);
        // Must come before apply, which already picks the start offset from these settings.
        DesignEnvironment environment(systemReduce, argument ? QStringList{QStringLiteral("-QLReduceMotion")} : QStringList{});
        QWidget item;
        item.resize(100, 40);
        QLEntrance* entrance = QLEntrance::apply(&item, 2, true);
        // The hidden start state is set by apply, before the widget is ever shown, so the first
        // painted frame cannot flash the finished widget.
        QCOMPARE(entrance->opacity(), 0.0);
        QCOMPARE(entrance->offset(), startOffset);
        item.show();
        QCOMPARE(entrance->animation().delayMs, delayMs);
        QCOMPARE(entrance->animation().isSpring, spring);
        // A damping fraction of 1 settles without overshooting. Both reduced modes share the 180
        // ms duration, whether they rise or only fade.
        if (spring) QCOMPARE(entrance->animation().dampingFraction, 1.0);
        else QCOMPARE(entrance->animation().durationMs, 180);
        QTRY_VERIFY(entrance->shown());
        QCOMPARE(entrance->opacity(), 1.0);
        QCOMPARE(entrance->offset(), 0.0);
        // The graphics effect is taken off on arrival, because a widget that keeps one is rendered
        // through an offscreen image on each repaint.
        QVERIFY(!item.graphicsEffect());
        // Shown again later, it does not arrive a second time.
        QSignalSpy arrivals(entrance, &QLEntrance::arrived);
        item.hide();
        item.show();
        QCoreApplication::processEvents();  // an arrival would start on the show, without delay
        QCOMPARE(arrivals.count(), 0);
        QCOMPARE(entrance->opacity(), 1.0);
    }

    // With the last argument false the widget is at its final state straight from apply, without
    // being shown and without an effect to remove.
    void disabledShowsAtOnce() {
        DesignEnvironment environment;
        QWidget item;
        QLEntrance* entrance = QLEntrance::apply(&item, 3, false);
        QCOMPARE(entrance->opacity(), 1.0);
        QCOMPARE(entrance->offset(), 0.0);
        QVERIFY(!item.graphicsEffect());
    }
};

// The callback stands for throwing the text away, so its count tells a real discard from a sheet
// that merely closed or stayed.
class TestUnsavedTextGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dirtySheetStays() {
        QDialog sheet;
        int discards = 0;
        auto* guard = new UnsavedTextGuard(&sheet, [&discards] { ++discards; });
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        guard->setDirty(true);
        // Escape and close() reach a dialog by different routes, the first through reject() and
        // the second through a close event, so the guard has to stop both. close() returns false
        // when its event was refused.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(sheet.isVisible());
        QVERIFY(!sheet.close());
        QVERIFY(sheet.isVisible());
        // Clean again: Escape closes it as usual.
        guard->setDirty(false);
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
        // Closing a clean sheet is not a discard, and neither was the blocked attempt before it:
        // the callback stays unused.
        QCOMPARE(discards, 0);
    }

    // Goes through both answers in turn on the same guard, so asking must work again after a first
    // answer.
    void discardOrKeepEditing() {
        QDialog sheet;
        auto* field = new QLineEdit(&sheet);
        field->setText(QStringLiteral("half a thought"));
        int discards = 0;
        auto* guard = new UnsavedTextGuard(&sheet, [&discards] { ++discards; });
        sheet.show();
        // Asking does not depend on dirty.
        guard->setAsking(true);
        QVERIFY(guard->asking());
        QLConfirmSheet* box = guard->dialog();
        QCOMPARE(box->titleText()->text(), QStringLiteral("Discard what you wrote?"));
        QVERIFY(QLSheetCard::presented(*box));
        QCOMPARE(box->findChildren<QLButton*>().size(), 2);
        auto* keep = box->findChild<QLButton*>(QStringLiteral("unsavedTextGuard.keepEditing"));
        QCOMPARE(keep->text(), QStringLiteral("Keep editing"));
        QVERIFY(!keep->destructiveRole());
        keep->click();
        // The question goes away through the event loop, so the answer is awaited before its
        // effects are checked.
        QTRY_VERIFY(!guard->asking());
        QCOMPARE(discards, 0);
        QCOMPARE(field->text(), QStringLiteral("half a thought"));

        guard->setAsking(true);
        // The dialog is fetched again after the second setAsking, because the box of the first
        // question may be gone by now.
        auto* discard = guard->dialog()->findChild<QLButton*>(QStringLiteral("unsavedTextGuard.discard"));
        QCOMPARE(discard->text(), QStringLiteral("Discard"));
        QVERIFY(discard->destructiveRole());
        discard->click();
        QTRY_VERIFY(!guard->asking());
        QCOMPARE(discards, 1);
    }
};

class TestAppearance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The argument is true for dark. name() leaves out the alpha, so that is checked apart, with a
    // tolerance because a colour stores it as a rounded integer.
    void adaptiveColours() {
        QCOMPARE(adaptiveLabel(true), QColor(Qt::white));
        QCOMPARE(adaptiveBackground(true), QColor(Qt::black));
        QColor secondary = adaptiveSecondaryLabel(true);
        QCOMPARE(secondary.name(), QStringLiteral("#ebebf5"));
        QVERIFY(std::abs(secondary.alphaF() - 0.6) < 0.01);
        QCOMPARE(adaptiveSecondaryLabel(false).name(), QStringLiteral("#3c3c43"));
        QCOMPARE(adaptiveLabel(false), QColor(Qt::black));
    }

    void portalSettingsRepaintLive() {
        // The desktop style's own window grey stands under every screen until the adaptive palette is
        // set: the settings set it as they are made, before the appearance ever changes.
        QApplication::setPalette(QApplication::style()->standardPalette());
        // Makes sure the starting palette really differs from the adaptive one, otherwise the
        // check after construction would pass even if the settings did nothing.
        QVERIFY(QApplication::palette().color(QPalette::Window) != adaptiveBackground(false));
        {
            // These settings live only for this block, so they are gone before the next ones take
            // over the process-wide state.
            DesktopSettings fresh(QStringList{QStringLiteral("Quorlith")});
            QCOMPARE(QApplication::palette().color(QPalette::Window), adaptiveBackground(false));
        }
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        QObject owner;
        int watched = 0;
        new AppearanceWatch(&owner, [&watched] { ++watched; });
        // The spy starts after construction, so it counts the two switches below and not the
        // initial setup. The watch count has only a lower bound, as it may hear of one switch more
        // than once.
        QSignalSpy appearance(&settings, &DesktopSettings::appearanceChanged);
        switchDesktopTo(settings, true);
        QVERIFY(settings.dark());
        QCOMPARE(Color::ink(), QColor(Qt::white));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
        switchDesktopTo(settings, false);
        QVERIFY(!settings.dark());
        QCOMPARE(Color::ink(), QColor(Qt::black));
        QCOMPARE(appearance.count(), 2);
        QVERIFY(watched >= 2);  // widgets that colour themselves hear of each switch

        settings.applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
        QVERIFY(QLMotion::systemReduceMotion());
        // A later setting from another desktop's namespace overrides the earlier one: a factor of
        // 1.0 ends the reduction that enable-animations set to false began.
        settings.applyPortalSetting(QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"), 1.0);
        QVERIFY(!QLMotion::systemReduceMotion());
        settings.applyPortalSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0u);
    }

    // The launch argument reduces a control's springs, not the desktop's own switch; the settings
    // take both with them when they go.
    void launchArgumentReducesSprings() {
        {
            // reduceMotion() covers the launch argument while systemReduceMotion() does not, and
            // spring() follows the first: it returns an animation that is no spring despite being
            // given spring values.
            DesktopSettings settings(QStringList{QStringLiteral("Quorlith"), QStringLiteral("-QLReduceMotion")});
            QVERIFY(QLMotion::reduceMotion());
            QVERIFY(!QLMotion::systemReduceMotion());
            QVERIFY(!QLMotion::spring(0.3, 0.8).isSpring);
        }
        QVERIFY(!QLMotion::reduceMotion());
        // The argument counts only when it matches exactly, so a form with "=1" appended is
        // ignored.
        DesktopSettings plain(QStringList{QStringLiteral("Quorlith"), QStringLiteral("-QLReduceMotion=1")});
        QVERIFY(!QLMotion::reduceMotion());
    }
};

// Each class needs its own QL_TEST line to be run. The .moc include comes last because the
// generated code needs the full class definitions above it.
QL_TEST(TestNumbersStrip)
QL_TEST(TestEntrance)
QL_TEST(TestUnsavedTextGuard)
QL_TEST(TestAppearance)
#include "tst_StripAndEntrance.moc"
