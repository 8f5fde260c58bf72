/*
 * Checks the shape and colour pickers, the loading face and the bot stage by building real widgets
 * on a test kit and driving them with mouse, keys, signals and desktop switches. Each of the three
 * test classes makes its kit before a test function and drops it afterwards, once the widgets that
 * function built on its stack are gone. The pickers and the loading face run in real time, so
 * their animated values are awaited with the QTRY macros. The stage's steps run on a clock the
 * test moves by hand, so a minute of waiting costs nothing, though its fades are still awaited in
 * real time.
 */
#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/BotStage.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/LookPickers.h"
#include "Quorlith/Design/Typography.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/KitTest.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// The pickers are checked from both sides: which cells a bound value produces, and what a click or
// key press writes back to that value.
class LookPickersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every data row as well as every plain test, so
    // haptic counts compared with 1 below cover a single run.
    void init() { kit = makeTestKit(); }
    void cleanup() { kit.reset(); }

    void shapeChoices_data() {
        QTest::addColumn<QString>("bound");
        QTest::addColumn<int>("cells");
        // The index of the one cell expected to be selected. With 10 standard cells at 0 to 9, an
        // appended one sits at 10.
        QTest::addColumn<int>("selected");  // -1: none
        QTest::newRow("hexagon: appended and selected") << QStringLiteral("hexagon") << 11 << 10;
        QTest::newRow("circle: first") << QStringLiteral("circle") << 10 << 0;
        // Names match by exact case. "Circle" is neither the offered "circle" nor, unlike
        // "hexagon", a shape worth an extra cell, so the count stays at 10 and nothing is
        // selected.
        QTest::newRow("no shape") << QStringLiteral("Circle") << 10 << -1;
    }
    void shapeChoices() {
        QFETCH(QString, bound);
        QFETCH(int, cells);
        QFETCH(int, selected);
        BotShapePicker picker(kit->haptics(), bound, QStringLiteral("#4F7FD9"));
        QCOMPARE(picker.cells().size(), cells);
        for (int i = 0; i < cells; ++i) {
            BotLookCell* cell = picker.cells()[i];
            QCOMPARE(cell->isSelected(), i == selected);
            // A picker opens with its selection already at full growth. The spring plays only when
            // the choice changes later, so no waiting is needed here.
            QCOMPARE(cell->selectionScale(), i == selected ? 1.04 : 1.0);
        }
        QCOMPARE(picker.cells().first()->objectName(), QStringLiteral("look.face.circle"));
        // The object name carries the stored value, "circle", while the accessible name carries
        // the word people hear, "Round". The two must not be mixed up.
        QCOMPARE(picker.cells().first()->accessibleName(), QStringLiteral("Round"));
        if (selected == 10) QCOMPARE(picker.cells().last()->name(), QStringLiteral("hexagon"));
    }

    // A click that changes how many choices there are (the bound shape was an extra one) keeps the
    // cells that stay, the clicked one first of all; the extra one goes once control returns.
    void choicesChangingKeepTheClickedCell() {
        BotShapePicker picker(kit->haptics(), QStringLiteral("hexagon"), QStringLiteral("#4F7FD9"));
        picker.resize(400, 200);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // QPointer turns null when its object is destroyed, so these pointers show which cells
        // outlive the click without touching freed memory.
        const QPointer<BotLookCell> circle = picker.findChild<BotLookCell*>(QStringLiteral("look.face.circle"));
        const QPointer<BotLookCell> cloud = picker.findChild<BotLookCell*>(QStringLiteral("look.face.cloud"));
        const QPointer<BotLookCell> hexagon = picker.findChild<BotLookCell*>(QStringLiteral("look.face.hexagon"));
        QVERIFY(circle && cloud && hexagon);
        circle->setFocus();
        QTest::mouseClick(circle, Qt::LeftButton);
        QCOMPARE(picker.shape(), QStringLiteral("circle"));
        // The list shrinks from 11 to 10 during the click itself, although the hexagon widget may
        // still exist until the event loop runs.
        QCOMPARE(picker.cells().size(), 10);
        QCOMPARE(picker.cells().first(), circle.data());
        QVERIFY(cloud && picker.cells().contains(cloud.data()));
        QVERIFY(circle->isSelected());
        // Focus would be lost if the cells were rebuilt instead of kept, and a keyboard user would
        // lose their place.
        QVERIFY(circle->hasFocus());
        // Waiting here runs the event loop, which lets the postponed deletion of the extra cell
        // take place.
        QTRY_VERIFY(!hexagon);
    }

    void pressingAShapeSetsTheBinding() {
        BotShapePicker picker(kit->haptics(), QStringLiteral("circle"), QStringLiteral("#4F7FD9"));
        picker.resize(400, 200);
        QSignalSpy changed(&picker, &BotShapePicker::shapeChanged);
        BotLookCell* cloud = picker.findChild<BotLookCell*>(QStringLiteral("look.face.cloud"));
        QVERIFY(cloud);
        QTest::mouseClick(cloud, Qt::LeftButton);
        QCOMPARE(picker.shape(), QStringLiteral("cloud"));
        QCOMPARE(changed.count(), 1);
        // One choice gives one haptic tick, in step with the single change signal.
        QCOMPARE(kit->haptics().selectionCount(), 1);
        QVERIFY(cloud->isSelected());
        // This has to be read straight after the click, before a wait gives the animation time to
        // finish.
        QVERIFY(cloud->ringOpacity() < 1);  // the ring fades in with the growth, not at once
        QTRY_COMPARE(cloud->selectionScale(), 1.04);  // grows on its spring
        QCOMPARE(cloud->ringOpacity(), 1.0);
        QVERIFY(!picker.cells().first()->isSelected());
        QTRY_COMPARE(picker.cells().first()->ringOpacity(), 0.0);
        // Pressing the selected cell again changes nothing and keeps it selected.
        QTest::mouseClick(cloud, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        // A plain checkable button would switch itself off on a second click. The cell has to stay
        // checked, both in the widget and in the state that assistive technology reads below.
        QVERIFY(cloud->isChecked());
        QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(cloud);
        QVERIFY(cell->state().checked);
    }

    // To assistive technology the cells are radio buttons, the chosen one checked; with the keyboard
    // the arrows move between cells without choosing, and Return or Space chooses.
    void keyboardAndRoles() {
        BotShapePicker picker(kit->haptics(), QStringLiteral("circle"), QStringLiteral("#4F7FD9"));
        picker.show();
        // hasFocus() is true only in the active window, so being exposed would not be enough for
        // the focus checks that follow.
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        BotLookCell* first = picker.cells()[0];
        BotLookCell* second = picker.cells()[1];
        QAccessibleInterface* chosen = QAccessible::queryAccessibleInterface(first);
        QAccessibleInterface* other = QAccessible::queryAccessibleInterface(second);
        QCOMPARE(chosen->role(), QAccessible::RadioButton);
        QVERIFY(chosen->state().checked);
        QVERIFY(!other->state().checked);
        QCOMPARE(other->text(QAccessible::Name), second->accessibleName());

        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Right);
        // The arrow moves focus alone: the shape is still "circle" on the next line, and Return is
        // what commits the second cell.
        QVERIFY(second->hasFocus());
        QCOMPARE(picker.shape(), QStringLiteral("circle"));
        QTest::keyClick(second, Qt::Key_Return);
        QCOMPARE(picker.shape(), second->name());
        QVERIFY(other->state().checked);
        QVERIFY(!chosen->state().checked);
        QTest::keyClick(second, Qt::Key_Left);
        QVERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Space);
        QCOMPARE(picker.shape(), QStringLiteral("circle"));
    }

    // The last cell tells the rows apart. Violet is the tenth standard colour, and an appended
    // colour comes after it as the eleventh.
    void colourChoices_data() {
        QTest::addColumn<QString>("bound");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("lastSelected");
        // Plum is a known colour outside the standard ten, so it is offered only while the bound
        // value refers to it.
        QTest::newRow("plum: appended, selected") << QStringLiteral("plum") << 11 << QStringLiteral("plum") << true;
        // Colour text that equals plum's brings plum's cell into view, but selection compares
        // names. "#9C4F9E" is not "plum", so the cell is shown unselected.
        QTest::newRow("plum's colour text: appended, not selected")
            << QStringLiteral("#9C4F9E") << 11 << QStringLiteral("plum") << false;
        QTest::newRow("violet: offered, selected") << QStringLiteral("violet") << 10 << QStringLiteral("violet") << true;
        // A colour that matches no known one adds no cell and selects none, so the list ends with
        // violet as usual.
        QTest::newRow("outside the palette") << QStringLiteral("#123456") << 10 << QStringLiteral("violet") << false;
    }
    void colourChoices() {
        QFETCH(QString, bound);
        QFETCH(int, cells);
        QFETCH(QString, last);
        QFETCH(bool, lastSelected);
        BotColorPicker picker(kit->haptics(), bound);
        QCOMPARE(picker.cells().size(), cells);
        QCOMPARE(picker.cells().last()->name(), last);
        QCOMPARE(picker.cells().last()->isSelected(), lastSelected);
        int selectedCount = 0;
        for (BotLookCell* cell : picker.cells()) selectedCount += cell->isSelected() ? 1 : 0;
        // In these rows only the last cell can be the selected one, so a total of 1 or 0 also
        // proves that no earlier cell is selected.
        QCOMPARE(selectedCount, lastSelected ? 1 : 0);
        QCOMPARE(picker.cells().first()->objectName(), QStringLiteral("look.color.graphite"));
        QCOMPARE(picker.cells().first()->accessibleName(), QStringLiteral("Graphite"));
    }

    void pressingAColourSetsItsName() {
        BotColorPicker picker(kit->haptics(), QStringLiteral("#9C4F9E"));
        QSignalSpy changed(&picker, &BotColorPicker::colorChanged);
        QTest::mouseClick(picker.findChild<BotLookCell*>(QStringLiteral("look.color.red")), Qt::LeftButton);
        // The picker starts from colour text but writes back a name, so a value bound as text
        // becomes a named colour at the first press.
        QCOMPARE(picker.color(), QStringLiteral("red"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(picker.cells().size(), 10);  // plum is no longer bound, so no longer offered
    }

private:
    std::unique_ptr<UiKit> kit;
};

class BotLoadingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { kit = makeTestKit(); }
    void cleanup() { kit.reset(); }

    // Without words the face still needs a name to be read out, so it falls back to "Loading" and
    // makes no label. With words, the same text serves as label and name.
    void wordsAndAccessibility() {
        BotLoading quiet(*kit, BotLook::defaultLook(u"ops"), QStringLiteral("ops"), 48);
        QCOMPARE(quiet.objectName(), QStringLiteral("bot.loading"));
        QCOMPARE(quiet.accessibleName(), QStringLiteral("Loading"));
        QVERIFY(!quiet.wordsLabel());
        BotLoading worded(*kit, BotLook::defaultLook(u"ops"), QStringLiteral("ops"), 48, QStringLiteral("Reading your notes"));
        QCOMPARE(worded.accessibleName(), QStringLiteral("Reading your notes"));
        QCOMPARE(worded.wordsLabel()->text(), QStringLiteral("Reading your notes"));
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&worded);
        QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Reading your notes"));
        // The label is hidden from the accessibility tree. Otherwise the words would be read
        // twice, once for the face and once for the label.
        QCOMPARE(element->childCount(), 0);
        QVERIFY(worded.bot()->tier() == BotMotionTier::hero);
    }

    // A face made before the main bot is known becomes that bot when its source says it changed.
    void followsTheBotItReadsWhenTold() {
        QObject source;
        BotLook look = BotLook::defaultLook(u"ops");
        QString key = QStringLiteral("ops");
        BotLoading loading(*kit, look, key, 48);
        // The lambda holds look and key by reference and is called when the signal fires, so it
        // returns their values at that moment. They are declared before loading and therefore
        // outlive it.
        loading.follow(&source, &QObject::objectNameChanged, [&] { return std::pair(look, key); });
        look = BotLook::defaultLook(u"relay");
        // Changing the colour as well makes the comparison at the end cover the whole look, not
        // just the key.
        look.hex = QStringLiteral("#AA3355");
        key = QStringLiteral("relay");
        // Changing the variables alone does nothing. The face keeps "ops" until the source emits,
        // which setObjectName() does because the name really changes.
        QCOMPARE(loading.bot()->input().key, QStringLiteral("ops"));
        source.setObjectName(QStringLiteral("named"));
        QCOMPARE(loading.bot()->input().key, QStringLiteral("relay"));
        QVERIFY(loading.bot()->input().look == look);
    }

    // The period is 2900 ms, that is 2.9 seconds. Looking around starts when the face is shown and
    // stops when it is hidden.
    void looksAroundEvery29Seconds() {
        BotLoading loading(*kit, BotLook::defaultLook(u"ops"), QStringLiteral("ops"), 48);
        loading.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loading));
        QCOMPARE(loading.lookArounds(), 1);  // the first look starts at once
        QVERIFY(loading.bot()->input().trick.has_value());
        QVERIFY(loading.bot()->input().trick->trick == BotTrick::lookAround);
        QCOMPARE(BotLoading::periodMs, 2900);
        // The id tells one request from the next. The trick is lookAround both times, so without a
        // new id the bot would have no change to react to.
        const QUuid first = loading.bot()->input().trick->id;
        QTRY_COMPARE_WITH_TIMEOUT(loading.lookArounds(), 2, QLTest::waitMs);
        QVERIFY(loading.bot()->input().trick->id != first);  // a fresh trigger replays the trick
        // With normal motion the face stays fully opaque. Pulsing belongs to reduced motion only.
        QCOMPARE(loading.botOpacity(), 1.0);
        loading.hide();
        // Gone from screen: no more requests, its period timer is stopped.
        QCOMPARE(loading.lookArounds(), 2);
        // Only timers owned directly by the face are looked at, not those of widgets inside it.
        // The check for an empty list keeps the loop from passing without testing anything.
        const QList<QTimer*> timers = loading.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
        QVERIFY(!timers.isEmpty());
        for (const QTimer* timer : timers) QVERIFY(!timer->isActive());
    }

    // The words under the bot, and the stage's detail, take the secondary colour of the appearance in
    // force, also after a switch.
    void secondaryWordsFollowTheAppearance() {
        BotLoading loading(*kit, BotLook::defaultLook(u"ops"), QStringLiteral("ops"), 48, QStringLiteral("Reading"));
        BotStage::Input in;
        in.look = BotLook::defaultLook(u"ops");
        in.key = QStringLiteral("ops");
        in.size = 72;
        in.line = QStringLiteral("I could not reach your workspace.");
        in.detail = QStringLiteral("The server took too long to answer.");
        BotStage stage(*kit, in);
        QLabel* detail = nullptr;
        // The detail label is found by its text, and the QVERIFY after the loop stops the test
        // before a null label is used.
        for (QLabel* label : stage.findChildren<QLabel*>())
            if (label->text() == *in.detail) detail = label;
        QVERIFY(detail);
        // Lightness runs from 0 to 255, so below 128 means dark text for the light appearance and
        // above 128 means light text for the dark one.
        const auto lightness = [](const QWidget* label) { return label->palette().color(QPalette::WindowText).lightness(); };
        QVERIFY(lightness(loading.wordsLabel()) < 128 && lightness(detail) < 128);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QVERIFY(lightness(loading.wordsLabel()) > 128 && lightness(detail) > 128);
        switchDesktopTo(settings, false);
        QVERIFY(lightness(loading.wordsLabel()) < 128 && lightness(detail) < 128);
    }

    // With reduced motion the look-around trick is never requested, and the opacity moves up and
    // down between 0.55 and 1 instead. The 1e-9 allows for rounding at the lower end.
    void reducedMotionPulsesInstead() {
        kit->desktop().setReduceMotionOverride(true);
        BotLoading loading(*kit, BotLook::defaultLook(u"ops"), QStringLiteral("ops"), 48);
        loading.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loading));
        QCOMPARE(loading.lookArounds(), 0);
        QVERIFY(!loading.bot()->input().trick.has_value());
        QVERIFY(loading.dimming());
        QTRY_VERIFY(loading.botOpacity() < 0.8);
        QVERIFY(loading.botOpacity() >= 0.55 - 1e-9);
        QTRY_VERIFY(loading.botOpacity() > 0.95);  // and back up
    }

