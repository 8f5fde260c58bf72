// Which drawing a graph view gets from what is known of the OpenGL renderer: a software rasteriser
// (by its renderer string) leaves the drawing to the painter unless OpenGL was asked for whatever
// draws; nothing known yet, or no context, is the painter too. A display without direct rendering
// leaves it to the painter before any context is made, again unless OpenGL was asked for.

#include "Quorlith/Graph/OrbitRenderHost.h"
#include "tests/support/TestMain.h"

#include <QTest>

class TestOrbitRenderHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void painterOrOpenGL_data() {
        QTest::addColumn<OrbitDrawing>("drawing");
        QTest::addColumn<OrbitRenderHost::Support>("support");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("painter");
        using S = OrbitRenderHost::Support;
        const auto automatic = OrbitDrawing::automatic;
        QTest::newRow("llvmpipe") << automatic << S::available << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << true << true;
        QTest::newRow("softpipe") << automatic << S::available << QStringLiteral("softpipe") << true << true;
        QTest::newRow("SwiftShader under ANGLE")
            << automatic << S::available
            << QStringLiteral("ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)") << true << true;
        QTest::newRow("hardware naming LLVM")
            << automatic << S::available << QStringLiteral("AMD Radeon RX 6600 (radeonsi, navy_flounder, LLVM 15.0.6, DRM 3.49)") << true << false;
        QTest::newRow("hardware") << automatic << S::available << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << true << false;
        QTest::newRow("software, OpenGL asked for") << OrbitDrawing::openGL << S::available << QStringLiteral("llvmpipe") << true << false;
        QTest::newRow("painter asked for") << OrbitDrawing::painter << S::available << QStringLiteral("NVIDIA GeForce RTX 3060") << true << true;
        QTest::newRow("not known yet") << automatic << S::unknown << QString() << true << true;
        QTest::newRow("no context") << OrbitDrawing::openGL << S::none << QString() << true << true;
        // No DRI on the display: the painter, before any context is made to learn the renderer.
        QTest::newRow("no direct rendering") << automatic << S::available << QString() << false << true;
        QTest::newRow("no direct rendering, a hardware name") << automatic << S::available << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false << true;
        QTest::newRow("no direct rendering, OpenGL asked for") << OrbitDrawing::openGL << S::available << QStringLiteral("llvmpipe") << false << false;
    }
    void painterOrOpenGL() {
        QFETCH(OrbitDrawing, drawing);
        QFETCH(OrbitRenderHost::Support, support);
        QFETCH(QString, renderer);
        QFETCH(bool, direct);
        QFETCH(bool, painter);
        QCOMPARE(OrbitRenderHost::paintsWith(drawing, support, renderer, direct), painter);
    }
};

QL_TEST(TestOrbitRenderHost)
#include "tst_OrbitRenderHost.moc"
