// Figures of the orbit graph's layout: ticks of the force simulation at 1k, 5k, 20k and 100k nodes
// (seeded, about 1.5 links a node) with repulsion every tick and at its own period (target at 100k on
// the worker pool: a tick at or under 33 ms, 30 ticks a second), the tree build alone, the
// repulsion pass alone on one thread and on the worker pool, a tree rebuilt in place against a fresh
// one, a plain pointer tree as the first sketch had it, and the decode and expansion of a 20k-node
// compact answer, and the painter's frame of 2,000 nodes. Each graph is also written as JSON (nodes, links) to the working folder, for
// comparisons with other layouts. Build Release (-DQL_BUILD_BENCH=ON) and run build/bench/bench/bench_Graph.

#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Graph/OrbitPainterRenderer.h"
#include "Quorlith/Graph/OrbitQuadtree.h"
#include "Quorlith/Graph/OrbitRenderer.h"
#include "Quorlith/Graph/OrbitSim.h"
#include "Quorlith/Graph/OrbitWorkers.h"
#include "Quorlith/Wire/OrbitCompact.h"
#include "tests/Graph/OrbitDemoGraph.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

namespace {

using Edges = QList<std::pair<qint32, qint32>>;

// n nodes, each linked to an earlier one (a tree), plus n/2 links between random pairs: 1.5 a node.
Edges seededEdges(int n) {
    // The seed depends on n alone (the multiplication wraps as unsigned), and the standard fixes
    // the numbers mt19937 gives, so a size has the same graph in every run and its figures can be
    // compared.
    std::mt19937 random(uint32_t(n) * 2654435761u);
    Edges edges;
    // Starting at 1 keeps the modulus above zero and gives each node a partner with a smaller
    // index, so these n - 1 links alone join the whole graph.
    for (int i = 1; i < n; ++i) edges.append({qint32(i), qint32(random() % unsigned(i))});
    // Both ends are drawn before the test, and a pair that hits the same node twice is dropped,
    // not drawn again. For n = 1000 that makes 999 tree links plus at most 500 of these; a pair
    // may repeat.
    for (int i = 0; i < n / 2; ++i) {
        const qint32 a = qint32(random() % unsigned(n)), b = qint32(random() % unsigned(n));
        if (a != b) edges.append({a, b});
    }
    return edges;
}

// The ids are the indices 0 to n - 1 that the links name as source and target. A file of the same
// size from an earlier run is overwritten, and a folder that can't be written only means no file:
// the measurement goes on.
void writeGraph(int n, const Edges& edges) {
    QJsonArray nodes, links;
    for (int i = 0; i < n; ++i) nodes.append(QJsonObject{{QStringLiteral("id"), i}});
    for (const auto& [a, b] : edges) links.append(QJsonObject{{QStringLiteral("source"), a}, {QStringLiteral("target"), b}});
    QFile file(QStringLiteral("orbit-graph-%1.json").arg(n));
    if (file.open(QIODevice::WriteOnly))
        file.write(Json::serialize(QJsonObject{{QStringLiteral("nodes"), nodes}, {QStringLiteral("links"), links}}));
}

// Counted in double, so times well under a millisecond keep their fraction.
double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
    double median = 0, p95 = 0;
};
// Takes its list by value because it sorts: the caller's list keeps its order and can be passed
// again for another figure. An empty list gives zeros. With 40 values the median is the one at
// index 20 (the upper of the middle two) and p95 the one at index 38; with 10 values p95 is
// already the largest.
Stats stats(QList<double> values) {
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) return {};
    return {values.at(values.size() / 2), values.at(std::min<qsizetype>(values.size() - 1, qsizetype(double(values.size()) * 0.95)))};
}

// Each call of work is timed by itself and none is left out as a warm-up, so a slow first round is
// in the list; the median keeps it from weighing on the figure.
template <class F>
QList<double> timed(int rounds, F&& work) {
    QList<double> out;
    for (int i = 0; i < rounds; ++i) {
        const auto began = std::chrono::steady_clock::now();
        work();
        out.append(ms(std::chrono::steady_clock::now() - began));
    }
    return out;
}

