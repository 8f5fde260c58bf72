/*
 * Follows one JSON answer of 2,000 events through a bot's detail view in five rounds and prints a
 * line of times for each. The same bytes are used twice: the fake service serves them to the view,
 * and the bench decodes them itself and hands the result to the logs pane, so that the pane's work
 * is timed apart from the network. The times are printed and not compared with the figure, so a
 * slow round still passes.
 */
#include "Quorlith/Bots/AgentDetailView.h"
#include "Quorlith/Bots/AgentLogModel.h"
#include "Quorlith/Bots/AgentLogsPane.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/Bots/AgentDetailFixture.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QTest>

// Figures of a bot's detail view with 2,000 events: decoding the thread answer, and from the answer in
// hand to the painted logs pane (figure: decode and first paint under 100 ms together).
class BenchBotDetail : public QObject {
    Q_OBJECT

    static QByteArray answer(int events) {
        QJsonArray list;
        for (int i = 0; i < events; ++i) {
            // The remainders keep the values in range and the same on every run: event 59 costs
            // 0.09 and falls on day 04 at minute 59. Seven is tested before five, so event 35 is
            // failed and not pending.
            QJsonObject extra{{"estimatedCostUsd", 0.01 * (i % 50)},
                              {"outcome", i % 7 == 0 ? "failed" : i % 5 == 0 ? "pending" : "done"},
                              {"summary", QStringLiteral("Matched invoice %1 to its order and filed the receipt").arg(i)},
                              {"at", QStringLiteral("2026-03-%1T10:%2:00Z").arg(i % 28 + 1, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))}};
            if (i % 3 == 0) extra.insert("detail", QJsonArray{"Read back from the ledger", "Nothing overdue"});
            list.append(AgentDetailFixture::eventJson(QStringLiteral("e%1").arg(i), extra));
        }
        return AgentDetailFixture::detailBody(list);
    }

private Q_SLOTS:
    void twoThousandEvents() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        Router router;
        account->model().setAgents({AgentDetailFixture::agentOf("finance", {{"kind", "user"}})});
        const QByteArray body = answer(2000);
        world.service().on("GET", "/api/world/threads/finance", FakeService::Response::json(body));
        world.service().on("POST", "/api/world/threads/finance/seen", FakeService::Response::json("{}"));

        AgentDetailView view(*account, world.kit(), router, "finance");
        view.resize(720, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The view's own first load has to end before the rounds begin, or its answer could arrive
        // inside a timed step.
        QTRY_COMPARE(view.logsPane()->model()->rowCount(), 2000);
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer clock;
            clock.start();
            std::optional<AgentThreadDetail> decoded = AgentThreadDetail::fromJson(Json::parse(body));
            const double decode = clock.nsecsElapsed() / 1e6;
            QCOMPARE(decoded->events.size(), 2000);
            clock.restart();
            view.logsPane()->present(std::nullopt, false);  // as if nothing had loaded yet
            clock.restart();
            view.logsPane()->present(decoded, false);
            const double layout = clock.nsecsElapsed() / 1e6;
            clock.restart();
            // repaint() paints before it returns; update() would only queue the paint and leave
            // the clock next to nothing to measure.
            view.repaint();
            const double paint = clock.nsecsElapsed() / 1e6;
            clock.restart();
            // Printed apart from the sum, since it includes the round trip to the server.
            await(view.load());
            const double load = clock.nsecsElapsed() / 1e6;
            qInfo("round %d: decode %.1f ms, rows laid out %.1f ms, first paint %.1f ms: %.1f ms in all (figure: under 100 ms); "
                  "a whole load over the local server %.1f ms",
                  round + 1, decode, layout, paint, decode + layout + paint, load);
        }
    }
};

QL_TEST(BenchBotDetail)
#include "bench_BotDetail.moc"
