/*
 * Measures what one scrolled frame of the bots list costs on the calling thread. The fake service
 * is first given three answers, for the bots, their shapes and their threads, joined by bot id;
 * the view loads them itself, and the timed loop starts only once all 100 rows exist. Each of the
 * 600 frames moves the scroll bar, ticks the frame clock, runs pending events and renders the view
 * into an image, back to back and without waiting for a screen refresh. The times are printed and
 * not checked against the budget.
 */
#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/AgentsView.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace {

// 100 bots of every shape and state, each with a thread: a last event and some waiting approvals.
void serveHundredBots(FakeService& service) {
    const QStringList states = {QStringLiteral("on"), QStringLiteral("paused"), QStringLiteral("error"), QStringLiteral("idle")};
    QJsonArray agents;
    QJsonArray threads;
    QJsonObject overrides;
    const QStringList shapes = {QStringLiteral("circle"), QStringLiteral("cat"), QStringLiteral("ghost"), QStringLiteral("droid"),
                                QStringLiteral("star"), QStringLiteral("cloud"), QStringLiteral("gem"), QStringLiteral("flower")};
    // The lists are walked by remainder, so the mix is the same on every run: bot 5 is paused, a
    // cloud, and has two approvals waiting. Four states divide evenly into eight shapes, so a
    // given shape always comes with the same state.
    for (int i = 0; i < 100; ++i) {
        const QString id = QStringLiteral("hire-%1").arg(i);
        agents.append(QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("name"), QStringLiteral("Bot %1").arg(i)},
                                  {QStringLiteral("status"), states[i % states.size()]},
                                  {QStringLiteral("job"), QStringLiteral("Keeps an eye on things, number %1").arg(i)},
                                  {QStringLiteral("kind"), QStringLiteral("user")}});
        // The shape travels in a separate answer, keyed by the bot's id, so the id here has to
        // match the one in the agents list.
        overrides.insert(id, QJsonObject{{QStringLiteral("shape"), shapes[i % shapes.size()]}});
        threads.append(QJsonObject{{QStringLiteral("agentId"), id},
                                   {QStringLiteral("pendingApprovals"), i % 3},
                                   {QStringLiteral("unread"), false},
                                   {QStringLiteral("lastEvent"),
                                    QJsonObject{{QStringLiteral("id"), QStringLiteral("e%1").arg(i)},
                                                {QStringLiteral("at"), QStringLiteral("2026-12-15T10:00:00Z")},
                                                {QStringLiteral("agentId"), id},
                                                {QStringLiteral("actionClass"), QStringLiteral("mail")},
                                                {QStringLiteral("summary"), QStringLiteral("Answered %1 customer emails").arg(i)},
                                                {QStringLiteral("outcome"), QStringLiteral("done")}}}});
    }
    const QByteArray state = QJsonDocument(QJsonObject{{QStringLiteral("enabled"), true}, {QStringLiteral("agents"), agents}}).toJson();
    service.on(QStringLiteral("GET"), QStringLiteral("/api/world/state"), FakeService::Response::json(state));
    service.on(QStringLiteral("GET"), QStringLiteral("/api/world/agent-identity"),
               FakeService::Response::json(QJsonDocument(QJsonObject{{QStringLiteral("overrides"), overrides}}).toJson()));
    // This answer is a bare array, while the two above are objects. The path is the view's own
    // constant, so the route follows it if it changes.
    service.on(QStringLiteral("GET"), AgentsView::threadsPath, FakeService::Response::json(QJsonDocument(threads).toJson()));
}

}

// The bots list with 100 moving faces, scrolled a step every frame: what one frame costs on the GUI
// thread (the frame clock's tick, the scroll and the repaint of what shows). The budget is 16 ms.
class BenchBots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hundredBotsScroll() {
        AppWorld world;
        serveHundredBots(world.service());
        AccountSession* account = world.signIn();
        QVERIFY(account);
        Router router;
        AgentsView view(world.kit(), *account, router);
        QSignalSpy loaded(&view, &AgentsView::loadFinished);
        view.resize(720, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(loaded.wait(20000));
        // Waits for the rows themselves, so that no frame is timed over a half-filled list.
        QTRY_COMPARE(view.rowButtons().size(), 100);
        auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("agents.scroll"));
        QScrollBar* bar = scroll->verticalScrollBar();
        // One image serves all frames, which keeps its allocation out of the times. Premultiplied
        // ARGB is a format that QPainter draws into quickly.
        QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);

        std::vector<double> millis;
        QElapsedTimer clock;
        int direction = 1;
        for (int frame = 0; frame < 600; ++frame) {
            clock.start();
            // The list moves 24 pixels a frame and turns round at either end. With a maximum of
            // 1000 and the bar at 984, next is 1008: the direction flips, the clamp stops the bar
            // at 1000, and the following frame goes to 976.
            int next = bar->value() + direction * 24;
            if (next >= bar->maximum() || next <= 0) direction = -direction;
            bar->setValue(std::clamp(next, 0, bar->maximum()));
            world.kit().frames().tickNow();
            QCoreApplication::processEvents();  // the faces that scrolled in or out pause or resume
            target.fill(Qt::white);
            // render() draws at once into the image, so the whole cost of painting falls before
            // the clock is read.
            view.render(&target);
            millis.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        // The median, p95 and max below are read by position and need the sorted order.
        std::sort(millis.begin(), millis.end());
        // The 0.0 makes the running sum a double; a plain 0 would cut it to a whole number at each
        // step.
        const double mean = std::accumulate(millis.begin(), millis.end(), 0.0) / double(millis.size());
        // With 600 frames the median is element 300 and p95 element 570, counted from zero.
        qInfo("100 bots, one scrolled frame: mean %.3f ms, median %.3f ms, p95 %.3f ms, max %.3f ms (budget 16 ms)", mean,
              millis[millis.size() / 2], millis[millis.size() * 95 / 100], millis.back());
    }
};

QL_TEST(BenchBots)
#include "bench_Bots.moc"