private:
    std::unique_ptr<UiKit> kit;
};

// Stage steps are timed in seconds on a clock that stands still unless a test moves it, so time
// spent waiting for a window or an animation brings no step closer.
class BotStageTest : public QObject {
    Q_OBJECT
    // The stage's steps are timed on the kit's frame clock, which runs on this test's own time.
    double now = 1000;

    // Moves the clock on by `seconds`, running each of the stage's steps that falls due on the way at
    // its own time (a step may schedule the next).
    void advance(const BotStage& stage, double seconds) {
        // Jumping straight to the end would run a late step at the wrong time and shift those
        // planned from it. From 0, advancing 0.9 stops at 0.6 for the text, which then plans the
        // button for 0.9.
        const double end = now + seconds;
        while (const std::optional<double> due = stage.nextStepAt()) {
            if (*due > end) break;
            // A step that is already overdue runs at the current time, because the clock must not
            // go backwards.
            now = std::max(now, *due);
            kit->frames().tickNow();
            // If a tick leaves the same due time in place, the loop would never end, so it stops
            // and leaves the failure to the caller's checks.
            if (stage.nextStepAt() == due) break;  // not taken: let the check below show it
        }
        // The last tick lands exactly on the requested end, so rounding in the steps does not
        // build up over several calls.
        now = end;
        kit->frames().tickNow();
    }

private Q_SLOTS:
    void init() {
        now = 1000;
        // The kit's clock reads the member through this. now is declared before kit and so is
        // destroyed after it.
        kit = makeTestKit([this] { return now; });
    }
    void cleanup() { kit.reset(); }

