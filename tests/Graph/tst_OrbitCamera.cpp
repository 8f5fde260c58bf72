// The graph camera: projection, pan, throw with its cap and decay, soft zoom limits, flights.

#include "Quorlith/Graph/OrbitCamera.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <cmath>

class TestOrbitCamera : public QObject {
    Q_OBJECT
    static constexpr OrbitCamera::Size portrait{900, 1200};

private Q_SLOTS:
    void panAndProjection() {
        OrbitCamera camera;
        camera.zoom = 2;
        camera.pan(10, 0, portrait);
        QCOMPARE(camera.cx, -5.0);
        QVERIFY(camera.userMoved);
        camera.pan(0, 0, {600, 400});
        QCOMPARE(camera.scaleUnit, 400.0 / 900.0);
        const auto p = camera.viewPoint(12, -7, portrait);
        const auto back = camera.layoutPoint(p.x, p.y, portrait);
        QVERIFY(std::fabs(back.x - 12) < 1e-9 && std::fabs(back.y + 7) < 1e-9);
    }

    void throwIsCappedAndDecays() {
        OrbitCamera camera;
        camera.hold();
        QVERIFY(camera.touching);
        camera.fling(-10000, 0, portrait);  // k = 1: layout units are points
        QVERIFY(!camera.touching);
        QCOMPARE(camera.vx, 4000.0);
        camera.step(10);  // records the time only
        QCOMPARE(camera.cx, 0.0);
        for (int i = 1; i <= 20; ++i) camera.step(10 + i * 0.05);  // one second
        QVERIFY(std::fabs(camera.vx - 4000 * 0.135) < 1);
        // A one-second gap advances by 0.05 s only.
        const double before = camera.cx;
        const double speed = camera.vx;
        camera.step(12);
        QVERIFY(std::fabs((camera.cx - before) - speed * 0.05) < 1e-6);
        int i = 1;
        for (; i < 2000 && camera.busy(); ++i) camera.step(12 + i * 0.05);
        QVERIFY(std::fabs(camera.vx) <= 0.5);
        camera.step(12 + i * 0.05);  // at or below 0.5 units a second it stops
        QCOMPARE(camera.vx, 0.0);
    }

    void softZoomLimitsAndSettle() {
        OrbitCamera camera;
        camera.zoomBy(0.01, 450, 600, portrait);  // 0.01 lands at 0.05 (0.2)^0.3
        QVERIFY(std::fabs(camera.zoom - 0.05 * std::pow(0.2, 0.3)) < 1e-12);
        camera.settle();
        QVERIFY(camera.target);
        QCOMPARE(camera.target->zoom, 0.05);
        for (int i = 0; i < 400 && camera.target; ++i) camera.step(i / 60.0);
        QCOMPARE(camera.zoom, 0.05);

        // Zooming about a point keeps the layout point under it.
        OrbitCamera about;
        const auto under = about.layoutPoint(100, 200, portrait);
        about.zoomBy(3, 100, 200, portrait);
        const auto still = about.layoutPoint(100, 200, portrait);
        QVERIFY(std::fabs(under.x - still.x) < 1e-9 && std::fabs(under.y - still.y) < 1e-9);
    }

    void flights() {
        OrbitCamera camera;
        int woken = 0;
        camera.onWake = [&] { ++woken; };
        camera.fly(0, 0, 100);
        QCOMPARE(camera.target->zoom, 40.0);
        QCOMPARE(woken, 1);

        OrbitCamera still;
        still.fly(still.cx, still.cy);
        still.step(5);
        QVERIFY(still.target);
        still.step(5.016);
        QVERIFY(!still.target);  // snapped on the second step

        OrbitCamera zooming;
        zooming.flyZoom(100, 450, 600, portrait);  // hard limit
        QCOMPARE(zooming.target->zoom, 40.0);
        QVERIFY(zooming.userMoved);
        zooming.hold();
        QVERIFY(!zooming.target && !zooming.last);
    }
};

QL_TEST(TestOrbitCamera)
#include "tst_OrbitCamera.moc"
