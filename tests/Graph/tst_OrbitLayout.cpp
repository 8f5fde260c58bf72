// The layout's pieces: the graph index, the Barnes-Hut tree against brute force, groups and anchors,
// and the force simulation with its thread.

#include "Quorlith/Graph/OrbitIndex.h"
#include "Quorlith/Graph/OrbitLayout.h"
#include "Quorlith/Graph/OrbitQuadtree.h"
#include "Quorlith/Graph/OrbitSim.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace {

// The slug doubles as the name, so a test identifies a node by one string. The other fields keep
// their defaults until the test sets them.
OrbitGraph::Node node(const QString& slug, std::optional<QString> kind = std::nullopt) {
    OrbitGraph::Node made;
    made.slug = slug;
    made.name = slug;
    made.kind = std::move(kind);
    return made;
}

// The ends are plain slugs that nothing checks here, which lets a test name a node the graph does
// not hold.
OrbitGraph::Edge edge(const QString& from, const QString& to, std::optional<QString> kind = std::nullopt) {
    return {from, to, std::move(kind)};
}

// The repulsion on body i summed over every other body, as the tree approximates it.
std::pair<float, float> bruteForce(qsizetype i, const std::vector<float>& xs, const std::vector<float>& ys, float s) {
    float fx = 0, fy = 0;
    for (size_t b = 0; b < xs.size(); ++b) {
        // Without this skip the body would meet itself at distance 0, take the coincident branch
        // below and be pushed by its own offset.
        if (qsizetype(b) == i) continue;
        float dx = xs[b] - xs[size_t(i)], dy = ys[b] - ys[size_t(i)];
        // Two bodies on one point have no direction between them, so one is made up from i alone.
        // Body 1 gets (0.01 - 0.03, 0.01 - 0.02) = (-0.02, -0.01), whichever body it coincides
        // with.
        if (dx == 0 && dy == 0) {
            dx = float(i % 7) * 0.01f - 0.03f;
            dy = float(i % 5) * 0.01f - 0.02f;
        }
        // A negative s repels: with s = -36 and a body 2 to the right, f = -36 / 4 = -9 and fx =
        // -18, a push to the left. The floor of 1 on the squared distance keeps f finite, and
        // below distance 1 the force shrinks with the distance instead of growing.
        const float f = s / std::max(dx * dx + dy * dy, 1.0f);
        fx += dx * f;
        fy += dy * f;
    }
    return {fx, fy};
}

double distance(OrbitSim::Point a, OrbitSim::Point b) { return std::hypot(double(a.first - b.first), double(a.second - b.second)); }

}

