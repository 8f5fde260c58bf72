// The orbit scene on screen: what it does with its host's inputs and requests, when it runs, the faces
// over its bots, the canvas's input and frame pacing, and what the painter and OpenGL drawings leave on
// screen.

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitCanvasView.h"
#include "Quorlith/Graph/OrbitRenderHost.h"
#include "Quorlith/Graph/OrbitSim.h"
#include "Quorlith/Mind/OrbitScene.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/Chat/ManualClock.h"
#include "tests/Graph/OrbitDemoGraph.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QAccessible>
#include <QTest>
#include <cmath>

using OrbitDemo::node;

namespace {

std::shared_ptr<const OrbitGraph> graphOf(QList<OrbitGraph::Node> nodes, QList<OrbitGraph::Edge> edges = {}) {
    OrbitGraph graph;
    graph.nodes = std::move(nodes);
    graph.edges = std::move(edges);
    return std::make_shared<const OrbitGraph>(std::move(graph));
}

// A signed-in world and one scene of 400 x 400 on screen, on a hand clock; drawn with the painter, or
// with OpenGL on a render host whose idle wait runs on a hand-driven account clock.
struct SceneRig {
    AppWorld world;
    AccountSession* account = world.signIn();
    OrbitCamera camera;
    OrbitDemo::HandClock hand;
    ManualClock accountClock;
    QWidget host;  // the page the scene lies on, so its size changes at once
    std::unique_ptr<OrbitScene> scene;

    explicit SceneRig(OrbitSceneInputs inputs, OrbitDrawing drawing = OrbitDrawing::painter) {
        OrbitSceneContext context = OrbitSceneContext::forAccount(*account, world.kit());
        context.positions = nullptr;  // each test starts its layouts fresh
        context.clock = hand.clock();
        context.drawing = drawing;
        context.renderHost = std::make_shared<OrbitRenderHost>(
            [this](int ms, QObject* owner, std::function<void()> action) { accountClock.after(ms, owner, std::move(action)); });
        scene = std::make_unique<OrbitScene>(std::move(context), camera, &host);
        host.resize(700, 500);
        scene->resize(400, 400);
        scene->setInputs(std::move(inputs));
    }
    bool show() {
        host.show();
        return QTest::qWaitForWindowExposed(&host);
    }
    OrbitEngine& engine() const { return scene->engine(); }
    // Stills the layout and puts each node where the test wants it, seen at one point per unit.
    void place(const QList<QPointF>& at) {
        QVERIFY(OrbitDemo::warmed(engine()));
        engine().reduceMotion = true;
        engine().sim().setAlpha(0);
        for (qsizetype i = 0; i < at.size(); ++i) engine().sim().place(i, float(at.at(i).x()), float(at.at(i).y()));
        camera.span = 400;
        camera.cx = camera.cy = 0;
        camera.zoom = 1;
        camera.target.reset();
        camera.userMoved = true;
        hand.media += 10;
        frame();  // the positions reach the engine
    }
    // Places the nodes and holds them there, whatever the layout does next (a selection nudges the
    // neighbours of the selected node): for pictures read pixel by pixel. Pinned before they are put
    // down: the first pin heats the layout, and a step taken before the others were pinned would pull
    // those away from their places until a later step puts them back. Each is put down afterwards
    // between steps, and every step from then on finds them all pinned where they lie.
    void hold(const QList<QPointF>& at) {
        QVERIFY(OrbitDemo::warmed(engine()));
        for (qsizetype i = 0; i < at.size(); ++i) engine().sim().pin(i, float(at.at(i).x()), float(at.at(i).y()));
        place(at);
    }
    // One frame drawn from now on: with the painter at once, with OpenGL once its picture is back.
    void frame() {
        OrbitCanvasView* canvas = scene->canvas();
        if (canvas->drawsWithPainter()) {
            (void)canvas->grab();
            return;
        }
        QVERIFY(QTest::qWaitFor([canvas] { return !canvas->framePending(); }, QLTest::waitMs));
        const int before = canvas->openGLFrames();
        canvas->requestFrame();
        QVERIFY(QTest::qWaitFor([canvas, before] { return canvas->openGLFrames() > before; }, QLTest::waitMs));
    }
    // The render host, once it knows whether OpenGL can draw here.
    OrbitRenderHost* renderHost() const {
        OrbitRenderHost* made = scene->canvas()->renderHost();
        if (made) (void)QTest::qWaitFor([made] { return made->support() != OrbitRenderHost::Support::unknown; }, QLTest::waitMs);
        return made;
    }
};

OrbitSceneInputs interactiveInputs(std::shared_ptr<const OrbitGraph> graph) {
    OrbitSceneInputs inputs;
    inputs.graph = std::move(graph);
    inputs.interactive = true;
    return inputs;
}

QColor pixel(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()); }