    void geometryRules() {
        // 600 × 0.34 + 0.6 × 96 = 204 + 57.6 = 261.6. In the next case 100 × 0.2 + 0.6 × 72 = 63.2
        // is less than the bot's size, so 72 wins and the bot is not cut off at the top.
        QCOMPARE(BotStage::centreY(600, 0.34, 96), 261.6);
        QCOMPARE(BotStage::centreY(100, 0.2, 72), 72.0);
        QCOMPARE(BotStage::fingerDirection(QPointF(500 + 320, 0.34 * 600 + 400), 1000, 600, 0.34), QPointF(1, 1));
        // The direction is measured from the middle of the width and from centerAt × height. 80 to
        // the left gives -0.5 and 100 down gives 0.5, while the larger distances above stop at 1.
        QCOMPARE(BotStage::fingerDirection(QPointF(500 - 80, 0.34 * 600 + 100), 1000, 600, 0.34), QPointF(-0.5, 0.5));
    }

    // Qt Test runs only slots that return void and take no arguments, so this helper can sit among
    // the tests without being run as one.
    static BotStage::Input input(bool withAction = true) {
        BotStage::Input in;
        in.look = BotLook::defaultLook(u"ops");
        in.key = QStringLiteral("ops");
        in.size = 96;
        in.line = QStringLiteral("I work better with a team. Make your first bot.");
        in.detail = QStringLiteral("Only bots you make show up here.");
        if (withAction) {
            QLAction action;
            action.title = QStringLiteral("Make a bot");
            // Finishing with no value counts as success, which is what successCelebratesOnce()
            // relies on.
            action.run = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
            in.action = action;
        }
        return in;
    }