// The first sketch's tree: one heap cell per node, recursion, rebuilt from nothing every time.
struct PointerTree {
    struct Cell {
        float x0, y0, size, mx = 0, my = 0, mass = 0;
        // Tells the kinds of cell apart: -1 is empty, 0 or more is the index of the one body in a
        // leaf, -2 is an inner cell whose bodies lie in its children. insert, mass and force all
        // branch on it.
        int body = -1;
        std::unique_ptr<Cell> child[4];
    };
    std::unique_ptr<Cell> root;
    // Borrowed from the caller of build, not copied: force reads the positions through them, so
    // the arrays must stay alive and unchanged until the next build.
    const float* xs = nullptr;
    const float* ys = nullptr;

    // Walks down to the leaf for body n. An empty cell takes it at once; an occupied leaf first
    // becomes an inner cell and hands its resident to a child; then the newcomer goes down as
    // well. If both fall in the same quadrant, that child splits in its turn.
    void insert(Cell& c, int n, int depth) {
        if (c.body == -1 && !c.child[0] && !c.child[1] && !c.child[2] && !c.child[3]) {
            c.body = n;
            return;
        }
        if (c.body >= 0) {
            const int b = c.body;
            // Ends the splitting for bodies that can't be told apart: two at the same point would
            // land in the same quadrant at every level. The newcomer is then stored nowhere, and
            // the leaf goes on counting as one body.
            if (depth > 30 || (std::fabs(xs[b] - xs[n]) < 0.001f && std::fabs(ys[b] - ys[n]) < 0.001f)) return;
            c.body = -2;
            insert(childFor(c, xs[b], ys[b]), b, depth + 1);
        }
        insert(childFor(c, xs[n], ys[n]), n, depth + 1);
    }
    // Bit 0 of q is the half in x, bit 1 the half in y, and a point on the middle line belongs to
    // the higher half. In a cell at (0, 0) of size 8, the point (5, 2) gives q = 1: the child at
    // (4, 0) of size 4. Children are made on first use, so a null child is an empty quadrant.
    Cell& childFor(Cell& c, float x, float y) {
        const float half = c.size / 2;
        const int q = (x >= c.x0 + half ? 1 : 0) + (y >= c.y0 + half ? 2 : 0);
        if (!c.child[q]) {
            c.child[q] = std::make_unique<Cell>();
            c.child[q]->x0 = c.x0 + ((q & 1) ? half : 0);
            c.child[q]->y0 = c.y0 + ((q & 2) ? half : 0);
            c.child[q]->size = half;
        }
        return *c.child[q];
    }
    // Works from the leaves up, as a cell's centre is the mean of its children's centres weighted
    // by mass: a mass of 1 at x = 0 and one of 3 at x = 4 give 12 / 4 = 3. insert doesn't touch
    // the masses, so this has to run after the last body is in.
    void mass(Cell& c) {
        if (c.body >= 0) {
            c.mass = 1;
            c.mx = xs[c.body];
            c.my = ys[c.body];
            return;
        }
        float sx = 0, sy = 0, m = 0;
        for (auto& ch : c.child)
            if (ch) {
                mass(*ch);
                sx += ch->mx * ch->mass;
                sy += ch->my * ch->mass;
                m += ch->mass;
            }
        c.mass = m;
        // A cell without any mass keeps its centre at 0 instead of dividing by zero.
        c.mx = m > 0 ? sx / m : 0;
        c.my = m > 0 ? sy / m : 0;
    }
    // Needs at least one point, since the bounds start from x[0] and y[0]. The order is fixed:
    // bounds, root, all bodies, then the masses that force relies on.
    void build(const float* x, const float* y, int n) {
        xs = x;
        ys = y;
        float minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
        for (int i = 1; i < n; ++i) {
            minX = std::min(minX, x[i]);
            maxX = std::max(maxX, x[i]);
            minY = std::min(minY, y[i]);
            maxY = std::max(maxY, y[i]);
        }
        // Replacing the root frees the whole earlier tree, cell by cell, so from the second build
        // on the timed figure includes that cost too.
        root = std::make_unique<Cell>();
        root->x0 = minX;
        root->y0 = minY;
        // The root is a square over the longer side of the bounds. The minimum of 1 gives it an
        // extent even when all points coincide, and the factor puts the outermost point inside the
        // edge, not on it.
        root->size = std::max(1.0f, std::max(maxX - minX, maxY - minY)) * 1.001f;
        for (int i = 0; i < n; ++i) insert(*root, i, 0);
        mass(*root);
    }
    // Adds to fx and fy, so the caller sets them to zero first. The vector (dx, dy) points from
    // body i to the mass, so a negative s pushes away, with a strength that falls as 1 / distance:
    // for dx = 3, dy = 4 and s = -36, f is -1.44 and the push (-4.32, -5.76), of length 7.2 = 36 /
    // 5.
    void force(const Cell& c, int i, float s, float& fx, float& fy) const {
        const float dx = c.mx - xs[i], dy = c.my - ys[i];
        const float r2 = dx * dx + dy * dy;
        if (c.body >= 0) {
            if (c.body == i) return;
            // The floor of 1 under the squared distance rules out a division by zero and keeps
            // very close bodies from throwing each other far apart.
            const float f = s / std::max(r2, 1.0f);
            fx += dx * f;
            fy += dy * f;
        } else if (c.body == -2) {
            // A cell further away than its own side counts as one mass at its centre; a nearer one
            // is opened. With a side of 10, a centre at distance 12 (144 > 100) is taken whole and
            // one at distance 8 is not. This is what spares the visit to every body.
            if (r2 > c.size * c.size) {
                const float f = c.mass * s / std::max(r2, 1.0f);
                fx += dx * f;
                fy += dy * f;
            } else {
                for (const auto& ch : c.child)
                    if (ch) force(*ch, i, s, fx, fy);
            }
        }
    }
};

}