// How far a spot is from the page colour (white in the light appearance).
int ink(const QImage& image, QPointF at) { return 255 - qGray(image.pixel(at.toPoint())); }

}

class OrbitSceneTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void summary_data() {
        QTest::addColumn<int>("notes");
        QTest::addColumn<int>("docs");
        QTest::addColumn<int>("bots");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 0 << 0 << 0 << QStringLiteral("Orbit. 0 notes around 0 bots.");
        QTest::newRow("grouped digits") << 1200 << 4 << 5 << QStringLiteral("Orbit. 1,204 notes around 5 bots.");
    }
    void summary() {
        QFETCH(int, notes);
        QFETCH(int, docs);
        QFETCH(int, bots);
        QFETCH(QString, text);
        QList<OrbitGraph::Node> nodes;
        for (int i = 0; i < notes; ++i) nodes.append(node(QStringLiteral("n%1").arg(i)));
        for (int i = 0; i < docs; ++i) nodes.append(node(QStringLiteral("d%1").arg(i), QStringLiteral("page")));
        for (int i = 0; i < bots; ++i) nodes.append(node(QStringLiteral("bot:%1").arg(i), QStringLiteral("bot")));
        nodes.append(node(QStringLiteral("r"), QStringLiteral("rule")));
        nodes.append(node(QStringLiteral("w"), QStringLiteral("work")));
        QCOMPARE(OrbitScene::summary(graphOf(nodes).get()), text);
    }

    void whose() {
        OrbitGraph::Node bot = node("bot:slugid", QStringLiteral("bot"));
        bot.ref = OrbitGraph::Ref{QStringLiteral("agent"), QStringLiteral("ada")};
        OrbitGraph::Node byId = node("bot:ada", QStringLiteral("bot"));
        OrbitGraph::Node loaded = node("loaded");
        loaded.loadedBy = QList<OrbitGraph::Load>{{std::nullopt, 3, std::nullopt}, {QStringLiteral("ada"), 1, std::nullopt}};
        OrbitGraph::Node used = node("used");
        used.usedBy = QStringList{QStringLiteral("zed"), QStringLiteral("ada")};
        OrbitGraph::Node other = node("other");
        other.usedBy = QStringList{QStringLiteral("zed")};
        const auto graph = graphOf({bot, byId, loaded, used, other});
        QCOMPARE(OrbitScene::botID(bot), QStringLiteral("ada"));
        QCOMPARE(OrbitScene::botID(byId), QStringLiteral("ada"));
        QCOMPARE(OrbitScene::whoseNodes(std::nullopt, graph.get()), std::nullopt);
        QCOMPARE(OrbitScene::whoseNodes(QStringLiteral("ada"), graph.get()), std::optional<QSet<int>>(QSet<int>({0, 1, 2, 3})));
        QCOMPARE(OrbitScene::whoseNodes(QStringLiteral("nobody"), graph.get()), std::optional<QSet<int>>(QSet<int>{}));
    }

    // Only new request values are carried out, and none that was there when the scene first showed.
    void requests() {
        OrbitSceneInputs inputs = interactiveInputs(OrbitDemo::graph(20));
        inputs.request = OrbitRequest::zoomBy(1.6, 3);
        SceneRig rig(inputs);
        rig.camera.fitted = true;
        rig.camera.userMoved = true;
        QVERIFY(rig.show());
        QVERIFY(!rig.camera.target);

        const auto ask = [&rig, &inputs](OrbitRequest request) {
            rig.camera.target.reset();
            inputs.request = request;
            rig.scene->setInputs(inputs);
            return rig.camera.target;
        };
        const double zoom = rig.camera.zoom;
        const auto first = ask(OrbitRequest::zoomBy(1.6, 4));
        QVERIFY(first && std::fabs(first->zoom - zoom * 1.6) < 1e-9);
        QVERIFY(ask(OrbitRequest::zoomBy(1.6, 5)));
        QVERIFY(!ask(OrbitRequest::zoomBy(1.6, 5)));
        const auto out = ask(OrbitRequest::zoomBy(0.625, 6));
        QVERIFY(out && std::fabs(out->zoom - zoom * 0.625) < 1e-9);
        QVERIFY(ask(OrbitRequest::fitAll(7)));
        const auto fly = ask(OrbitRequest::flyTo(3, 8));
        QVERIFY(fly && fly->zoom >= 3);
        QVERIFY(!ask(OrbitRequest::flyTo(999, 9)));
    }

    // A fitted framing follows the window; one the user zoomed stays; the same size does nothing.
    void resizing() {
        SceneRig rig(interactiveInputs(OrbitDemo::graph(20)));
        QVERIFY(rig.show());
        QVERIFY(rig.camera.fitted);
        rig.camera.span = 1;
        rig.scene->resize(500, 300);
        QVERIFY(rig.camera.span > 1);
        rig.camera.span = 1;
        rig.scene->resize(500, 300);
        QCOMPARE(rig.camera.span, 1.0);
        rig.camera.zoom = 2;
        rig.scene->resize(300, 300);
        QCOMPARE(rig.camera.span, 1.0);
    }

    // Runs only on screen and active; a graph that changes keeps the hidden set and the bot filter.
    void runningAndChanges() {
        OrbitSceneInputs inputs = interactiveInputs(OrbitDemo::graph(20));
        inputs.hidden = {1};
        inputs.whose = QStringLiteral("b0");
        inputs.pulses = {{QStringLiteral("n3"), 5.0}, {QStringLiteral("gone"), 6.0}};
        SceneRig rig(inputs);
        QVERIFY(!rig.engine().graph());  // nothing happens before the scene shows
        QVERIFY(rig.show());
        QVERIFY(rig.scene->running() && rig.engine().visible());
        QCOMPARE(rig.engine().hidden(), QSet<int>{1});
        QCOMPARE(rig.engine().whose(), std::optional<QSet<int>>(QSet<int>{0}));
        QCOMPARE(rig.engine().pulses(), (QHash<int, double>{{3, 5.0}}));
        QCOMPARE(rig.scene->accessibleName(), QStringLiteral("Orbit. 18 notes around 2 bots."));

        inputs.active = false;
        rig.scene->setInputs(inputs);
        QVERIFY(!rig.engine().visible());
        QCOMPARE(rig.scene->canvas()->fps(), 0);
        inputs.active = true;
        rig.scene->setInputs(inputs);
        QVERIFY(rig.engine().visible());

        inputs.graph = OrbitDemo::graph(40);
        rig.scene->setInputs(inputs);
        QCOMPARE(rig.engine().count(), 40);
        QCOMPARE(rig.engine().hidden(), QSet<int>{1});
        QCOMPARE(rig.engine().whose(), std::optional<QSet<int>>(QSet<int>{0}));
        inputs.whose.reset();
        rig.scene->setInputs(inputs);
        QCOMPARE(rig.engine().whose(), std::nullopt);

        rig.scene->hide();
        QVERIFY(!rig.engine().visible());
        rig.scene->show();
        QCOMPARE(rig.engine().count(), 40);  // shown again: the same graph, kept
        QVERIFY(rig.engine().visible());
    }

    // A click selects and tells the host; a press that moves 3 points or less is still a click; a
    // double click opens; a display-only scene lets clicks through.
    void clicking() {
        SceneRig rig(interactiveInputs(graphOf({node("a"), node("b")})));
        QVERIFY(rig.show());
        rig.place({{-100, 0}, {100, 0}});
        QSignalSpy selected(rig.scene.get(), &OrbitScene::selectedChanged);
        QSignalSpy opened(rig.scene.get(), &OrbitScene::openNode);
        QWidget* canvas = rig.scene->canvas();

        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mouseMove(canvas, QPoint(302, 202));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(302, 202));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().value<std::optional<int>>(), std::optional<int>(1));
        QCOMPARE(rig.scene->inputs().selected, std::optional<int>(1));

        QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(100, 200));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toInt(), 0);

        OrbitSceneInputs still = rig.scene->inputs();
        still.interactive = false;
        rig.scene->setInputs(still);
        selected.clear();
        QTest::mouseClick(rig.scene.get(), Qt::LeftButton, {}, QPoint(300, 200));
        QVERIFY(selected.isEmpty());
        QVERIFY(canvas->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // A drag pans and throws at its speed, unless it rested more than 0.08 s before the release.
    void throwing() {
        SceneRig rig(interactiveInputs(graphOf({node("a")})));
        QVERIFY(rig.show());
        rig.place({{-150, -150}});
        QWidget* canvas = rig.scene->canvas();
        const auto drag = [&](double rest) {
            rig.camera.vx = rig.camera.vy = 0;
            QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(200, 200));
            rig.hand.media += 0.02;
            QTest::mouseMove(canvas, QPoint(220, 200));
            rig.hand.media += rest;
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(220, 200));
            return rig.camera.vx;
        };
        const double cx = rig.camera.cx;
        QVERIFY(drag(0.01) < 0);
        QCOMPARE(rig.camera.cx, cx - 20);
        QCOMPARE(drag(0.1), 0.0);
    }

    // A wheel notch zooms by e^0.08 about the pointer; Ctrl with a precise scroll by e^(0.01 dy);
    // Ctrl-0 flies to the fitted framing.
    void wheelAndKeys() {
        SceneRig rig(interactiveInputs(graphOf({node("a"), node("b")})));
        QVERIFY(rig.show());
        rig.place({{-50, 0}, {50, 0}});
        QWidget* canvas = rig.scene->canvas();
        const auto wheel = [canvas](QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers) {
            QWheelEvent event(QPointF(200, 200), canvas->mapToGlobal(QPointF(200, 200)), pixels, angle, Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(canvas, &event);
        };
        wheel({}, {0, 120}, Qt::NoModifier);
        QVERIFY(std::fabs(rig.camera.zoom - std::exp(0.08)) < 1e-9);
        rig.camera.zoom = 1;
        wheel({0, 10}, {0, 10}, Qt::ControlModifier);
        QVERIFY(std::fabs(rig.camera.zoom - std::exp(0.1)) < 1e-9);

        rig.camera.target.reset();
        rig.engine().reduceMotion = false;
        QTest::keyClick(canvas, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(rig.camera.target);
        QCOMPARE(rig.camera.target->zoom, 1.0);
        QVERIFY(!rig.camera.userMoved);
    }

    // A two-finger double tap zooms in by 2 up to zoom 1.5 and out by half above it, about the pointer.
    void smartZoom_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("target");
        QTest::newRow("at 1.5 in") << 1.5 << 3.0;
        QTest::newRow("at 1.6 out") << 1.6 << 0.8;
    }
    void smartZoom() {
        QFETCH(double, zoom);
        QFETCH(double, target);
        SceneRig rig(interactiveInputs(graphOf({node("a"), node("b")})));
        QVERIFY(rig.show());
        rig.place({{-50, 0}, {50, 0}});
        QWidget* canvas = rig.scene->canvas();
        rig.engine().reduceMotion = false;
        rig.camera.target.reset();
        rig.camera.zoom = zoom;
        QNativeGestureEvent event(Qt::SmartZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(200, 200),
                                  QPointF(200, 200), canvas->mapToGlobal(QPointF(200, 200)), 0, QPointF());
        QApplication::sendEvent(canvas, &event);
        QVERIFY(rig.camera.target);
        QVERIFY(std::fabs(rig.camera.target->zoom - target) < 1e-9);
        QVERIFY(rig.camera.userMoved);
    }

    // Frames: none while parked, 20 for the idle drift, the display's rate while anything moves (30
    // for a display-only scene).
    void pacing() {
        SceneRig rig(interactiveInputs(graphOf({node("a"), node("b")})));
        QVERIFY(rig.show());
        rig.place({{-50, 0}, {50, 0}});
        rig.engine().reduceMotion = false;
        OrbitCanvasView* canvas = rig.scene->canvas();
        // Set on the engine directly, the change is not announced: the pacing is asked again, as the
        // scene does when the desktop's setting changes (the placing's own frames may all be drawn).
        canvas->updatePacing();
        QTRY_COMPARE(canvas->fps(), 20);
        rig.engine().touched();
        QCOMPARE(canvas->fps(), int(std::lround(rig.engine().hz)));
        OrbitSceneInputs still = rig.scene->inputs();
        still.interactive = false;
        rig.scene->setInputs(still);
        QCOMPARE(canvas->fps(), 30);
        rig.hand.media += 5;
        QTRY_COMPARE(canvas->fps(), 20);
        rig.engine().reduceMotion = true;
        canvas->updatePacing();
        QCOMPARE(canvas->fps(), 0);
        rig.scene->hide();
        QCOMPARE(canvas->fps(), 0);
    }

    // Bots large enough on screen wear their faces, centred on the node.
    void faces() {
        QList<OrbitGraph::Node> nodes;
        for (int i = 0; i < 3; ++i) nodes.append(node(QStringLiteral("bot:%1").arg(i), QStringLiteral("bot"), 400));
        nodes.append(node(QStringLiteral("n")));
        SceneRig rig(interactiveInputs(graphOf(nodes)));
        QVERIFY(rig.show());
        rig.place({{-120, 0}, {0, 0}, {120, 0}, {0, 120}});
        QTRY_COMPARE(rig.scene->faceViews().size(), 3);
        rig.scene->canvas()->grab();
        const BotView* middle = rig.scene->faceViews().at(1);
        QCOMPARE(QRectF(middle->geometry()).center(), QPointF(200, 200));
        QCOMPARE(middle->width(), 64);  // 29 units across at one point each, x 2.2, capped at 96
        QCOMPARE(middle->input().motionSeed, std::optional<QString>(QStringLiteral("orbit.1")));
        // To assistive technology the scene is one element read by its summary: faces and drawing are
        // not elements of their own.
        QAccessibleInterface* scene = QAccessible::queryAccessibleInterface(rig.scene.get());
        QVERIFY(scene);
        QCOMPARE(scene->childCount(), 0);
        QCOMPARE(scene->text(QAccessible::Name), QStringLiteral("Orbit. 1 notes around 3 bots."));
    }

    // The painter's picture: a hidden node leaves nothing, the selected node gets its outer ring, and an
    // empty lit set dims every node.
    void painterPicture() {
        SceneRig rig(interactiveInputs(graphOf({node("a"), node("b"), node("c")}, {{"a", "b", std::nullopt}})));
        rig.world.kit().desktop().setDarkOverride(false);
        QVERIFY(rig.show());
        QVERIFY(rig.scene->canvas()->drawsWithPainter());
        rig.camera.span = 100;  // four points a unit: discs 12 points across
        rig.hold({{-30, 0}, {30, 0}, {0, 30}});
        rig.camera.span = 100;
        OrbitSceneInputs inputs = rig.scene->inputs();
        inputs.hidden = {2};
        inputs.selected = 0;
        rig.scene->setInputs(inputs);
        const QImage shot = rig.scene->canvas()->grab().toImage();
        QVERIFY(ink(shot, {80, 200}) > 150);     // node a: dark grey
        QVERIFY(ink(shot, {80, 182}) > 60);  // its outer ring, 3 points beyond its edge
        QCOMPARE(ink(shot, {200, 320}), 0);    // hidden c: nothing
        QVERIFY(ink(shot, {200, 200}) > 0);    // the lit link between a and b
        if (const QByteArray dir = qgetenv("QL_SHOT_DIR"); !dir.isEmpty()) shot.save(QString::fromLocal8Bit(dir) + "/orbit-painter-small.png");

        inputs.selected.reset();
        inputs.whose = QStringLiteral("nobody");
        rig.scene->setInputs(inputs);
        const QImage dim = rig.scene->canvas()->grab().toImage();
        // Grey 0.3 at alpha 0.18 over white.
        QVERIFY2(std::abs(qGray(dim.pixel(80, 200)) - int(255 * (1 - 0.18 * 0.7))) <= 3, qPrintable(QString::number(qGray(dim.pixel(80, 200)))));
    }

    // A 200-node graph as the painter draws it (saved for a look when QL_SHOT_DIR is set).
    void painterDemo() {
        SceneRig rig(interactiveInputs(OrbitDemo::graph(200)));
        rig.scene->resize(700, 500);
        QVERIFY(rig.show());
        rig.engine().reduceMotion = true;
        // The load's own warm-up ends first: while it runs no frame is drawn at all.
        QVERIFY(OrbitDemo::warmed(rig.engine()));
        rig.engine().sim().warm(300, 2);
        rig.engine().sim().setAlpha(0);
        rig.engine().fit(false);
        rig.camera.zoom = 1;
        const QImage shot = rig.scene->grab().toImage();
        if (const QByteArray dir = qgetenv("QL_SHOT_DIR"); !dir.isEmpty()) shot.save(QString::fromLocal8Bit(dir) + "/orbit-painter.png");
        int inked = 0;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4) inked += ink(shot, {double(x), double(y)}) > 40;
        QVERIFY(inked > 200);
    }

    // A layout never seen warms on the simulation's thread: the load is back at once, the view keeps its
    // last picture meanwhile, and the first frame after it shows the warmed layout, framed.
    void warmUpLeavesTheWindowFree() {
        SceneRig rig(interactiveInputs(graphOf({node("a"), node("b")})));
        QVERIFY(rig.show());
        QVERIFY(OrbitDemo::warmed(rig.engine()));
        const QImage before = rig.scene->canvas()->grab().toImage();
        OrbitSceneInputs inputs = rig.scene->inputs();
        inputs.graph = OrbitDemo::graph(3000);
        rig.scene->setInputs(inputs);
        QVERIFY(rig.engine().warming());
        QCOMPARE(rig.scene->canvas()->grab().toImage(), before);
        QVERIFY(OrbitDemo::warmed(rig.engine()));
        QVERIFY(rig.engine().sim().alpha() < 1.0f);
        QVERIFY(rig.scene->canvas()->grab().toImage() != before);
        QVERIFY(rig.camera.fitted);
    }

    // The OpenGL picture (needs a display with OpenGL 3.3; the MindOpenGL entry runs it under Xvfb):
    // drawn on the render thread into an image and painted as one, so no OpenGL widget joins the
    // window, which stays on the raster path. Mesa's software rasteriser draws there, asked for anyway.
    void openGLPicture() {
        SceneRig rig(interactiveInputs(graphOf({node("a"), node("b"), node("c")}, {{"a", "b", std::nullopt}})), OrbitDrawing::openGL);
        rig.world.kit().desktop().setDarkOverride(false);
        QVERIFY(rig.show());
        OrbitRenderHost* gl = rig.renderHost();
        QVERIFY(gl);
        if (gl->support() != OrbitRenderHost::Support::available) {
            QVERIFY2(qEnvironmentVariableIsEmpty("QL_REQUIRE_OPENGL"), "no OpenGL 3.3 core context under the display");
            QSKIP("no OpenGL 3.3 core context here; the MindOpenGL entry runs this under Xvfb");
        }
        QVERIFY(!rig.scene->canvas()->drawsWithPainter());
        for (const QWidget* widget : rig.host.findChildren<QWidget*>()) {
            QVERIFY2(!widget->inherits("QOpenGLWidget"), qPrintable(widget->objectName()));
            QVERIFY2(!widget->testAttribute(Qt::WA_NativeWindow), qPrintable(widget->objectName()));
        }
        rig.camera.span = 100;
        rig.hold({{-30, 0}, {30, 0}, {0, 30}});
        rig.camera.span = 100;
        OrbitSceneInputs inputs = rig.scene->inputs();
        inputs.hidden = {2};
        inputs.selected = 0;
        rig.scene->setInputs(inputs);
        rig.frame();
        const QImage shot = rig.scene->canvas()->grab().toImage();
        if (const QByteArray dir = qgetenv("QL_SHOT_DIR"); !dir.isEmpty()) shot.save(QString::fromLocal8Bit(dir) + "/orbit-gl-small.png");
        const double scale = shot.width() / 400.0;
        const auto at = [scale](double x, double y) { return QPointF(x * scale, y * scale); };
        QVERIFY(ink(shot, at(80, 200)) > 150);
        QVERIFY(ink(shot, at(80, 182)) > 60);
        QCOMPARE(ink(shot, at(200, 320)), 0);
        QVERIFY(ink(shot, at(200, 200)) > 0);
        QCOMPARE(pixel(shot, at(5, 5)), QColor(Qt::white));

        // A larger graph, growing and shrinking: its buffers follow and it still draws.
        for (const int n : {200, 300, 200}) {
            inputs.graph = OrbitDemo::graph(n);
            inputs.hidden.clear();
            inputs.selected.reset();
            rig.scene->setInputs(inputs);
            QVERIFY(OrbitDemo::warmed(rig.engine()));
            rig.frame();
        }
        rig.scene->resize(700, 500);
        rig.engine().sim().warm(300, 2);
        rig.engine().fit(false);
        rig.camera.target.reset();
        rig.hand.media += 1;  // the names are chosen afresh
        rig.frame();
        const QImage demo = rig.scene->grab().toImage();
        if (const QByteArray dir = qgetenv("QL_SHOT_DIR"); !dir.isEmpty()) demo.save(QString::fromLocal8Bit(dir) + "/orbit-gl.png");
        int inked = 0;
        for (int y = 0; y < demo.height(); y += 4)
            for (int x = 0; x < demo.width(); x += 4) inked += ink(demo, {double(x), double(y)}) > 40;
        QVERIFY(inked > 200);
    }

    // The one context: made for the first show, kept while the graph is off screen for less than 30 s
    // of the account's clock, let go at 30 s, made again by the next show; a show meanwhile keeps it.
    void openGLContextComesAndGoes() {
        SceneRig rig(interactiveInputs(graphOf({node("a"), node("b")}, {{"a", "b", std::nullopt}})), OrbitDrawing::openGL);
        QVERIFY(rig.show());
        OrbitRenderHost* gl = rig.renderHost();
        QVERIFY(gl);
        if (gl->support() != OrbitRenderHost::Support::available) {
            QVERIFY2(qEnvironmentVariableIsEmpty("QL_REQUIRE_OPENGL"), "no OpenGL 3.3 core context under the display");
            QSKIP("no OpenGL 3.3 core context here; the MindOpenGL entry runs this under Xvfb");
        }
        QVERIFY(OrbitDemo::warmed(rig.engine()));
        rig.frame();
        QVERIFY(gl->hasContext());
        QCOMPARE(gl->contextsMade(), 1);

        rig.scene->hide();
        QVERIFY(rig.scene->canvas()->lastFrame().isNull());
        QCOMPARE(rig.accountClock.advance(OrbitRenderHost::idleMs - 1000), 0);
        QVERIFY(gl->hasContext());
        QCOMPARE(rig.accountClock.advance(1000), 1);
        QTRY_VERIFY(!gl->hasContext());

        rig.scene->show();
        rig.frame();
        QVERIFY(gl->hasContext());
        QCOMPARE(gl->contextsMade(), 2);
        QVERIFY(!rig.scene->canvas()->lastFrame().isNull());

        // Shown again before its time: the wait begun by the hide lets nothing go.
        rig.scene->hide();
        rig.accountClock.advance(10000);
        rig.scene->show();
        rig.accountClock.advance(OrbitRenderHost::idleMs);
        rig.frame();
        QVERIFY(gl->hasContext());
        QCOMPARE(gl->contextsMade(), 2);
    }
};

QL_TEST(OrbitSceneTest)
#include "tst_OrbitScene.moc"
