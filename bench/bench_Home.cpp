/*
 * Times one large home answer in two stages: decoding it on its own, then loading and painting it
 * in a shown view. A single generated body serves both stages, being parsed directly first and
 * then scripted as the fake service's reply. The times are printed, not asserted, so a slow run
 * still passes.
 */
#include "Quorlith/Home/HomeView.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Work/HomeModel.h"
#include "tests/Home/HomeFixture.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QTest>

// Figures of Home: a home answer of about 1 MB decoded (figure, with the paint below: under 60 ms),
// and Home painted once that answer is on screen.
class BenchHome : public QObject {
    Q_OBJECT

    // About 1 MB: 2,000 events of today, 300 waiting approvals and a brief with its insights.
    static QJsonObject bigHome() {
        QJsonArray events;
        // Multiples of 7 become finance and multiples of 11 failed, so event 77 is both and event
        // 1 is ops and done.
        for (int i = 0; i < 2000; ++i)
            events.append(HomeJson::event(QStringLiteral("e%1").arg(i), i % 7 ? QStringLiteral("ops") : QStringLiteral("finance"),
                                          i % 11 ? QStringLiteral("done") : QStringLiteral("failed"), HomeJson::isoAgo(1),
                                          QStringLiteral("Matched invoice %1 to its order and filed the receipt with the supplier's note").arg(i)));
        QStringList titles;
        for (int i = 0; i < 300; ++i) titles.append(QStringLiteral("Pay the supplier's invoice number %1 before Friday").arg(i));
        QJsonArray insights;
        for (int i = 0; i < 40; ++i)
            insights.append(QJsonObject{{"id", QStringLiteral("in%1").arg(i)}, {"mood", "win"}, {"title", "An insight"}, {"why", "Because."}});
        return HomeJson::home(titles, events, QJsonObject{{"date", "x"}, {"insights", insights}});
    }

private Q_SLOTS:
    void decodeAndPaint() {
        const QByteArray body = HomeJson::bytes(bigHome());
        QElapsedTimer clock;
        clock.start();
        const WorldHome decoded = WorldHome::fromJson(Json::parse(body));
        const qint64 decodeMs = clock.elapsed();
        // Stops the run if any event was lost in decoding, since the time would then cover less
        // work.
        QVERIFY(decoded.events && decoded.events->size() == 2000);

        AppWorld world;
        world.service().on("GET", "/api/world/home", FakeService::Response::json(body));
        world.service().on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({"Roasting"})));
        world.service().on("GET", "/api/world/setup", FakeService::Response::json("{}"));
        AccountSession* account = world.signIn();
        QVERIFY(account);
        WindowController window(world.context(), world.screenParts());
        ApprovalCardNeeds cards{window.kit(), account->model(), window.router(), account->approvals(), account->clock(), [](QUrl) {}};
        AppContext& context = world.context();
        // Declared after the world, window and cards it is built from, so it is destroyed before
        // them.
        HomeView view(HomeNeeds{window, window.kit(), account->model(), window.router(), account->home(), account->api(), cards,
                                context.yourName(), context.notices(), context.preferences(), account->markdown(), nullptr});
        view.resize(900, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Lets the first load finish, so that round 1 times only the load it starts itself.
        QTRY_VERIFY(account->home().home().has_value() && account->home().loading() == 0);
        for (int round = 0; round < 3; ++round) {
            clock.restart();
            await(account->home().load());
            // restart() returns the elapsed time and starts again from zero, so the paint time
            // begins where the load time ends.
            const qint64 loaded = clock.restart();
            // repaint() paints before it returns, whereas update() would queue the work outside
            // the measured span.
            view.repaint();
            const qint64 painted = clock.restart();
            // The decode time was taken once, before the window existed, so every round prints the
            // same value.
            qInfo("round %d: %lld KB decoded in %lld ms; load with layout %lld ms, paint %lld ms (figure: decode and paint under 60 ms)",
                  round + 1, qint64(body.size() / 1024), decodeMs, loaded, painted);
        }
    }
};

QL_TEST(BenchHome)
#include "bench_Home.moc"
