#include "tests/RefreshKeeps/RefreshKeepsCase.h"
#include "tests/support/TestMain.h"

#include <QTest>

// What a person holds on a bot's pages and sheets, kept through every refresh.
class TestRefreshKeepsBots : public RefreshKeepsCase {
    Q_OBJECT
private Q_SLOTS:
    void holdsWhatAPersonHolds_data() { addRouteRows(Part::bots); }
    void holdsWhatAPersonHolds() {
        QFETCH(Route, route);
        routeHolds(route);
    }
};

QL_TEST(TestRefreshKeepsBots)
#include "tst_RefreshKeepsBots.moc"