    void wordsReadAsOneElement() {
        BotStage stage(*kit, input(true));
        QAccessibleInterface* words = QAccessible::queryAccessibleInterface(stage.words());
        QVERIFY(words);
        QCOMPARE(words->childCount(), 0);  // the line and the detail are not read again on their own
        QCOMPARE(words->text(QAccessible::Name),
                 QStringLiteral("I work better with a team. Make your first bot.\nOnly bots you make show up here."));
        const auto* line = stage.words()->findChildren<QLabel*>().first();
        QCOMPARE(line->font(), QLFont::title3(QFont::DemiBold));
    }

    void entranceRevealsInOrderThenNudgesThreeTimes() {
        BotStage stage(*kit, input(true));
        stage.resize(600, 600);
        QVERIFY(!stage.risen() && !stage.textShown() && !stage.buttonShown());
        // Nothing is planned before the stage is shown, so a stage built early does not use up its
        // entrance unseen.
        QVERIFY(!stage.nextStepAt());
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        QVERIFY(stage.risen());
        QVERIFY(!stage.textShown());
        advance(stage, 0.55);
        QVERIFY(!stage.textShown());
        advance(stage, 0.1);  // 0.6 s after the rise
        QVERIFY(stage.textShown());
        QVERIFY(!stage.buttonShown());
        QCOMPARE(stage.buttonsOpacity(), 0.0);
        QCOMPARE(stage.buttonsScale(), 0.96);
        advance(stage, 0.3);  // then 0.3 s
        QVERIFY(stage.buttonShown());
        // The button area fades in and grows from 0.96 to its full size.
        QTRY_COMPARE(stage.buttonsOpacity(), 1.0);
        // A spring settles towards its end value, so the scale is compared within a small margin.
        QTRY_VERIFY(std::abs(stage.buttonsScale() - 1.0) < 0.002);
        QCOMPARE(stage.attention(), std::optional<QPointF>(QPointF(0, 1)));
        QCOMPARE(stage.bot()->input().attention, std::optional<QPointF>(QPointF(0, 1)));
        QCOMPARE(stage.bot()->input().motionSeed, std::optional<QString>(QStringLiteral("ops.stage")));
        // The content centres at max(size, h × centerAt + 0.6 × size).
        QCOMPARE(stage.content()->geometry().center().y(), 261);
        // Left alone: exactly three nudges (6 s, then 12 s apart), each a hop up and down.
        advance(stage, 5.9);
        QCOMPARE(stage.hop(), 0);
        advance(stage, 0.2);
        QCOMPARE(stage.hop(), 1);
        advance(stage, 0.32);
        // A nudge counts once its second hop, the one back down, is done. hop() therefore ends at
        // 6 for three nudges.
        QCOMPARE(stage.nudgeCount(), 1);
        QCOMPARE(stage.hop(), 2);
        // This reaches 19.17 s with no new hop. Counted from the first hop at 6.9 s, 12 s would
        // already be over at 18.9 s, so the wait runs from the hop down.
        advance(stage, 11.8);
        QCOMPARE(stage.hop(), 2);
        advance(stage, 0.5);
        QCOMPARE(stage.nudgeCount(), 2);
        advance(stage, 12.5);
        QCOMPARE(stage.nudgeCount(), 3);
        QVERIFY(!stage.nextStepAt());  // nothing more is coming
        advance(stage, 30);
        QCOMPARE(stage.nudgeCount(), 3);
        QCOMPARE(stage.hop(), 6);
        // The gaze may sit slightly to one side after the nudges, but it still points down at the
        // button.
        QVERIFY(std::abs(stage.attention()->x()) <= 0.02);
        QCOMPARE(stage.attention()->y(), 1.0);
    }

