#include "Quorlith/Views/QLTips.h"
#include "Quorlith/Views/SpiritTip.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QTest>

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
};

QL_TEST(TestQLTips)
#include "tst_QLTips.moc"
