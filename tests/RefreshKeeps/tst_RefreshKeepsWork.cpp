#include "tests/RefreshKeeps/RefreshKeepsCase.h"
#include "tests/support/TestMain.h"

#include <QTest>

// What a person holds on the pages of the bots' work and an approval's page, kept through every refresh.
class TestRefreshKeepsWork : public RefreshKeepsCase {
    Q_OBJECT
private Q_SLOTS:
    void holdsWhatAPersonHolds_data() { addRouteRows(Part::work); }
    void holdsWhatAPersonHolds() {
        QFETCH(Route, route);
        routeHolds(route);
    }
};

QL_TEST(TestRefreshKeepsWork)
#include "tst_RefreshKeepsWork.moc"