class BenchGraph : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ticks_data() {
        QTest::addColumn<int>("n");
        QTest::newRow("1k") << 1000;
        QTest::newRow("5k") << 5000;
        QTest::newRow("20k") << 20000;
        QTest::newRow("100k") << 100000;
    }
    void ticks() {
        QFETCH(int, n);
        const Edges edges = seededEdges(n);
        writeGraph(n, edges);
        const int helpers = OrbitWorkers::suggestedHelpers();
        // Runs the same graph first on the calling thread alone, then with the helpers beside it;
        // the report therefore prints pool + 1 threads.
        for (const int pool : {0, helpers}) {
            auto sim = OrbitSim::make(pool);
            sim->load(n, edges, {}, {}, 1);
            sim->warm(30, 60);  // past the first, explosive ticks
            // Rounded up, one tick of the period for each 3000 nodes begun: 1 at 1k, 2 at 5k, 7 at
            // 20k and 34 at 100k. It has to agree with the simulation's own period, or the sorting
            // of the ticks below picks the wrong ones.
            const int period = std::max(1, (n + 2999) / 3000);
            // A whole number of periods, at least eight, so the mean holds the repelling ticks in
            // their true share: 8 * 34 = 272 ticks at 100k, 34 * 7 = 238 at 20k.
            const int rounds = period * std::max(8, 240 / period);
            QList<double> repelling, all;
            for (int k = 0; k < rounds; ++k) {
                // Set anew before every step and outside the timed stretch, so all ticks are
                // measured at the same heat.
                sim->setAlpha(0.5f);  // hot: the period stays at its hot length
                const auto began = std::chrono::steady_clock::now();
                sim->step(1.0f / 60);
                const double took = ms(std::chrono::steady_clock::now() - began);
                all.append(took);
                // The sim repels on its first tick and then every period-th.
                if ((k + 30) % period == 0) repelling.append(took);
            }
            // Here every covers the repelling ticks alone, while mean holds the median and p95 of
            // all ticks. At 100k only 8 of 272 ticks repel, so that median shows a tick without
            // repulsion; the average from sum is what spreads the cost of repelling over the
            // period.
            const Stats every = stats(repelling);
            const Stats mean = stats(all);
            double sum = 0;
            for (double v : all) sum += v;
            // The target holds at the largest graph, on the pool: its worst tick (one that repels) at
            // 30 ticks a second.
            const QString target = n >= 100000 && pool > 0 ? QStringLiteral(" (target: repelling tick <= 33 ms)") : QString();
            qInfo().noquote() << QStringLiteral("ticks n=%1 pool=%2 threads: repulsion every tick median %3 ms p95 %4 ms; at the period (P=%5) median %6 ms, mean %7 ms%8")
                                     .arg(n).arg(pool + 1).arg(every.median, 0, 'f', 3).arg(every.p95, 0, 'f', 3).arg(period)
                                     .arg(mean.median, 0, 'f', 3).arg(sum / double(all.size()), 0, 'f', 3).arg(target);
            // Only proves that repelling ticks were found and timed. The target is printed for the
            // reader, and missing it doesn't fail the run.
            QVERIFY(every.median > 0);
            // Without helpers the second pass would repeat the first.
            if (helpers == 0) break;
        }
    }

    void treeAndRepulsion_data() {
        QTest::addColumn<int>("n");
        QTest::newRow("1k") << 1000;
        QTest::newRow("5k") << 5000;
        QTest::newRow("20k") << 20000;
    }
    void treeAndRepulsion() {
        QFETCH(int, n);
        auto sim = OrbitSim::make();
        sim->load(n, seededEdges(n), {}, {}, 1);
        // The trees are measured on a layout that has already unfolded, and all of them get the
        // same copied positions, so their figures can be set side by side.
        sim->warm(60, 60);
        const auto points = sim->positions();
        std::vector<float> xs, ys;
        for (const auto& [x, y] : points) {
            xs.push_back(x);
            ys.push_back(y);
        }
        std::vector<float> fx(static_cast<size_t>(n), 0.0f), fy(static_cast<size_t>(n), 0.0f);

        OrbitQuadtree tree;
        // One tree object is built again each round, while the next measurement makes and destroys
        // its tree inside the timed call. The tree left by the last round here is the one the
        // repulsion passes below read.
        const Stats inPlace = stats(timed(40, [&] { tree.build(xs.data(), ys.data(), n); }));
        const Stats fresh = stats(timed(40, [&] {
            OrbitQuadtree made;
            made.build(xs.data(), ys.data(), n);
        }));
        PointerTree sketch;
        const Stats pointerBuild = stats(timed(20, [&] { sketch.build(xs.data(), ys.data(), n); }));

        // Working space that force gets from its caller, which lets the tree itself stay const and
        // be shared between threads.
        OrbitQuadtree::Stack stack(OrbitQuadtree::stackSize);
        const Stats single = stats(timed(20, [&] {
            for (int i = 0; i < n; ++i) std::tie(fx[size_t(i)], fy[size_t(i)]) = std::as_const(tree).force(i, xs.data(), ys.data(), -36, stack);
        }));
        // A reference into the tree, valid for its last build: tree must not be built again while
        // the passes below use it. Walking bodies by leaf takes neighbours in space one after
        // another, so successive calls visit much the same cells.
        const std::vector<qint32>& order = tree.order();
        const Stats ordered = stats(timed(20, [&] {
            for (const qint32 i : order) std::tie(fx[size_t(i)], fy[size_t(i)]) = std::as_const(tree).force(i, xs.data(), ys.data(), -36, stack);
        }));
        OrbitWorkers pool(OrbitWorkers::suggestedHelpers());
        // One stack for each thread, picked by the slice number: two slices sharing one would
        // overwrite each other's walk.
        std::vector<OrbitQuadtree::Stack> stacks(size_t(pool.threads()), OrbitQuadtree::Stack(OrbitQuadtree::stackSize));
        const Stats pooled = stats(timed(20, [&] {
            // Each slice takes the positions from b up to but not including e in the order. The
            // threads write fx and fy without a lock, which relies on the order naming each body
            // once. The timing also counts on run coming back only when all slices are done.
            pool.run(n, [&](qsizetype b, qsizetype e, int slice) {
                for (qsizetype k = b; k < e; ++k) {
                    const qint32 i = order[size_t(k)];
                    std::tie(fx[size_t(i)], fy[size_t(i)]) = std::as_const(tree).force(i, xs.data(), ys.data(), -36, stacks[size_t(slice)]);
                }
            });
        }));
        const Stats pointerForce = stats(timed(10, [&] {
            for (int i = 0; i < n; ++i) {
                // Zeroed for every body, because the sketch's force adds to what it is given.
                float a = 0, b = 0;
                sketch.force(*sketch.root, i, -36, a, b);
                fx[size_t(i)] = a;
                fy[size_t(i)] = b;
            }
        }));
        // Each arg call fills the lowest-numbered marker still left, not the next one in the text:
        // the leaf-order figure stands in the middle as %9 and so is passed last.
        qInfo().noquote() << QStringLiteral("tree n=%1: build in place %2 ms, fresh arrays %3 ms, pointer sketch %4 ms; "
                                            "repulsion flat tree 1 thread by index %5 ms, by leaf order %9 ms, %6 threads %7 ms, pointer sketch %8 ms")
                                 .arg(n).arg(inPlace.median, 0, 'f', 3).arg(fresh.median, 0, 'f', 3).arg(pointerBuild.median, 0, 'f', 3)
                                 .arg(single.median, 0, 'f', 3).arg(pool.threads()).arg(pooled.median, 0, 'f', 3)
                                 .arg(pointerForce.median, 0, 'f', 3).arg(ordered.median, 0, 'f', 3);
        QVERIFY(inPlace.median > 0);
    }

    void compactDecode() {
        const int n = 20000;
        const Edges edges = seededEdges(n);
        // The answer holds columns, not node objects: entry i of each array belongs to node i, so
        // every column must get a value for every node, even a blank preview. The links are one
        // flat list in which each two numbers are a pair: a, b, a, b.
        QJsonArray slug, name, kind, degree, updated, flags, preview, flat;
        for (int i = 0; i < n; ++i) {
            slug.append(QStringLiteral("memory:note-%1").arg(i));
            name.append(QStringLiteral("Note number %1").arg(i));
            kind.append(i % 50 == 0 ? QStringLiteral("bot") : QStringLiteral("memory"));
            degree.append(i % 7);
            updated.append(1700000000.0 + i * 97.0);
            flags.append(i % 13 == 0 ? 5 : 0);
            preview.append(i % 3 ? QStringLiteral("A short preview of what the note says about the work.") : QString());
        }
        for (const auto& [a, b] : edges) {
            flat.append(a);
            flat.append(b);
        }
        const QByteArray body = Json::serialize(QJsonObject{
            {QStringLiteral("total"), n},
            {QStringLiteral("nodes"), QJsonObject{{QStringLiteral("slug"), slug}, {QStringLiteral("name"), name}, {QStringLiteral("kind"), kind},
                                                  {QStringLiteral("degree"), degree}, {QStringLiteral("updatedAt"), updated},
                                                  {QStringLiteral("flags"), flags}, {QStringLiteral("preview"), preview}}},
            {QStringLiteral("edges"), flat}});
        qsizetype nodes = 0;
        QList<double> parse, decode, expand, whole;
        for (int round = 0; round < 10; ++round) {
            // Every round starts again from the bytes, so no stage profits from an earlier one.
            // The marks lie end to end, which makes whole the sum of the three stages; the results
            // are freed after t3 and outside the figures.
            const auto t0 = std::chrono::steady_clock::now();
            const QJsonValue json = Json::parse(body);
            const auto t1 = std::chrono::steady_clock::now();
            const OrbitCompact compact = OrbitCompact::fromJson(json);
            const auto t2 = std::chrono::steady_clock::now();
            const OrbitGraph graph = compact.graph();
            const auto t3 = std::chrono::steady_clock::now();
            nodes = graph.nodes.size();
            parse.append(ms(t1 - t0));
            decode.append(ms(t2 - t1));
            expand.append(ms(t3 - t2));
            whole.append(ms(t3 - t0));
        }
        qInfo().noquote() << QStringLiteral("compact 20k (%1 KB): parse %2 ms, decode %3 ms, expand %4 ms, whole median %5 ms p95 %6 ms")
                                 .arg(body.size() / 1024).arg(stats(parse).median, 0, 'f', 2).arg(stats(decode).median, 0, 'f', 2)
                                 .arg(stats(expand).median, 0, 'f', 2).arg(stats(whole).median, 0, 'f', 2).arg(stats(whole).p95, 0, 'f', 2);
        QCOMPARE(nodes, qsizetype(n));
    }

    // The CPU side of one drawn frame at 20k nodes, as the OpenGL drawing spends it: the camera step and
    // the positions copied into the upload buffer, the frame values, the faces and the frame need; and
    // separately the frames that also choose the names (at most ten a second) and a rebuild of the node
    // records (only when something they show changed). The painter's whole frame is given for comparison.
    void drawingFrame() {
        const int n = 20000;
        // Time moves only when the benchmark adds to hand.media, so the engine sees an even 60
        // frames a second however long a frame really takes. Declared before the engine, it also
        // outlives it.
        OrbitDemo::HandClock hand;
        OrbitEngine engine(nullptr, hand.clock());
        engine.size = QSizeF(1200, 800);
        engine.load(OrbitDemo::graph(n), OrbitLayout::Group::topic);
        // Comes before the direct call on the simulation: load leaves a warm-up running on another
        // thread, which has to be over first.
        OrbitDemo::warmed(engine);
        engine.sim().warm(60, 5);
        engine.fit(false);
        // Two floats a node, x and y.
        std::vector<float> buffer(size_t(n) * 2);
        QList<double> plain, choosing, records, zoomed, painter;
        for (int frame = 0; frame < 300; ++frame) {
            hand.media += 1.0 / 60;
            const auto t0 = std::chrono::steady_clock::now();
            engine.frame(buffer.data(), n, hand.media);
            const OrbitUniforms u = OrbitRenderer::uniforms(engine, 2);
            engine.updateFaces();
            const bool more = engine.needsFrames(hand.media);
            const auto t1 = std::chrono::steady_clock::now();
            // Marking the names stale makes each of the 300 frames choose them afresh, so choosing
            // shows the dear frame every time and not the rare one. It is counted from t0 and so
            // contains the plain part; records is counted from t2 and stands alone.
            engine.labels().markStale();
            const qsizetype named = engine.labels().choose(engine, hand.media).size();
            const auto t2 = std::chrono::steady_clock::now();
            const std::vector<float> attrs = OrbitRenderer::attributes(engine);
            const auto t3 = std::chrono::steady_clock::now();
            plain.append(ms(t1 - t0));
            choosing.append(ms(t2 - t0));
            records.append(ms(t3 - t2));
            // The size check expects four floats a node, 80,000 here. The terms on more and named
            // hold for either outcome and only make use of the values.
            QVERIFY(u.a[2] > 0 && attrs.size() == size_t(4 * n) && (more || !more) && named >= 0);
        }
        engine.camera().zoom = 4;
        for (int frame = 0; frame < 60; ++frame) {
            hand.media += 1.0 / 60;
            const auto t0 = std::chrono::steady_clock::now();
            engine.frame(buffer.data(), n, hand.media);
            engine.labels().markStale();
            (void)engine.labels().choose(engine, hand.media);
            // Covers the frame step and the choice of names, without the uniforms and faces that
            // choosing also includes.
            zoomed.append(ms(std::chrono::steady_clock::now() - t0));
        }
        engine.camera().zoom = 1;
        OrbitPainterRenderer drawing(engine);
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        for (int frame = 0; frame < 10; ++frame) {
            hand.media += 1.0 / 60;
            // Made before the clock starts, so setting up the painter isn't part of the frame. The
            // first of the ten frames also makes the sprites; the median leaves that out.
            QPainter p(&image);
            const auto t0 = std::chrono::steady_clock::now();
            drawing.draw(p, QRectF(0, 0, 1200, 800), 1, hand.media);
            painter.append(ms(std::chrono::steady_clock::now() - t0));
        }
        qInfo().noquote() << QStringLiteral("frame 20k: CPU median %1 ms p95 %2 ms; with the names chosen median %3 ms p95 %4 ms "
                                            "(zoom 4: %5 ms); node records rebuilt %6 ms; painter fallback frame %7 ms")
                                 .arg(stats(plain).median, 0, 'f', 3).arg(stats(plain).p95, 0, 'f', 3)
                                 .arg(stats(choosing).median, 0, 'f', 3).arg(stats(choosing).p95, 0, 'f', 3)
                                 .arg(stats(zoomed).median, 0, 'f', 3).arg(stats(records).median, 0, 'f', 3)
                                 .arg(stats(painter).median, 0, 'f', 1);
    }

    // The painter's frame of a 2,000-node graph (about 2,700 links) at 1200 x 800 points, fitted and
    // zoomed to 4, at one and two pixels a point: background, links and nodes (sprites), then the names
    // over them. Target: the painter's frame within 8 ms.
    void painterFrame() {
        const int n = 2000;
        OrbitDemo::HandClock hand;
        OrbitEngine engine(nullptr, hand.clock());
        engine.size = QSizeF(1200, 800);
        engine.load(OrbitDemo::graph(n), OrbitLayout::Group::topic);
        QVERIFY(OrbitDemo::warmed(engine));
        engine.sim().warm(120, 5);
        engine.fit(false);
        // Cleared before the copy is taken, as a target left in the camera would come back with
        // every restore below.
        engine.camera().target.reset();
        const OrbitCamera fitted = engine.camera();
        for (const double ratio : {1.0, 2.0}) {
            for (const double zoom : {1.0, 4.0}) {
                // Each combination starts from the same fitted view, so nothing the frames of the
                // last one did to the camera carries over.
                engine.camera() = fitted;
                engine.camera().zoom = zoom;
                engine.camera().userMoved = true;
                // A new renderer for each ratio and zoom: its sprites are made from nothing, and
                // the count in the report belongs to this combination alone.
                OrbitPainterRenderer drawing(engine);
                // At ratio 2 the image has 2400 x 1600 pixels, and the device pixel ratio keeps
                // the painter's coordinates at 1200 x 800 points, so the drawing calls are the
                // same for both.
                QImage image(QSize(1200, 800) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                QList<double> frames, named;
                for (int frame = 0; frame < 65; ++frame) {
                    hand.media += 1.0 / 60;
                    QPainter p(&image);
                    const auto t0 = std::chrono::steady_clock::now();
                    drawing.draw(p, QRectF(0, 0, 1200, 800), ratio, hand.media);
                    const auto t1 = std::chrono::steady_clock::now();
                    engine.labels().paint(p, engine, QRectF(0, 0, 1200, 800), hand.media, hand.reference);
                    const auto t2 = std::chrono::steady_clock::now();
                    // Of 65 frames 60 are counted. The skipped ones are still drawn in full, names
                    // included, since that is what fills the caches.
                    if (frame < 5) continue;  // the sprites and the names' layouts are made
                    frames.append(ms(t1 - t0));
                    named.append(ms(t2 - t0));
                }
                qInfo().noquote() << QStringLiteral("painter frame 2k at x%1, zoom %2: median %3 ms p95 %4 ms (target <= 8); "
                                                    "with the names median %5 ms p95 %6 ms; %7 sprites")
                                         .arg(ratio).arg(zoom).arg(stats(frames).median, 0, 'f', 2).arg(stats(frames).p95, 0, 'f', 2)
                                         .arg(stats(named).median, 0, 'f', 2).arg(stats(named).p95, 0, 'f', 2).arg(drawing.sprites());
                // Saved after the loop, when the last painter on the image has ended and no clock
                // is running.
                if (const QByteArray dir = qgetenv("QL_SHOT_DIR"); !dir.isEmpty())
                    image.save(QStringLiteral("%1/orbit-painter-2k-x%2-z%3.png").arg(QString::fromLocal8Bit(dir)).arg(ratio).arg(zoom));
                QVERIFY(stats(frames).median > 0);
            }
        }
    }

    // From a graph of 2,000 nodes never seen before (its answer in hand) to its first frame with names:
    // index and simulation load on the GUI thread, the warm-up on the simulation's thread while the GUI
    // thread goes on with its events (the longest it was kept from them is the window's
    // responsiveness), the fit, and one painted frame. Target: the first frame within 100 ms.
    void firstFrame() {
        QList<double> times, warm, stalls, drawn;
        for (int round = 0; round < 5; ++round) {
            // A different seed each round, so no round meets a graph it has already laid out.
            // Graph and image are made before t0 and don't count.
            const auto graph = OrbitDemo::graph(2000, unsigned(round + 1));
            OrbitDemo::HandClock hand;
            QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
            const auto t0 = std::chrono::steady_clock::now();
            OrbitEngine engine(nullptr, hand.clock());
            engine.size = QSizeF(1200, 800);
            engine.load(graph, OrbitLayout::Group::topic);
            // The GUI thread's event loop while the layout warms; each pass's gap is time it was busy.
            auto last = std::chrono::steady_clock::now();
            // The load itself keeps the GUI thread from its events, so it is the first candidate
            // for the longest stall.
            double stall = ms(last - t0);
            while (engine.warming()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                const auto now = std::chrono::steady_clock::now();
                stall = std::max(stall, ms(now - last));
                last = now;
                // Leaves the processor to the simulation's thread between passes. As last is taken
                // before the sleep, each gap contains it, so a gap is never below half a
                // millisecond.
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            const auto t1 = std::chrono::steady_clock::now();
            OrbitPainterRenderer drawing(engine);
            std::chrono::steady_clock::time_point between;
            {
                // The inner block ends the painter before t2 is taken, so whatever it still
                // finishes is part of the first frame.
                QPainter p(&image);
                drawing.draw(p, QRectF(0, 0, 1200, 800), 1, hand.media);
                between = std::chrono::steady_clock::now();
                engine.labels().paint(p, engine, QRectF(0, 0, 1200, 800), hand.media, hand.reference);
            }
            const auto t2 = std::chrono::steady_clock::now();
            // Drawing the frame runs without a turn of the event loop, so all of it counts as one
            // stall.
            stall = std::max(stall, ms(t2 - t1));
            drawn.append(ms(between - t1));
            times.append(ms(t2 - t0));
            warm.append(ms(t1 - t0));
            stalls.append(stall);
        }
        // With five rounds the median is the third fastest and p95 the slowest. Each median is
        // taken by itself and may come from a different round, so the parts need not add up to the
        // whole.
        qInfo().noquote() << QStringLiteral("first frame 2k: median %1 ms p95 %2 ms (target <= 100; of which loading and warm-up %3 ms, "
                                            "the painter's nodes and links %5 ms, the rest the names); "
                                            "GUI thread kept from its events at most %4 ms at a time (median of the runs)")
                                 .arg(stats(times).median, 0, 'f', 1).arg(stats(times).p95, 0, 'f', 1).arg(stats(warm).median, 0, 'f', 1)
                                 .arg(stats(stalls).median, 0, 'f', 1).arg(stats(drawn).median, 0, 'f', 1);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header; it has to come after the class.
QL_TEST(BenchGraph)
#include "bench_Graph.moc"