    void touchesPostponeNudgesAndSteerTheGaze() {
        BotStage stage(*kit, input(true));
        stage.resize(1000, 600);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        advance(stage, 0.9);
        QVERIFY(stage.buttonShown());
        // The press is at y = 604, the same point the move below computes as 204 + 400. That is
        // 320 right of the middle and 400 below the bot, so both parts stop at 1.
        QTest::mousePress(&stage, Qt::LeftButton, {}, QPoint(820, 604 - 400 + 400));
        QTest::mouseMove(&stage, QPoint(820, int(0.34 * 600) + 400));
        QCOMPARE(stage.finger(), std::optional<QPointF>(QPointF(1, 1)));
        QCOMPARE(stage.bot()->input().attention, stage.finger());
        QTest::mouseRelease(&stage, Qt::LeftButton, {}, QPoint(820, 10));
        // Lifting the finger clears the direction at once, wherever the release happens.
        QVERIFY(!stage.finger());
        // Keep touching for 8 s: no nudge comes.
        for (int i = 0; i < 8; ++i) {
            advance(stage, 1);
            QTest::mousePress(&stage, Qt::LeftButton, {}, QPoint(10, 10));
            QTest::mouseRelease(&stage, Qt::LeftButton, {}, QPoint(10, 10));
        }
        QCOMPARE(stage.nudgeCount(), 0);
        QVERIFY(stage.nextStepAt());  // postponed, not given up
        // Left alone, the next check after 6 s without a touch nudges.
        advance(stage, 10.5);
        QCOMPARE(stage.nudgeCount(), 1);
    }

