// Figures of the Mind page with a 2,000-note mind (2,000 notes, 40 bots, 3,000 links, 2,000 facts):
// the whole reload against the local service (both reads, the roster graph, the words, the repaint), the
// roster graph and needs-a-look count alone, a search keystroke, the first paint after the answers, and
// the graph card's first frame (the painter draws it at once; where OpenGL may draw, its context is
// made on the render thread meanwhile).
// Build with -DQL_BUILD_BENCH=ON and run build/.../bench/bench_Mind.

#include "Quorlith/Graph/OrbitCanvasView.h"
#include "Quorlith/Mind/MindOrbit.h"
#include "Quorlith/Mind/MindPageText.h"
#include "Quorlith/Mind/MindRoster.h"
#include "Quorlith/Mind/MindView.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Mind/NeedsLook.h"
#include "tests/support/AppWorld.h"
#include "tests/support/RouteRecorder.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int notes = 2000;
constexpr int bots = 40;

QByteArray compactMind() {
    QJsonArray slug, name, kind, flags, edges;
    for (int i = 0; i < notes; ++i) {
        slug.append(QStringLiteral("memory:note-%1").arg(i));
        name.append(QStringLiteral("Note %1 about orders").arg(i));
        kind.append(i % 10 == 0 ? QStringLiteral("doc") : QStringLiteral("memory"));
        flags.append(i % 50 == 0 ? 1 : 0);
    }
    for (int b = 0; b < bots; ++b) {
        slug.append(QStringLiteral("bot:b%1").arg(b));
        name.append(QStringLiteral("Bot %1").arg(b));
        kind.append(QStringLiteral("bot"));
        flags.append(0);
    }
    for (int i = 1; i < notes; ++i) edges << i << (i * 7) % i;
    for (int i = 0; i < notes / 2; ++i) edges << i << notes + (i % bots);
    return Json::serialize(QJsonObject{{"nodes", QJsonObject{{"slug", slug}, {"name", name}, {"kind", kind}, {"flags", flags}}},
                                       {"edges", edges}});
}

QList<Agent> agents() {
    QList<Agent> list;
    for (int b = 0; b < bots; ++b) {
        Agent agent;
        agent.id = QStringLiteral("b%1").arg(b);
        agent.name = QStringLiteral("Bot %1").arg(b);
        agent.kind = b % 2 ? QStringLiteral("user") : QStringLiteral("team");
        list.append(agent);
    }
    return list;
}

double msSince(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

}  // namespace

class BenchMind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reloadAndPaint() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        account->model().setAgents(agents());
        world.service().on("GET", "/api/world/brain", FakeService::Response::json(R"({"counts":{"facts":2000},"totals":{"skills":4}})"));
        world.service().on("GET", "/api/world/brain/graph/compact", FakeService::Response::json(compactMind()));
        RouteRecorder navigator(world.context(), world.kit(), account);
        MindGraphMakers makers;
        MindOrbit::fill(makers, *account, world.kit(), {});
        MindView page(*account, world.kit(), navigator, std::move(makers));
        page.resize(1000, 900);
        QSignalSpy reloaded(&page, &MindView::reloaded);
        QElapsedTimer clock;
        clock.start();
        page.show();
        QVERIFY(reloaded.wait(20000));
        const double reload = msSince(clock);
        clock.restart();
        (void)page.grab();
        const double paint = msSince(clock);
        // The card's first frame of the graph after the answers.
        double graphFrame = -1;
        if (auto* canvas = page.findChild<OrbitCanvasView*>()) {
            QSignalSpy drawn(canvas, &OrbitCanvasView::frameDrawn);
            if (canvas->lastFrame().isNull()) QVERIFY(drawn.wait(20000));
            graphFrame = msSince(clock);
        }

        const OrbitGraph raw = *page.rawGraph();
        const MindRoster roster = MindRoster::of(account->model());
        clock.restart();
        const OrbitGraph graph = roster.graph(raw);
        const qsizetype needs = NeedsLook::items(graph).size();
        const double derive = msSince(clock);

        auto* search = page.findChild<QLineEdit*>("mind.search");
        clock.restart();
        search->setText(QStringLiteral("order"));
        const double keystroke = msSince(clock);
        search->clear();

        qInfo("Mind, %d notes and %d bots: reload with both reads %.1f ms; repaint after the answers %.1f ms; "
              "the graph card's first frame %.1f ms after the answers; roster graph and %lld needing a look %.1f ms; "
              "a search keystroke %.1f ms",
              notes, bots, reload, paint, graphFrame, qlonglong(needs), derive, keystroke);
        QCOMPARE(page.graph()->nodes.size(), notes + bots / 2);
    }
};

QL_TEST(BenchMind)
#include "bench_Mind.moc"
