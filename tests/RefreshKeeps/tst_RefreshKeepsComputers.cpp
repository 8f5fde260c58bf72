#include "tests/RefreshKeeps/RefreshKeepsCase.h"
#include "tests/support/TestMain.h"

#include <QTest>

// What a person holds on the computers' pages and sessions, kept through every refresh.
class TestRefreshKeepsComputers : public RefreshKeepsCase {
    Q_OBJECT
private Q_SLOTS:
    void holdsWhatAPersonHolds_data() { addRouteRows(Part::computers); }
    void holdsWhatAPersonHolds() {
        QFETCH(Route, route);
        routeHolds(route);
    }
};

QL_TEST(TestRefreshKeepsComputers)
#include "tst_RefreshKeepsComputers.moc"
