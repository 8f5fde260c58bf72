#include "Quorlith/Settings/QLTips.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QtTest>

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
};

QL_TEST(TestQLTips)
#include "tst_QLTips.moc"
