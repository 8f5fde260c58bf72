/*
 * Tests the question put to the owner of the machine, first with scripted answers, then with the
 * real check while no screen is there. The script is static state shared by the whole process, so
 * a test that sets it affects whatever runs next until it is cleared.
 */
#include "Quorlith/Platform/OwnerCheck.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QtTest>

class TestOwnerCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clearing the script here lets the tests that set none reach the real check.
    void cleanup() { OwnerCheck::script(std::nullopt); }

    void scriptedAnswers() {
        OwnerCheck::script(OwnerCheck::Result::cancelled);
        QVERIFY(OwnerCheck::available());
        QCOMPARE(*await(OwnerCheck::confirm(QStringLiteral("Confirm this approval"))).value, OwnerCheck::Result::cancelled);
        QCOMPARE(OwnerCheck::scriptedReasons(), QStringList{QStringLiteral("Confirm this approval")});
        // Availability follows the scripted answer: cancelled still counts as available,
        // unavailable does not.
        OwnerCheck::script(OwnerCheck::Result::unavailable);
        QVERIFY(!OwnerCheck::available());
    }

    void failsClosedWithoutAScreen() {
        // Offscreen there is nobody to ask: not available, and never confirmed.
        QVERIFY(!OwnerCheck::available());
        QCOMPARE(*await(OwnerCheck::confirm(QStringLiteral("Confirm this approval"))).value, OwnerCheck::Result::unavailable);
    }

    void wrongPasswordIsRefused() {
        QVERIFY(!OwnerCheck::checkPassword(QString()));
        QVERIFY(!OwnerCheck::checkPassword(QStringLiteral("not the password of anyone 7c1f")));
    }
};

QL_TEST(TestOwnerCheck)
#include "tst_OwnerCheck.moc"
