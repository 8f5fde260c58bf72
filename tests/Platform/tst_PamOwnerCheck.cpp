/*
 * Runs the PAM check directly, with no scripted answer in between: offscreen it neither offers
 * itself nor confirms, and it turns down bad passwords.
 */
#include "Quorlith/Platform/PamOwnerCheck.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QTest>

class TestPamOwnerCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failsClosedWithoutAScreen() {
        // Offscreen there is nobody to ask: not available, and never confirmed.
        PamOwnerCheck check;
        QVERIFY(!check.available());
        QCOMPARE(*await(check.confirm(QStringLiteral("Confirm this approval"))).value, OwnerCheck::Result::unavailable);
    }

    void wrongPasswordIsRefused() {
        // An empty password is a case of its own, since PAM can be configured to accept blank
        // ones.
        QVERIFY(!PamOwnerCheck::checkPassword(QString()));
        QVERIFY(!PamOwnerCheck::checkPassword(QStringLiteral("not the password of anyone 7c1f")));
    }
};

QL_TEST(TestPamOwnerCheck)
#include "tst_PamOwnerCheck.moc"