// Each slot builds its own graph, tree or simulation, so no state passes from one to the next.
// Simulations are stepped by hand to keep tick counts exact, except in the last slot, where the
// thread does the stepping.
class TestOrbitLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The index.

    void indexCountsOnlyCountedEdges() {
        // Nodes are checked by their place in the list below: a is 0, b 1, big 2, the bot 3, the
        // stale one 4, the conflicted one 5 and the two dups 6 and 7. Edges to a missing slug or
        // from a node to itself must add nothing.
        OrbitGraph::Node big = node(QStringLiteral("big"));
        big.degree = 40;
        OrbitGraph::Node stale = node(QStringLiteral("s"));
        stale.stale = true;
        OrbitGraph::Node conflicted = node(QStringLiteral("c"));
        conflicted.conflictsWith = QStringList{QString()};  // as the compact form gives it
        const OrbitGraph graph = OrbitGraph::made(
            {node(QStringLiteral("a")), node(QStringLiteral("b")), big, node(QStringLiteral("bot:x"), QStringLiteral("bot")), stale,
             conflicted, node(QStringLiteral("dup")), node(QStringLiteral("dup"))},
            {edge("a", "b"), edge("b", "a", QStringLiteral("has")), edge("a", "missing"), edge("a", "a"), edge("dup", "dup"),
             edge("a", "big", QStringLiteral("reads")), edge("a", "big", QStringLiteral("Link")), edge("bot:x", "dup", QStringLiteral("uses"))},
            std::nullopt);
        const OrbitIndex index(graph);
        // Node a reaches 3 through its two edges with b and one of the two with big. Node big
        // reports its stored degree of 40, not the single edge counted here.
        QCOMPARE(index.degree, (QList<qint64>{3, 2, 40, 1, 0, 0, 0, 1}));
        QCOMPARE(index.neighbors.at(0), (QList<qint32>{1, 1, 2}));
        // A line holds the node indices of its two ends, in the edge's own direction: a to b is
        // {0, 1}, while the "has" edge from b to a is {1, 0} in the next list.
        QCOMPARE(index.lines[0], (QList<OrbitIndex::Line>{{0, 1}}));
        QCOMPARE(index.lines[1], (QList<OrbitIndex::Line>{{1, 0}, {3, 7}}));
        QCOMPARE(index.lines[2], (QList<OrbitIndex::Line>{{0, 2}}));
        QCOMPARE(index.bots, (QList<qint32>{3}));
        // With a repeated slug the later node wins the lookup, so the bot's edge lands on node 7
        // and node 6 is left without neighbours.
        QCOMPARE(index.index.value(QStringLiteral("dup")), 7);
        QVERIFY(index.neighbors.at(6).isEmpty());
        QCOMPARE(index.flagged, (QList<bool>{false, false, false, false, true, true, false, false}));
        QCOMPARE(index.marks.size(), 8);

        const OrbitIndex empty{OrbitGraph()};
        QVERIFY(empty.marks.isEmpty() && empty.index.isEmpty() && empty.lines[2].isEmpty());
    }

    // The tree.

    void treeMatchesBruteForce_data() {
        // The crowded row puts 300 bodies in a 20 by 20 square, about 1.3 square units each, so
        // many pairs are closer than 1 and the floor on the squared distance comes into play.
        QTest::addColumn<int>("count");
        QTest::addColumn<float>("spread");
        QTest::newRow("50 spread") << 50 << 500.0f;
        QTest::newRow("400 spread") << 400 << 2000.0f;
        QTest::newRow("300 crowded") << 300 << 20.0f;
    }
    void treeMatchesBruteForce() {
        QFETCH(int, count);
        QFETCH(float, spread);
        // Seeding with the count gives a row the same points on each run, so the error bounds
        // below cannot fail by chance.
        QRandomGenerator random{quint32(count)};
        std::vector<float> xs, ys;
        for (int i = 0; i < count; ++i) {
            xs.push_back(float(random.bounded(double(spread))));
            ys.push_back(float(random.bounded(double(spread))));
        }
        OrbitQuadtree tree;
        tree.build(xs.data(), ys.data(), count);
        // A rebuild takes the bodies in the last build's leaf order: every body once, the same forces.
        for (float& x : xs) x += 0.5f;
        tree.build(xs.data(), ys.data(), count);
        QVERIFY(tree.used() > 0);
        // A copy is sorted, since the groups further down refer to positions in the tree's own
        // order. Sorted, it must read 0, 1, 2 and so on; a lost or doubled body breaks the run.
        std::vector<qint32> order = tree.order();
        std::sort(order.begin(), order.end());
        for (int i = 0; i < count; ++i) QCOMPARE(order[size_t(i)], i);
        // Theta 1 is coarse for single bodies; over the whole set the error stays small.
        double error = 0, size = 0;
        for (int i = 0; i < count; ++i) {
            const auto [fx, fy] = tree.force(i, xs.data(), ys.data(), -36);
            const auto [bx, by] = bruteForce(i, xs, ys, -36);
            // Error and size are summed over the whole set before dividing. A ratio per body would
            // blow up for one near the middle, where the pushes almost cancel.
            error += std::hypot(double(fx - bx), double(fy - by));
            size += std::hypot(double(bx), double(by));
        }
        QVERIFY2(error / size < 0.05, qPrintable(QStringLiteral("relative error %1").arg(error / size)));

        // The pass by groups: the groups cover the order once, and the sums are at least as close.
        std::vector<float> rx(size_t(count), NAN), ry(size_t(count), NAN);
        // One scratch serves all the groups in turn. The results start as NaN, so a body that no
        // group writes turns groupError into NaN, and the comparisons at the end then fail.
        OrbitQuadtree::Scratch scratch;
        qint32 covered = 0;
        for (const OrbitQuadtree::Group& group : tree.groups()) {
            // Groups are half-open ranges into the order, and each has to start where the one
            // before ended. That rules out gaps and overlaps.
            QCOMPARE(group.begin, covered);
            QVERIFY(group.end > group.begin);
            covered = group.end;
            // Results are stored by body index, not by position in the order, which is why the
            // loop below can read rx[i] for body i.
            tree.forces(group, xs.data(), ys.data(), -36, scratch, rx.data(), ry.data());
        }
        QCOMPARE(covered, count);
        double groupError = 0;
        for (int i = 0; i < count; ++i) {
            const auto [bx, by] = bruteForce(i, xs, ys, -36);
            groupError += std::hypot(double(rx[size_t(i)] - bx), double(ry[size_t(i)] - by));
        }
        // The second bound ties the group pass to the per-body pass with a quarter of slack; the
        // 1e-6 covers an error that is practically zero.
        QVERIFY2(groupError / size < 0.05 && groupError <= error * 1.25 + 1e-6,
                 qPrintable(QStringLiteral("by group %1, by body %2").arg(groupError).arg(error)));
    }

    // One tree is rebuilt for 1, 12, 40 and then 3 bodies, so these cases also check that nothing
    // of an earlier, larger build shows through.
    void treeEdgeCases() {
        OrbitQuadtree tree;
        // One body: no force.
        std::vector<float> one{5}, oneY{7};
        tree.build(one.data(), oneY.data(), 1);
        QCOMPARE(tree.force(0, one.data(), oneY.data(), -36), (std::pair<float, float>{0, 0}));
        QCOMPARE(tree.cells().front().body, 0);

        // All at one point: a single chained leaf, every body pushed through its own offset.
        std::vector<float> same(12, 3.0f);
        tree.build(same.data(), same.data(), 12);
        QCOMPARE(tree.used(), 1);
        // The mass of a cell is its number of bodies, here all 12 in the root.
        QCOMPARE(tree.cells().front().mass, 12.0f);
        // Body 1 is chosen because neither part of its offset is zero; body 3, for one, would have
        // an x offset of 0.
        const auto [fx, fy] = tree.force(1, same.data(), same.data(), -36);
        QVERIFY(fx != 0 && fy != 0);
        // Body 17 (17 mod 7 = 3, 17 mod 5 = 2) has an offset of (0, 0): the coincident give it no push.
        std::vector<float> many(40, 0.0f);
        tree.build(many.data(), many.data(), 40);
        const auto [zx, zy] = tree.force(17, many.data(), many.data(), -36);
        // The offset is a difference of rounded floats and need not be exactly 0, hence a
        // tolerance.
        QVERIFY(std::fabs(zx) < 1e-4f && std::fabs(zy) < 1e-4f);
        // The pass by groups pushes the coincident the same way.
        std::vector<float> rx(40, NAN), ry(40, NAN);
        OrbitQuadtree::Scratch scratch;
        for (const OrbitQuadtree::Group& group : tree.groups()) tree.forces(group, many.data(), many.data(), -36, scratch, rx.data(), ry.data());
        for (int i = 0; i < 40; ++i) {
            const auto [bx, by] = tree.force(i, many.data(), many.data(), -36);
            QVERIFY(std::fabs(rx[size_t(i)] - bx) < 1e-2f && std::fabs(ry[size_t(i)] - by) < 1e-2f);
        }

        // A vertical line still gives a root of some width.
        std::vector<float> xs{1, 1, 1}, ys{0, 5, 9};
        tree.build(xs.data(), ys.data(), 3);
        // The x extent is 0 and the y extent 9, so the root has to take its size from the larger
        // of the two.
        QVERIFY(tree.cells().front().size >= 9.0f);
    }

    void overflowingBuildEqualsAFullOne() {
        QRandomGenerator random(7);
        std::vector<float> xs, ys;
        // Tight clusters make deep trees, beyond the first 2n+64 cells.
        for (int i = 0; i < 200; ++i) {
            // Even bodies sit near x = 0 and odd ones near x = 1000, each cluster 0.05 wide. A
            // root of 1000 has to be halved about 14 times before its cells are that small.
            xs.push_back(float(i % 2) * 1000.0f + float(random.bounded(0.05)));
            ys.push_back(float(random.bounded(0.05)));
        }
        OrbitQuadtree small;
        small.build(xs.data(), ys.data(), 200);
        OrbitQuadtree roomy;
        std::vector<float> big(20000, 0.0f);
        roomy.build(big.data(), big.data(), 20000);  // leaves many cells allocated
        roomy.build(xs.data(), ys.data(), 200);
        // For 200 bodies, 2n+64 is 464 cells. The first tree has to grow past that during the
        // build while the second already has room, and both must end with the same cells.
        QCOMPARE(small.used(), roomy.used());
        QVERIFY(small.cells().size() >= size_t(small.used()));
        // The odd stride alternates between the two clusters. The forces are compared exactly,
        // since growing may not change even the rounding.
        for (int i = 0; i < 200; i += 13)
            QCOMPARE(small.force(i, xs.data(), ys.data(), -36), roomy.force(i, xs.data(), ys.data(), -36));
    }

    // Groups and anchors.

    void groupsAndAnchors() {
        QList<OrbitGraph::Node> nodes{node(QStringLiteral("a")), node(QStringLiteral("b")), node(QStringLiteral("c"))};
        // The nodes carry no community, so there is no grouping by topic at all, whereas grouping
        // by kind still puts the three in one group. A single group gets no anchors.
        QVERIFY(OrbitLayout::groups(nodes, OrbitLayout::Group::topic).isEmpty());
        const QList<qint32> byKind = OrbitLayout::groups(nodes, OrbitLayout::Group::kind);
        QCOMPARE(byKind, (QList<qint32>{0, 0, 0}));
        QVERIFY(OrbitLayout::anchors(byKind, 3).isEmpty());

        nodes[0].usedBy = QStringList{"ada"};
        // This load names no one, so b falls back to its usedBy and gets a group of its own. Node
        // c joins a because its load names the same "ada", and d, with neither, ends up in a last
        // group.
        nodes[1].loadedBy = QList<OrbitGraph::Load>{OrbitGraph::Load{std::nullopt, 3, std::nullopt}};
        nodes[1].usedBy = QStringList{"bea"};
        nodes[2].loadedBy = QList<OrbitGraph::Load>{OrbitGraph::Load{QStringLiteral("ada"), 1, std::nullopt}};
        nodes.append(node(QStringLiteral("d")));
        QCOMPARE(OrbitLayout::groups(nodes, OrbitLayout::Group::bot), (QList<qint32>{0, 1, 0, 2}));

        const QList<OrbitLayout::Point> two = OrbitLayout::anchors({0, 1, 1}, 4);
        QCOMPARE(two.size(), 2);
        const float r = 14.0f * 2.0f;
        QCOMPARE(two.at(0).first, r);
        QCOMPARE(two.at(0).second, 0.0f);
        // The second anchor lies opposite the first, at (-28, 0). It is compared with a tolerance
        // because half a turn does not come out exact in floats.
        QVERIFY(std::fabs(two.at(1).first + r) < 1e-3f && std::fabs(two.at(1).second) < 0.01f);
        QCOMPARE(OrbitLayout::groupFromString(QStringLiteral("bot")), std::optional(OrbitLayout::Group::bot));
        QVERIFY(!OrbitLayout::groupFromString(QStringLiteral("Kind")));
    }

    // The simulation.

    void seeding() {
        // Without a saved position or a saved neighbour, node i starts at a distance of 10 times
        // the root of i + 1 from the centre: 10 for node 0, 14.142 for node 1, 20 for node 3.
        auto sim = OrbitSim::make();
        sim->load(3, {}, {}, {}, 1);
        const auto points = sim->positions();
        QCOMPARE(points.at(0), (OrbitSim::Point{10, 0}));
        QVERIFY(std::fabs(std::hypot(points.at(1).first, points.at(1).second) - 14.142f) < 0.01f);

        // Node 1 is new beside saved node 0; node 3's only neighbour (2) is new as well; a NaN is unsaved.
        sim->load(4, {{0, 1}, {2, 3}}, {OrbitSim::Point{100, 50}, std::nullopt, OrbitSim::Point{NAN, 1}}, {}, 0.02f);
        const auto seeded = sim->positions();
        QCOMPARE(seeded.at(0), (OrbitSim::Point{100, 50}));
        // A new node linked to a saved one starts 12 away from it instead of at its own place
        // around the centre.
        QVERIFY(std::fabs(distance(seeded.at(1), seeded.at(0)) - 12.0) < 1e-4);
        const double r2 = std::sqrt(3.0) * 10, r3 = 20;
        QVERIFY(std::fabs(std::hypot(seeded.at(2).first, seeded.at(2).second) - r2) < 1e-3);
        QVERIFY(std::fabs(std::hypot(seeded.at(3).first, seeded.at(3).second) - r3) < 1e-3);
        QCOMPARE(sim->groupOf(), (QList<qint32>{-1, -1, -1, -1}));
    }

    // Load at alpha 1 and count steps until the simulation reports cold, then break a position and
    // check that one step mends it.
    void coolingAndRepair() {
        auto sim = OrbitSim::make();
        QVERIFY(!sim->step(1.0f / 60));  // no graph: cold at once
        sim->load(30, {{0, 1}, {1, 2}, {2, 0}}, {}, {}, 1);
        int ticks = 0;
        bool below003 = false;
        while (sim->step(1.0f / 60)) {
            ++ticks;
            if (!below003 && sim->alpha() < 0.03f) {
                below003 = true;
                // Alpha falls from 1 to below 0.03 in 153 steps, about 2.3 percent a step.
                // Changing the decay moves both this count and the 240 below.
                QCOMPARE(ticks, 153);
            }
        }
        // The step that returns false ends the loop uncounted, so it is added back here.
        QCOMPARE(ticks + 1, 240);
        QVERIFY(sim->alpha() < 0.004f);

        sim->place(20, INFINITY, 0);
        sim->step(1.0f / 60);
        const auto repaired = sim->position(20);
        QVERIFY(repaired && std::isfinite(repaired->first));
        // Thirty nodes have indices 0 to 29, so 30 gives an empty optional.
        QVERIFY(!sim->position(30));

        // Two linked nodes on one point are pulled apart along the diagonal; two unlinked ones repel.
        sim->load(2, {{0, 1}}, {OrbitSim::Point{0, 0}, OrbitSim::Point{0, 0}}, {}, 1);
        sim->step(1.0f / 60);
        const auto pair = sim->positions();
        // NaN also compares unequal, so this check would pass on a broken position; the next one
        // asks for finite values.
        QVERIFY(pair.at(0) != pair.at(1));
        QVERIFY(std::isfinite(pair.at(0).first) && std::isfinite(pair.at(1).second));
    }

    void infinitePositionIsPutBack() {
        auto sim = OrbitSim::make();
        sim->load(20, {}, {}, {}, 0);
        sim->setAlpha(0);
        sim->place(19, NAN, NAN);
        sim->step(1.0f / 60);
        // Back at ((19 mod 17) - 8, (19 mod 13) - 6) with no velocity; with alpha 0 nothing moves it.
        QCOMPARE(*sim->position(19), (OrbitSim::Point{-6, 0}));
    }

    void forcesGroupsPinsAndNudges() {
        auto sim = OrbitSim::make();
        sim->load(4, {{0, 1}}, {}, {0, 1, 0, 1}, 0.01f);
        QCOMPARE(sim->anchors().size(), 2);
        // The alpha of 0.01 set by load is low enough that a reheat would show.
        sim->setForces(OrbitSim::Forces{});
        QCOMPARE(sim->alpha(), 0.01f);  // equal forces: no reheat
        // One changed value is enough to raise alpha to 0.3; dropping the groups below raises it
        // to 0.5.
        sim->setForces(OrbitSim::Forces{1, 2, 1, 1});
        QCOMPARE(sim->alpha(), 0.3f);

        sim->setAlpha(0.01f);
        sim->setGroups({});
        QVERIFY(sim->anchors().isEmpty());
        QCOMPARE(sim->groupOf(), (QList<qint32>{-1, -1, -1, -1}));
        QCOMPARE(sim->alpha(), 0.5f);

        sim->pin(2, 40, 40);
        QCOMPARE(sim->alphaTarget(), 0.2f);
        // While the pin is held, alpha settles towards the target of 0.2 instead of 0. The 400
        // steps are well over the 240 that cool a simulation from 1.
        for (int i = 0; i < 400; ++i) QVERIFY(sim->step(1.0f / 60));  // a held pin never cools
        QCOMPARE(*sim->position(2), (OrbitSim::Point{40, 40}));
        sim->unpin(2);
        int ticks = 0;
        while (sim->step(1.0f / 60) && ticks < 1000) ++ticks;
        // The limit of 1000 turns a simulation that never cools after the release into a failure
        // instead of a hang.
        QVERIFY(ticks < 1000);

        sim->setAlpha(0);
        sim->nudge(3);  // no links: only warms a little
        QCOMPARE(sim->alpha(), 0.04f);
        // There is no node 99, so the call must leave alpha as it was.
        sim->nudge(99);
        QCOMPARE(sim->alpha(), 0.04f);
    }

    // No step is called here: the tick count can rise only through the simulation's own thread.
    // Starting at alpha 0.05 instead of 1 keeps the wait for cooling short.
    void threadTicksWhileRunningAndSleepsWhenCold() {
        auto sim = OrbitSim::make(1);
        sim->load(50, {{0, 1}}, {}, {}, 0.05f);
        const qint64 loaded = sim->tick();
        QVERIFY(!sim->moving());
        sim->setPace(true, false, 120);
        QVERIFY(waitUntil([&] { return sim->tick() > loaded + 3; }));
        QVERIFY(waitUntil([&] { return !sim->moving(); }));  // cooled and asleep
        // Read once the thread is asleep, so a higher count later proves that wake started it
        // again.
        const qint64 cold = sim->tick();
        sim->setPace(true, false, 120);  // running again does not wake a sleeper
        QVERIFY(!sim->moving());
        sim->wake();
        QVERIFY(waitUntil([&] { return sim->tick() > cold; }));
        sim.reset();  // joins the thread
    }

};

// The class has Q_OBJECT and is defined in a .cpp, so the .moc below must be included for its
// meta-object to exist.
QL_TEST(TestOrbitLayout)
#include "tst_OrbitLayout.moc"
