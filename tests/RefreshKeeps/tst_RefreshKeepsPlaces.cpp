#include "tests/RefreshKeeps/RefreshKeepsCase.h"
#include "tests/support/TestMain.h"

#include <QTest>

// What a person holds on Home, the mind, leads, the bots and the automations, kept through every refresh.
class TestRefreshKeepsPlaces : public RefreshKeepsCase {
    Q_OBJECT
private Q_SLOTS:
    void holdsWhatAPersonHolds_data() { addRouteRows(Part::places); }
    void holdsWhatAPersonHolds() {
        QFETCH(Route, route);
        routeHolds(route);
    }
};

QL_TEST(TestRefreshKeepsPlaces)
#include "tst_RefreshKeepsPlaces.moc"
