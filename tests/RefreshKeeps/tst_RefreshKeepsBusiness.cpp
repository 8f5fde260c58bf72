#include "tests/RefreshKeeps/RefreshKeepsCase.h"
#include "tests/support/TestMain.h"

#include <QTest>

// What a person holds on the business, sharing, connected apps, the account and the screens' settings, kept through every refresh.
class TestRefreshKeepsBusiness : public RefreshKeepsCase {
    Q_OBJECT
private Q_SLOTS:
    void holdsWhatAPersonHolds_data() { addRouteRows(Part::business); }
    void holdsWhatAPersonHolds() {
        QFETCH(Route, route);
        routeHolds(route);
    }
};

QL_TEST(TestRefreshKeepsBusiness)
#include "tst_RefreshKeepsBusiness.moc"
