#include "Quorlith/Platform/Permissions.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QTest>

// Figures of this computer's desk model: the permission refresh the screens repeat every second or
// two (the desktop's own answers, the autostart entry, the three folders), and the time from pressing
// connect to the runner's first heartbeat at a local service.
class BenchDesk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void permissionRefresh() {
        AppWorld world;
        DeskModel& model = world.context().deskModel();
        model.refreshPermissions();  // the first one writes the grants file; the repeated ones do not
        QBENCHMARK {
            model.refreshPermissions();
        }
    }

    void connectToFirstHeartbeat() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        FakeService& service = world.service();
        service.on(QStringLiteral("POST"), QStringLiteral("/api/world/home-base/machines"),
                   FakeService::Response::json(R"({"machine":{"id":"m-1","machine":"Bench"},"token":"qlm_bench"})", 201));
        service.on(QStringLiteral("POST"), QStringLiteral("/api/home-base/heartbeat"), FakeService::Response::json("{}"));
        // A claim stays open, as the service's long poll does while there is no job.
        service.on(QStringLiteral("POST"), QStringLiteral("/api/home-base/jobs/claim"),
                   FakeService::Response::json(R"({"jobs":[]})").held(FakeService::hold()));
        DeskModel& model = world.context().deskModel();
        QTRY_VERIFY(model.signedIn());
        QElapsedTimer clock;
        clock.start();
        auto connecting = model.connect();
        QVERIFY(waitUntil([&] { return !service.requests(QStringLiteral("POST"), QStringLiteral("/api/home-base/heartbeat")).isEmpty(); }, 10000));
        const qint64 elapsed = clock.elapsed();
        QVERIFY(await(std::move(connecting)).ok());
        qInfo("connect to first heartbeat: %lld ms (figure: under 1000 ms)", elapsed);
        QVERIFY(await(model.disconnect()).ok());
    }
};

QL_TEST(BenchDesk)
#include "bench_Desk.moc"