    void slowStagesStayPut_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("lowPower");
        QTest::newRow("reduce motion") << true << false;
        QTest::newRow("low power") << false << true;
    }
    // Either setting alone is enough to make the stage calm: it starts in its final place, reveals
    // its parts after short waits, and neither nudges nor follows a drag.
    void slowStagesStayPut() {
        QFETCH(bool, reduceMotion);
        QFETCH(bool, lowPower);
        kit->desktop().setReduceMotionOverride(reduceMotion);
        kit->lowPower().setOverride(lowPower);
        BotStage stage(*kit, input(true));
        stage.resize(600, 600);
        QCOMPARE(stage.botOffset(), 0.0);  // no rise offset, no shrink
        QCOMPARE(stage.botScale(), 1.0);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        // The text is due at 0.1 s and the button 0.1 s later, at 0.2 s. Stopping at 0.15 s and
        // then at 0.25 s lands between and after them.
        advance(stage, 0.15);  // 0.1 s waits
        QVERIFY(stage.textShown());
        QVERIFY(!stage.buttonShown());
        QCOMPARE(stage.buttonsScale(), 1.0);  // a calm stage never grows its buttons
        advance(stage, 0.1);
        QVERIFY(stage.buttonShown());
        QVERIFY(!stage.nextStepAt());  // no nudges planned
        QTest::mousePress(&stage, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(&stage, QPoint(400, 400));
        QVERIFY(!stage.finger());  // dragging does not move the gaze
        QTest::mouseRelease(&stage, Qt::LeftButton, {}, QPoint(400, 400));
        advance(stage, 60);
        QCOMPARE(stage.nudgeCount(), 0);
    }

    void noButtonsNoNudges() {
        BotStage::Input in = input(false);
        in.pointsAt = BotStage::Point::none;
        BotStage stage(*kit, in);
        QVERIFY(!stage.buttons());
        stage.resize(600, 600);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        advance(stage, 0.9);
        // buttonShown() reports that the reveal step was reached, even on a stage that has no
        // buttons at all.
        QVERIFY(stage.buttonShown());
        QVERIFY(!stage.attention());
        QVERIFY(!stage.nextStepAt());
        advance(stage, 60);
        QCOMPARE(stage.nudgeCount(), 0);

        // Pointing at the composer without an action still nudges, looking down.
        BotStage::Input composer = input(false);
        composer.pointsAt = BotStage::Point::composer;
        BotStage pointing(*kit, composer);
        pointing.resize(600, 600);
        pointing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pointing));
        // 0.9 s for the entrance and 6 s of quiet put the first hop at 6.9 s. Stopping at 7.4 s
        // leaves time for the hop down that completes the nudge.
        advance(pointing, 0.9 + 6.5);
        QCOMPARE(pointing.nudgeCount(), 1);
        QCOMPARE(pointing.attention()->y(), 1.0);
    }

    // Hiding skips to the finished state rather than pausing, so a stage hidden halfway never
    // keeps its words or button back.
    void hidingDropsTheWaitingStep() {
        BotStage stage(*kit, input(true));
        stage.resize(600, 600);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        QVERIFY(stage.nextStepAt());
        stage.hide();
        // The remaining reveals happen at once; no nudge follows.
        QVERIFY(stage.textShown() && stage.buttonShown());
        QVERIFY(!stage.nextStepAt());
        // The stage also leaves the frame clock, so a hidden stage causes no further work on each
        // tick.
        QVERIFY(!kit->frames().isSubscribed(&stage));
        advance(stage, 60);
        QCOMPARE(stage.nudgeCount(), 0);
    }

    void successCelebratesOnce() {
        BotStage stage(*kit, input());
        stage.resize(600, 600);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        QVERIFY(stage.actionButton());
        // The clock has not moved since the stage was shown, so the click arrives before the
        // button's reveal step and still runs the action.
        QTest::mouseClick(stage.actionButton()->button(), Qt::LeftButton);
        // The action is a coroutine and its result may arrive after the click returns, so the
        // celebration is awaited in real time.
        QTRY_COMPARE_WITH_TIMEOUT(stage.celebrated(), 1, QLTest::waitMs);
        QCOMPARE(kit->haptics().successCount(), 1);
    }

private:
    std::unique_ptr<UiKit> kit;
};

// The generated .moc file is included last because the classes use Q_OBJECT inside a .cpp file,
// and the generated code needs their full definitions above it.
QL_TEST(LookPickersTest)
QL_TEST(BotLoadingTest)
QL_TEST(BotStageTest)
#include "tst_LookPickers.moc"
