#include "Quorlith/Views/QLTip.h"
#include "Quorlith/Views/QLTipPopover.h"
#include "Quorlith/Views/QLTips.h"
#include "Quorlith/Views/SpiritTip.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A store of its own for each test: what one test shows must not count as shown in the next.
struct FreshPreferences {
    QTemporaryDir dir;
    Preferences store{dir.filePath(QStringLiteral("tips.ini"))};
};

// A window with a text field and, under it, two controls a group's tips attach to.
struct TipWindow {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QPushButton* first = new QPushButton(QStringLiteral("Talk"), &window);
    QPushButton* second = new QPushButton(QStringLiteral("Model"), &window);
    TipWindow() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(field);
        column->addStretch(1);
        column->addWidget(first);
        column->addWidget(second);
        window.resize(500, 400);
    }
};

}  // namespace

class TestQLTips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resetAllTurnsBothSwitchesOn() {
        TestPreferences preferences;
        Preferences& app = preferences.app();
        app.setFlag(QStringLiteral("quorlith.tips.show"), false);
        QLTips(app).resetAll();
        QCOMPARE(app.flag(QStringLiteral("quorlith.tips.show")), std::optional<bool>(true));
        QCOMPARE(app.flag(QStringLiteral("quorlith.tips.resetNextLaunch")), std::optional<bool>(true));
    }

    // The spirit tip, acted on, stays away until "Show tips again" and the launch after it; that launch
    // consumes the reset, so a later launch keeps the tip's new state.
    void theLaunchAfterAResetBringsTheSpiritTipBackOnce() {
        TestPreferences preferences;
        Preferences& app = preferences.app();
        app.remove(QLTips::resetNextLaunchKey);  // this class's HOME may hold another test's reset
        SpiritTip tip(app);
        tip.invalidate();
        QLTips::configure(app);  // a launch without a reset
        QVERIFY(!tip.shouldShow());

        QLTips(app).resetAll();
        QVERIFY(!tip.shouldShow());  // not before the next launch
        QLTips::configure(app);
        QVERIFY(tip.shouldShow());
        QVERIFY(!app.flag(QLTips::resetNextLaunchKey).value_or(false));

        tip.invalidate();
        QLTips::configure(app);
        QVERIFY(!tip.shouldShow());
    }

    // An ordered group offers its first member not yet shown, and nothing while the tips are off.
    void groupsOfferOneTipAtATimeInOrder() {
        FreshPreferences prefs;
        Preferences& app = prefs.store;
        const QList<QLTip> group = QLTips::composerTips();
        QCOMPARE(QLTips::current(app, group)->id, QLTip::voice().id);
        app.setFlag(QLTips::showKey, false);
        QVERIFY(!QLTips::current(app, group));
        app.setFlag(QLTips::showKey, true);
        QLTips::markShown(app, QLTip::voice().id);
        QCOMPARE(QLTips::current(app, group)->id, QLTip::model().id);
        QLTips::markShown(app, QLTip::model().id);
        QVERIFY(!QLTips::current(app, group));
        // A launch without a reset keeps the record; the launch after a reset wipes it, once.
        QLTips::configure(app);
        QVERIFY(!QLTips::current(app, group));
        QLTips(app).resetAll();
        QVERIFY(!QLTips::current(app, group));
        QLTips::configure(app);
        QCOMPARE(QLTips::current(app, group)->id, QLTip::voice().id);
        QCOMPARE(app.flag(QLTips::resetNextLaunchKey), std::optional<bool>(false));
    }

    // A card counts its tip as shown once on screen: the next card of the group shows the next tip,
    // and turning the switch off and on does not bring a shown tip back.
    void aCardShowsEachTipOnce() {
        FreshPreferences prefs;
        Preferences& app = prefs.store;
        const QList<QLTip> home{QLTip::needsYou(), QLTip::runningNow()};
        {
            QLTipRow hidden(app, home);
            QCOMPARE(hidden.current()->id, QLTip::needsYou().id);  // made, never on screen: not counted
        }
        QVERIFY(!QLTips::wasShown(app, QLTip::needsYou().id));
        {
            QLTipRow row(app, home);
            row.show();
            QVERIFY(QLTips::wasShown(app, QLTip::needsYou().id));
            QCOMPARE(row.current()->id, QLTip::needsYou().id);  // stays up while this card lives
        }
        QLTipRow next(app, home);
        next.show();
        QCOMPARE(next.current()->id, QLTip::runningNow().id);
        app.setFlag(QLTips::showKey, false);
        QVERIFY(next.isHidden());
        app.setFlag(QLTips::showKey, true);
        QVERIFY(!next.current());
        QVERIFY(next.isHidden());
    }

    // The close button puts the next tip up at once, counted as shown since it is on screen.
    void closingACardShowsTheNextTip() {
        FreshPreferences prefs;
        QLTipRow row(prefs.store, {QLTip::needsYou(), QLTip::runningNow()});
        row.show();
        row.closeButton()->click();
        QCOMPARE(row.current()->id, QLTip::runningNow().id);
        QVERIFY(QLTips::wasShown(prefs.store, QLTip::runningNow().id));
        row.closeButton()->click();
        QVERIFY(!row.current());
        QVERIFY(row.isHidden());
    }

    // The composer's popovers: the microphone's first (the model's waits for a later visit), over
    // the window next to its control, reached by Tab from it, put away by Escape without the key
    // doing anything else.
    void popoversTakeTurnsAndGiveWayToTheKeyboard() {
        FreshPreferences prefs;
        Preferences& app = prefs.store;
        auto* tips = new TipWindow;
        std::unique_ptr<TipWindow> owner(tips);
        const QList<QLTipPopover*> made = QLTipPopover::attachGroup(app, QLTips::composerTips(), {tips->first, tips->second});
        QCOMPARE(made.size(), 2);
        tips->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tips->window));
        QTRY_VERIFY(made.at(0)->isOpen());
        QVERIFY(!made.at(1)->isOpen());
        QLTipPopover* voice = made.at(0);
        QCOMPARE(voice->parentWidget(), &tips->window);
        QVERIFY(tips->window.rect().contains(voice->geometry()));
        QVERIFY(!voice->geometry().intersects(QRect(tips->first->mapTo(&tips->window, QPoint()), tips->first->size())));
        QVERIFY(QLTips::wasShown(app, QLTip::voice().id));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(voice);
        QCOMPARE(read->role(), QAccessible::HelpBalloon);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Talk instead of typing"));
        QCOMPARE(voice->closeButton()->accessibleName(), QStringLiteral("Close tip"));

        tips->first->setFocus();
        QCOMPARE(tips->first->nextInFocusChain(), voice->closeButton());
        QTest::keyClick(tips->first, Qt::Key_Escape);
        QVERIFY(!voice->isOpen());
        // Not again on this visit; the model's tip waits for the next one.
        tips->first->hide();
        tips->first->show();
        QCoreApplication::processEvents();
        QVERIFY(!voice->isOpen() && !made.at(1)->isOpen());

        TipWindow again;
        const QList<QLTipPopover*> later = QLTipPopover::attachGroup(app, QLTips::composerTips(), {again.first, again.second});
        again.window.show();
        QTRY_VERIFY(later.at(1)->isOpen());
        QVERIFY(!later.at(0)->isOpen());
        // Typing elsewhere in the window goes on; a click there puts the tip away.
        QTest::keyClicks(again.field, QStringLiteral("hi"));
        QCOMPARE(again.field->text(), QStringLiteral("hi"));
        QVERIFY(later.at(1)->isOpen());
        QTest::mouseClick(again.field, Qt::LeftButton);
        QVERIFY(!later.at(1)->isOpen());
    }

    // The switch turned off puts an open popover away; with the tips off none opens.
    void theSwitchGovernsPopovers() {
        FreshPreferences prefs;
        Preferences& app = prefs.store;
        TipWindow tips;
        auto* popover = new QLTipPopover(app, {QLTip::computer()}, 0, tips.first);
        tips.window.show();
        QTRY_VERIFY(popover->isOpen());
        app.setFlag(QLTips::showKey, false);
        QVERIFY(!popover->isOpen());

        FreshPreferences off;
        off.store.setFlag(QLTips::showKey, false);
        TipWindow quiet;
        auto* none = new QLTipPopover(off.store, {QLTip::computer()}, 0, quiet.first);
        quiet.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quiet.window));
        QCoreApplication::processEvents();
        QVERIFY(!none->isOpen());
        QVERIFY(!QLTips::wasShown(off.store, QLTip::computer().id));
    }
};

QL_TEST(TestQLTips)
#include "tst_QLTips.moc"
