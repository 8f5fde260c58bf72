// The orbit graph's per-view model: sizes, loading, hit tests, fits, selection, lit sets, faces and
// frame needs; the names' choice and detail lines; the frame values and node records the drawing reads.

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Graph/OrbitLabels.h"
#include "Quorlith/Graph/OrbitPainterRenderer.h"
#include "Quorlith/Graph/OrbitRenderer.h"
#include "Quorlith/Graph/OrbitSim.h"
#include "tests/Graph/OrbitDemoGraph.h"
#include "tests/support/TestMain.h"

#include <QPainter>
#include <QTest>
#include <cmath>

using OrbitDemo::node;

namespace {

// An engine over a graph whose nodes stand where the test puts them, seen through a 400 x 400 view at
// one point per layout unit centred on the origin, without drift.
struct Rig {
    OrbitDemo::HandClock hand;
    OrbitEngine engine{nullptr, hand.clock()};
    std::vector<float> buffer = std::vector<float>(2048, 0.0f);

    explicit Rig(OrbitGraph graph, const QList<QPointF>& at = {}) {
        engine.reduceMotion = true;
        engine.size = QSizeF(400, 400);
        engine.load(std::make_shared<const OrbitGraph>(std::move(graph)), OrbitLayout::Group::topic);
        QVERIFY(OrbitDemo::warmed(engine));
        engine.sim().setAlpha(0);
        for (qsizetype i = 0; i < at.size(); ++i) engine.sim().place(i, float(at.at(i).x()), float(at.at(i).y()));
        OrbitCamera& camera = engine.camera();
        camera.span = 400;
        camera.cx = camera.cy = 0;
        camera.zoom = 1;
        camera.target.reset();
        frame(10);
    }
    // Past the settling fits, then one frame.
    void frame(double later = 0) {
        hand.media += later;
        engine.frame(buffer.data(), qsizetype(buffer.size() / 2), hand.media);
    }
};

OrbitGraph graphOf(QList<OrbitGraph::Node> nodes, QList<OrbitGraph::Edge> edges = {}) {
    OrbitGraph graph;
    graph.nodes = std::move(nodes);
    graph.edges = std::move(edges);
    return graph;
}

}

class OrbitEngineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void radius_data() {
        QTest::addColumn<bool>("bot");
        QTest::addColumn<qint64>("degree");
        QTest::addColumn<double>("radius");
        QTest::newRow("note, no links") << false << qint64(0) << 3.0;
        QTest::newRow("note, 4") << false << qint64(4) << 4.44;
        QTest::newRow("note, 100") << false << qint64(100) << 10.2;
        QTest::newRow("bot, no links") << true << qint64(0) << 5.0;
        QTest::newRow("bot, 100") << true << qint64(100) << 17.0;
    }
    void radius() {
        QFETCH(bool, bot);
        QFETCH(qint64, degree);
        QFETCH(double, radius);
        QVERIFY(std::fabs(OrbitEngine::nodeRadius(bot ? OrbitGraph::Mark::bot : OrbitGraph::Mark::note, degree) - radius) < 1e-4);
    }

    void startHeat_data() {
        QTest::addColumn<int>("saved");
        QTest::addColumn<double>("alpha");
        QTest::newRow("none saved") << 0 << 1.0;
        QTest::newRow("half saved") << 5 << 0.6;
        QTest::newRow("one unsaved") << 9 << 0.25;
        QTest::newRow("all saved") << 10 << 0.02;
    }
    void startHeat() {
        QFETCH(int, saved);
        QFETCH(double, alpha);
        QCOMPARE(OrbitEngine::startAlpha(10, saved), alpha);
    }

    // Equal distances go to the lower index; empty space clears the selection and still tells.
    void clicks() {
        Rig rig(graphOf({node("a"), node("b"), node("c")}), {{-10, 0}, {10, 0}, {150, 150}});
        QList<std::optional<int>> told;
        int opened = -1;
        rig.engine.onSelect = [&told](std::optional<int> n) { told.append(n); };
        rig.engine.onOpen = [&opened](int n) { opened = n; };

        rig.engine.click(QPointF(200, 200));
        QCOMPARE(rig.engine.selected(), std::optional<int>(0));
        rig.engine.click(QPointF(20, 20));
        QCOMPARE(rig.engine.selected(), std::nullopt);
        QCOMPARE(told, (QList<std::optional<int>>{0, std::nullopt}));

        QVERIFY(!rig.engine.doubleClick(QPointF(20, 380)));
        QCOMPARE(opened, -1);
        QVERIFY(rig.engine.doubleClick(QPointF(352, 349)));
        QCOMPARE(opened, 2);
        QCOMPARE(rig.engine.selected(), std::optional<int>(2));

        // Slop: 16 points around a small node while interactive, none on the display-only view.
        QCOMPARE(rig.engine.node(QPointF(363, 350), 16), std::optional<int>(2));
        rig.engine.interactive = false;
        rig.engine.click(QPointF(363, 350));
        QCOMPARE(rig.engine.selected(), std::nullopt);
    }

    // The same graph loaded again is framed at once and without a flight; a new graph leaves a camera
    // that was framed before where it is.
    void reloadFraming() {
        const OrbitGraph graph = graphOf({node("a"), node("b")}, {{"a", "b", std::nullopt}});
        Rig rig(graph, {{0, 0}, {100, 0}});
        rig.engine.reduceMotion = false;
        OrbitCamera& camera = rig.engine.camera();
        QVERIFY(camera.fitted);
        camera.cx = 777;
        rig.engine.load(std::make_shared<const OrbitGraph>(graph), OrbitLayout::Group::topic);
        QVERIFY(camera.cx != 777);
        QVERIFY(!camera.target);

        camera.cx = 777;
        rig.engine.load(std::make_shared<const OrbitGraph>(graphOf({node("c")})), OrbitLayout::Group::topic);
        QCOMPARE(camera.cx, 777.0);
        QVERIFY(!camera.target);
    }

    // A hidden node drops out of hit tests, fits, and bumps the records' version once.
    void hiding() {
        Rig rig(graphOf({node("a"), node("b")}), {{0, 0}, {100, 0}});
        const int version = rig.engine.attrsVersion();
        rig.engine.setHidden({1});
        rig.engine.setHidden({1});
        QCOMPARE(rig.engine.attrsVersion(), version + 1);
        QCOMPARE(rig.engine.node(QPointF(300, 200), 10), std::nullopt);
        rig.engine.fit(false);
        // One node left: a 40 x 40 box around it, with 6 % to spare.
        QCOMPARE(rig.engine.camera().cx, 0.0);
        QVERIFY(std::fabs(rig.engine.camera().span - 42.4) < 1e-3);
        QVERIFY(rig.engine.camera().fitted && !rig.engine.camera().userMoved);
    }

    void plumbingIsShownOnlyWhenAsked() {
        Rig rig(graphOf({node("a"), node("w", QStringLiteral("work"))}), {{0, 0}, {50, 0}});
        QVERIFY(!rig.engine.shown(1));
        QVERIFY(OrbitRenderer::flags(rig.engine, 1) & OrbitFlags::hidden);
        rig.engine.setShowPlumbing(true);
        QVERIFY(rig.engine.shown(1));
    }

    void flights_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("target");
        QTest::newRow("closer than 3") << 1.5 << 3.0;
        QTest::newRow("already closer") << 5.0 << 5.0;
    }
    void flights() {
        QFETCH(double, zoom);
        QFETCH(double, target);
        Rig rig(graphOf({node("a"), node("b")}), {{0, 0}, {40, 20}});
        rig.engine.reduceMotion = false;
        rig.engine.camera().zoom = zoom;
        rig.engine.fly(1, std::nullopt);
        QVERIFY(rig.engine.camera().target);
        QCOMPARE(rig.engine.camera().target->zoom, target);
        QCOMPARE(rig.engine.camera().target->cx, 40.0);
        // The node sits 12 % of the view's height above the middle.
        QVERIFY(std::fabs(rig.engine.camera().target->cy - (20 + 0.12 * 400 / target)) < 1e-4);
        QVERIFY(rig.engine.camera().userMoved);

        rig.engine.camera().target.reset();
        rig.engine.fly(7, std::nullopt);
        QVERIFY(!rig.engine.camera().target);
    }

    // The selected (else hovered) node and its neighbours; else the bot filter, even when empty.
    void litSet() {
        Rig rig(graphOf({node("a"), node("b"), node("c"), node("d")},
                        {{"a", "b", std::nullopt}, {"c", "a", std::nullopt}}));
        QCOMPARE(rig.engine.litNodes(), std::nullopt);
        rig.engine.setWhose(QSet<int>{});
        QCOMPARE(rig.engine.litNodes(), std::optional<QSet<int>>(QSet<int>{}));
        rig.engine.setHover(3);
        QCOMPARE(rig.engine.litNodes(), std::optional<QSet<int>>(QSet<int>{3}));
        rig.engine.setSelected(0);
        QCOMPARE(rig.engine.litNodes(), std::optional<QSet<int>>(QSet<int>({0, 1, 2})));
        rig.engine.setSelected(std::nullopt);
        rig.engine.setHover(std::nullopt);
        QCOMPARE(rig.engine.litNodes(), std::optional<QSet<int>>(QSet<int>{}));
    }

    // Twelve big bots: the first ten wear faces; a selected small bot wears one too.
    void faces() {
        QList<OrbitGraph::Node> nodes;
        QList<QPointF> at;
        for (int i = 0; i < 12; ++i) {
            nodes.append(node(QStringLiteral("bot:%1").arg(i), QStringLiteral("bot"), 400));
            at.append(QPointF(-180 + 30 * i, 0));
        }
        nodes.append(node(QStringLiteral("bot:small"), QStringLiteral("bot")));
        at.append(QPointF(0, 100));
        Rig rig(graphOf(nodes), at);
        QSignalSpy changed(&rig.engine, &OrbitEngine::facesChanged);
        rig.engine.updateFaces();
        QCOMPARE(rig.engine.faces(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(changed.size(), 1);
        rig.engine.updateFaces();
        QCOMPARE(changed.size(), 1);

        rig.engine.setHidden({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        rig.engine.setSelected(12);
        rig.engine.updateFaces();
        QCOMPARE(rig.engine.faces(), (QList<int>{11, 12}));
    }

    void framesNeeded() {
        Rig rig(graphOf({node("a")}), {{0, 0}});
        rig.frame(5);
        QVERIFY(!rig.engine.needsFrames(rig.hand.media));
        rig.engine.touched();
        QVERIFY(rig.engine.needsFrames(rig.hand.media + 0.9));
        QVERIFY(!rig.engine.needsFrames(rig.hand.media + 1.1));
        rig.hand.media += 2;
        rig.engine.setPulses({{0, rig.hand.reference - 0.5}});
        QVERIFY(rig.engine.needsFrames(rig.hand.media));
        rig.hand.reference += 0.5;
        QVERIFY(!rig.engine.needsFrames(rig.hand.media));
        rig.engine.camera().hold();
        QVERIFY(rig.engine.needsFrames(rig.hand.media));
    }

    // The drift the shaders add: a few points at most, less for large nodes, none when still.
    void drift() {
        QCOMPARE(OrbitEngine::driftOffset(3, 3, 12, 0), QPointF());
        for (quint32 i = 0; i < 50; ++i) {
            const QPointF small = OrbitEngine::driftOffset(i, 3, float(i) * 7.3f, 2);
            QVERIFY(std::hypot(small.x(), small.y()) <= 2 * std::sqrt(2.0) + 1e-4);
            const QPointF large = OrbitEngine::driftOffset(i, 10, float(i) * 7.3f, 2);
            QVERIFY(std::fabs(large.x()) <= 1.2 + 1e-4 && std::fabs(large.y()) <= 1.2 + 1e-4);
        }
    }

    // ---- names

    // Zoomed out, only the focus is named; zoomed in, nodes by size and room.
    void labelChoice() {
        Rig rig(graphOf({node("a"), node("b"), node("c"), node("far")}, {{"a", "b", std::nullopt}}),
                {{0, 0}, {0, 40}, {-120, -120}, {120, -120}});
        OrbitLabels& labels = rig.engine.labels();
        QVERIFY(labels.choose(rig.engine, rig.hand.media).isEmpty());
        rig.engine.setSelected(0);
        QList<int> named;
        for (const auto& item : labels.choose(rig.engine, rig.hand.media)) named.append(item.i);
        QCOMPARE(named, (QList<int>{0, 1}));

        // Zoom 3.5: a node 7 points across... here 3 units x 3.5 = 10.5 pt radius: full opacity.
        rig.engine.setSelected(std::nullopt);
        rig.engine.camera().zoom = 3.5;
        rig.engine.camera().cx = rig.engine.camera().cy = 0;
        for (const auto& item : labels.choose(rig.engine, rig.hand.media)) QCOMPARE(item.alpha, 1.0);
        QCOMPARE(labels.items().size(), 2);  // the others are off screen
        // Within a tenth of a second the choice stands.
        rig.engine.camera().zoom = 1;
        QCOMPARE(labels.choose(rig.engine, rig.hand.media + 0.05).size(), 2);
        QCOMPARE(labels.choose(rig.engine, rig.hand.media + 0.2).size(), 0);
    }

    void labelFade_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("onScreen");
        QTest::addColumn<double>("alpha");
        QTest::newRow("7 pt at zoom 3.5") << 3.5 << 7.0 << 1.0;
        QTest::newRow("5.5 pt at zoom 3.5") << 3.5 << 5.5 << 0.5;
        QTest::newRow("7 pt at zoom 2.75") << 2.75 << 7.0 << 0.5;
        QTest::newRow("zoom 2: none") << 2.0 << 20.0 << -1.0;
    }
    void labelFade() {
        QFETCH(double, zoom);
        QFETCH(double, onScreen);
        QFETCH(double, alpha);
        // One node of radius 3 units, drawn `onScreen` points large through the view's scale.
        Rig rig(graphOf({node("a")}), {{0, 0}});
        rig.engine.camera().zoom = zoom;
        rig.engine.camera().span = 3 * 400 * zoom / onScreen;
        const auto& items = rig.engine.labels().choose(rig.engine, rig.hand.media);
        if (alpha < 0) {
            QVERIFY(items.isEmpty());
            return;
        }
        QCOMPARE(items.size(), 1);
        QVERIFY(std::fabs(items.first().alpha - alpha) < 1e-6);
    }

    // Other names keep 8 points apart sideways and 4 up and down; focus names may overlap.
    void labelRoom() {
        Rig rig(graphOf({node("a", std::nullopt, 9), node("b", std::nullopt, 4), node("c")}, {{"a", "c", std::nullopt}}),
                {{0, 0}, {5, 0}, {0, 2}});
        rig.engine.camera().zoom = 4;
        auto& labels = rig.engine.labels();
        QList<int> named;
        for (const auto& item : labels.choose(rig.engine, rig.hand.media)) named.append(item.i);
        QCOMPARE(named, QList<int>{0});
        rig.engine.setSelected(0);
        named.clear();
        for (const auto& item : labels.choose(rig.engine, rig.hand.media)) named.append(item.i);
        QCOMPARE(named, (QList<int>{0, 2}));
    }

    void detailLines_data() {
        QTest::addColumn<QString>("preview");
        QTest::addColumn<int>("links");
        QTest::addColumn<QStringList>("lines");
        const QString long300 = QString(300, QLatin1Char('x'));
        QTest::newRow("long preview") << long300 << 12 << QStringList{QString(48, QLatin1Char('x')) + QChar(0x2026), QStringLiteral("12 links")};
        QTest::newRow("48 characters stay whole") << QString(48, QLatin1Char('y')) << 1 << QStringList{QString(48, QLatin1Char('y')), QStringLiteral("1 link")};
        QTest::newRow("spaces: the community") << QStringLiteral("  \n ") << 0 << QStringList{QStringLiteral("Planning"), QStringLiteral("No links yet")};
    }
    void detailLines() {
        QFETCH(QString, preview);
        QFETCH(int, links);
        QFETCH(QStringList, lines);
        OrbitGraph graph;
        OrbitGraph::Node main = node("main");
        main.preview = preview;
        main.community = 4;
        graph.nodes.append(main);
        for (int i = 0; i < links; ++i) {
            graph.nodes.append(node(QStringLiteral("o%1").arg(i)));
            graph.edges.append({QStringLiteral("main"), QStringLiteral("o%1").arg(i), std::nullopt});
        }
        graph.communities = QList<OrbitGraph::Community>{{4, QStringLiteral("Planning"), std::nullopt, std::nullopt}};
        Rig rig(graph);
        QCOMPARE(OrbitLabels::detailLines(rig.engine, 0), lines);
    }

    // A ring grows from 6 to 24 points over 0.9 s, fading as it grows; then none is left.
    void pulseRings() {
        Rig rig(graphOf({node("a")}), {{0, 0}});
        rig.hand.reference = 100;
        rig.engine.setPulses({{0, rig.hand.reference}, {9, rig.hand.reference}});
        auto rings = OrbitLabels::rings(rig.engine, rig.hand.reference + 0.45);
        QCOMPARE(rings.size(), 1);
        QVERIFY(std::fabs(rings.first().radius - 15) < 1e-9);
        QVERIFY(std::fabs(rings.first().strength - 0.5) < 1e-9);
        QCOMPARE(rings.first().centre, QPointF(200, 200));
        QCOMPARE(OrbitLabels::rings(rig.engine, rig.hand.reference).first().radius, 6.0);
        QVERIFY(OrbitLabels::rings(rig.engine, rig.hand.reference + 0.9).isEmpty());
        QVERIFY(OrbitLabels::rings(rig.engine, rig.hand.reference - 0.1).isEmpty());
    }

    // ---- what the drawing reads

    void frameValues_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("alpha");
        QTest::newRow("light, zoom 1") << 1.0 << false << 0.4 << 0.11;
        QTest::newRow("light, zoom 8") << 8.0 << false << 0.4 * std::pow(8.0, 0.33) << 0.55 * 0.35;
        QTest::newRow("dark, zoom 64") << 64.0 << true << 1.0 << 0.75 * 0.38;
        QTest::newRow("dark, far out") << 0.05 << true << 0.35 << 0.75 * 0.2;
    }
    void frameValues() {
        QFETCH(double, zoom);
        QFETCH(bool, dark);
        QFETCH(double, width);
        QFETCH(double, alpha);
        Rig rig(graphOf({node("a"), node("b")}, {{"a", "b", std::nullopt}}));
        rig.engine.dark = dark;
        rig.engine.camera().zoom = zoom;
        const OrbitUniforms u = OrbitRenderer::uniforms(rig.engine, 1);
        QVERIFY(std::fabs(u.b[3] - width) < 1e-4);
        QVERIFY(std::fabs(u.line[3] - alpha) < 1e-4);
        QCOMPARE(u.ink[0], dark ? 0.8f : 0.3f);
        QCOMPARE(u.c[0], -1.0f);
        QCOMPARE(u.d[1], std::max(1.0f, 1.8f * u.b[3]));
        QCOMPARE(u.d[3], 0.0f);  // still: reduced motion
    }

    void nodeRecords() {
        OrbitGraph::Node stale = node("stale");
        stale.stale = true;
        Rig rig(graphOf({node("a"), node("bot:x", QStringLiteral("bot")), stale, node("d")}, {{"a", "bot:x", std::nullopt}}));
        rig.engine.setSelected(0);
        rig.engine.setHidden({3});
        const std::vector<float> records = OrbitRenderer::attributes(rig.engine);
        QCOMPARE(records.size(), size_t(16));
        QCOMPARE(records[1], float(OrbitFlags::lit | OrbitFlags::selected));
        QCOMPARE(records[5], float(OrbitFlags::lit | OrbitFlags::bot));
        QCOMPARE(records[9], float(OrbitFlags::flagged));
        QCOMPARE(records[13], float(OrbitFlags::hidden));
        QCOMPARE(records[4], OrbitEngine::nodeRadius(OrbitGraph::Mark::bot, 1));
        // An empty graph still has one record.
        OrbitEngine empty;
        QCOMPARE(OrbitRenderer::attributes(empty).size(), size_t(4));
    }

    // The drawing's position buffer holds at least 256 nodes, grows with the graph and never shrinks.
    void positionBuffer() {
        OrbitDemo::HandClock hand;
        OrbitEngine engine(nullptr, hand.clock());
        OrbitPainterRenderer drawing(engine);
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        const auto draw = [&](int n) {
            engine.load(OrbitDemo::graph(n), OrbitLayout::Group::topic);
            if (!OrbitDemo::warmed(engine)) return qsizetype(-1);
            QPainter painter(&image);
            drawing.draw(painter, QRectF(0, 0, 200, 200), 1, hand.media);
            return drawing.capacity();
        };
        QCOMPARE(draw(200), qsizetype(256));
        QCOMPARE(draw(300), qsizetype(300));
        QCOMPARE(draw(200), qsizetype(300));
        QVERIFY(engine.drawn());
    }

    // The faint links written straight into the image are the raster engine's own pixels: the same
    // frame drawn through a painter clipped to the whole image (which takes the engine's lines) is
    // identical, fitted and zoomed in (lines leaving the image), at one and two pixels a point, with a
    // selection dimming most of them, in both looks.
    void directLinksMatchTheRasterEngine_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<bool>("dark");
        QTest::newRow("x1 fitted") << 1.0 << 1.0 << false << true;
        QTest::newRow("x1 zoomed, selected") << 1.0 << 4.0 << true << true;
        QTest::newRow("x2 fitted, light") << 2.0 << 1.0 << false << false;
        QTest::newRow("x2 zoomed") << 2.0 << 4.0 << false << true;
        QTest::newRow("x1.25 zoomed, selected, light") << 1.25 << 3.0 << true << false;
    }
    void directLinksMatchTheRasterEngine() {
        QFETCH(double, ratio);
        QFETCH(double, zoom);
        QFETCH(bool, selecting);
        QFETCH(bool, dark);
        OrbitDemo::HandClock hand;
        OrbitEngine engine(nullptr, hand.clock());
        engine.size = QSizeF(300, 200);
        engine.dark = dark;
        engine.load(OrbitDemo::graph(400), OrbitLayout::Group::topic);
        QVERIFY(OrbitDemo::warmed(engine));
        engine.sim().setAlpha(0);
        engine.fit(false);
        engine.camera().target.reset();
        engine.camera().zoom = zoom;
        engine.camera().userMoved = true;
        if (selecting) engine.setSelected(3);
        OrbitPainterRenderer drawing(engine);
        const auto frame = [&](bool clipped) {
            QImage image(QSize(300, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            QPainter painter(&image);
            if (clipped) painter.setClipRect(QRectF(0, 0, 300, 200));
            drawing.draw(painter, QRectF(0, 0, 300, 200), ratio, hand.media);
            return image;
        };
        const QImage direct = frame(false), engines = frame(true);
        QCOMPARE(direct, engines);
        // Something was drawn beyond the background and the nodes: a link's faint grey.
        const QRgb paper = adaptiveBackground(dark).rgb();
        int faint = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                const int step = std::abs(qGray(direct.pixel(x, y)) - qGray(paper));
                faint += step > 0 && step < 60;
            }
        QVERIFY2(faint > 200, qPrintable(QString::number(faint)));
    }

    // Fading names are drawn at full strength on a scratch and laid on at their opacity: the same
    // glyphs in the same places as text drawn at that opacity (a painter with a clip still draws so),
    // within two steps of rounding (the opacity applied after the glyph's coverage, not before).
    void fadedNamesMatchTextDrawnAtOpacity_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("x1") << 1.0;
        QTest::newRow("x2") << 2.0;
        QTest::newRow("x1.25") << 1.25;
    }
    void fadedNamesMatchTextDrawnAtOpacity() {
        QFETCH(double, ratio);
        OrbitDemo::HandClock hand;
        OrbitEngine engine(nullptr, hand.clock());
        engine.size = QSizeF(400, 300);
        engine.load(OrbitDemo::graph(300), OrbitLayout::Group::topic);
        QVERIFY(OrbitDemo::warmed(engine));
        engine.sim().setAlpha(0);
        engine.fit(false);
        engine.camera().target.reset();
        engine.camera().userMoved = true;
        OrbitPainterRenderer drawing(engine);
        const auto frame = [&](bool clipped) {
            QImage image(QSize(400, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            QPainter painter(&image);
            drawing.draw(painter, QRectF(0, 0, 400, 300), ratio, hand.media);
            if (clipped) painter.setClipRect(QRectF(0, 0, 400, 300));
            engine.labels().paint(painter, engine, QRectF(0, 0, 400, 300), hand.media, hand.reference);
            return image;
        };
        const auto bareFrame = [&] {
            QImage image(QSize(400, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            QPainter painter(&image);
            drawing.draw(painter, QRectF(0, 0, 400, 300), ratio, hand.media);
            return image;
        };
        // Close enough that the largest nodes are named and the next ones fade in: which zoom that is
        // depends on where the layout (run on its own thread) put the nodes, so a few are tried.
        QImage scratch, direct, bare;
        qsizetype fading = 0;
        for (const double zoom : {5.0, 4.0, 6.0, 3.0, 7.0, 8.0}) {
            engine.camera().zoom = zoom;
            // The labels are chosen again only once a tenth of a second has passed.
            hand.media += 1;
            hand.reference += 1000;
            scratch = frame(false);
            direct = frame(true);
            bare = bareFrame();
            fading = 0;
            for (const auto& item : engine.labels().items()) fading += item.alpha > 0.3 && item.alpha < 1;
            if (fading > 3) break;
        }
        QVERIFY2(fading > 3, qPrintable(QString::number(fading)));
        int named = 0, worst = 0;
        for (int y = 0; y < scratch.height(); ++y)
            for (int x = 0; x < scratch.width(); ++x) {
                const QRgb a = scratch.pixel(x, y), b = direct.pixel(x, y);
                named += b != bare.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(named > 100, qPrintable(QString::number(named)));
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    }
};

QL_TEST(OrbitEngineTest)
#include "tst_OrbitEngine.moc"
