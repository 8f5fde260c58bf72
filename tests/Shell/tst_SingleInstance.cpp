#include "Quorlith/Shell/SingleInstance.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

// A second start hands its wish to the running instance over the local socket without waiting: the
// answer comes from the event loop, and only a start nobody answers goes on.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSecondStartHandsItsWishOver() {
        SingleInstance first;
        QVERIFY(first.listen());
        QSignalSpy activate(&first, &SingleInstance::activateRequested);
        QSignalSpy quickAsk(&first, &SingleInstance::quickAskRequested);
        std::optional<bool> taken;
        SingleInstance::handOff({QStringLiteral("quorlith")}, [&taken](bool handedOff) { taken = handedOff; });
        QVERIFY(!taken);  // never from inside the call
        QTRY_VERIFY(taken);
        QVERIFY(*taken);
        QTRY_COMPARE(activate.size(), 1);
        taken.reset();
        SingleInstance::handOff({QStringLiteral("quorlith"), QStringLiteral("--quick-ask")}, [&taken](bool handedOff) { taken = handedOff; });
        QTRY_VERIFY(taken && *taken);
        QTRY_COMPARE(quickAsk.size(), 1);
        QCOMPARE(activate.size(), 1);
    }

    void withNobodyListeningTheStartGoesOn() {
        std::optional<bool> taken;
        SingleInstance::handOff({QStringLiteral("quorlith")}, [&taken](bool handedOff) { taken = handedOff; });
        QVERIFY(!taken);
        QTRY_VERIFY(taken);
        QVERIFY(!*taken);
    }
};

QL_TEST(SingleInstanceTest)
#include "tst_SingleInstance.moc"
