#include "Quorlith/BotFace/BotLayerFace.h"
#include "Quorlith/BotFace/BotRig.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/UiKit.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <numeric>

#include <time.h>

namespace {

// CPU time of the calling thread: a shared, busy machine slows the wall clock, not this.
double threadMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// 60 faces as a screen shows them: rows of 40-point bots of every shape, some playful, some busy,
// a few with faces and wearables.
struct Wall {
    TestPreferences preferences;
    UiKit kit{preferences.app(), UiKit::Options{QStringList{QStringLiteral("Quorlith")}, {}, false}};
    QWidget window;
    std::vector<BotView*> faces;

    explicit Wall(int count = 60, double size = 40) {
        auto* grid = new QGridLayout(&window);
        grid->setSpacing(8);
        const QStringList codes = {QString(), QStringLiteral("f1.round.smile"), QStringLiteral("f1.pill.line.glasses"),
                                   QStringLiteral("f1.bead.o.antenna")};
        const auto& palette = BotLook::palette();
        for (int i = 0; i < count; ++i) {
            BotViewInput input;
            input.look.shape = allBotShapeKinds()[size_t(i % botShapeKindCount)];
            input.look.hex = palette[1 + i % 12].hex;
            input.look.face = BotFace::fromCode(codes[i % codes.size()]);
            input.key = QStringLiteral("bench-%1").arg(i);
            input.size = size;
            input.animated = true;
            input.tappable = true;
            input.playful = i % 2 == 0;
            input.busy = i % 5 == 0;
            auto* view = new BotView(kit, input);
            view->setOverflow(6);
            grid->addWidget(view, i / 10, i % 10);
            faces.push_back(view);
        }
    }

    [[nodiscard]] bool loopsInstalled() const {
        return std::all_of(faces.begin(), faces.end(), [](BotView* face) {
            return face->layerFace() && face->layerFace()->view()->loopBake();
        });
    }
};

}  // namespace

// Painting and stepping 60 moving faces: what one display frame costs on the GUI thread.
class BenchFaceFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixtyFacesPerFrame() {
        Wall wall;
        wall.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wall.window));
        QTRY_VERIFY_WITH_TIMEOUT(wall.loopsInstalled(), 60000);
        QImage target(wall.window.size() * wall.window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(wall.window.devicePixelRatio());
        QTRY_COMPARE(wall.kit.frames().subscriberCount(), 60);

        std::vector<double> millis;
        std::vector<double> cpu;
        QElapsedTimer clock;
        for (int frame = 0; frame < 600; ++frame) {
            clock.start();
            const double cpuStart = threadMillis();
            wall.kit.frames().tickNow();  // every subscribed face asks for its repaint
            target.fill(Qt::white);
            wall.window.render(&target);     // and paints: the rigs evaluate their animations
            cpu.push_back(threadMillis() - cpuStart);
            millis.push_back(double(clock.nsecsElapsed()) / 1e6);
            QTest::qWait(1);
        }
        for (auto* list : {&millis, &cpu}) {
            std::sort(list->begin(), list->end());
            const double mean = std::accumulate(list->begin(), list->end(), 0.0) / double(list->size());
            qInfo("60 faces, one frame (%s): mean %.3f ms, median %.3f ms, p95 %.3f ms, max %.3f ms",
                  list == &cpu ? "thread CPU" : "wall", mean, (*list)[list->size() / 2],
                  (*list)[list->size() * 95 / 100], list->back());
        }
        QBENCHMARK {
            wall.kit.frames().tickNow();
            wall.window.render(&target);
        }
    }

    // The chat header's face (75 points, playful, tappable) at rest for ten seconds of real time: how
    // often it is painted and what the GUI thread spends on it, the figure the idle share hangs on.
    void headerFaceAtRest() {
        TestPreferences preferences;
        UiKit kit{preferences.app(), UiKit::Options{QStringList{QStringLiteral("Quorlith")}, {}, false}};
        QWidget window;
        auto* grid = new QGridLayout(&window);
        BotViewInput input;
        input.look.shape = allBotShapeKinds()[0];
        input.look.hex = BotLook::palette()[3].hex;
        input.key = QStringLiteral("ops");
        input.size = 75;
        input.animated = true;
        input.tappable = true;
        input.playful = true;
        auto* face = new BotView(kit, input);
        grid->addWidget(face);
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(face->layerFace() && face->layerFace()->view()->loopBake(), 60000);
        QTest::qWait(1000);
        struct Counter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++paints;
                return false;
            }
        } counter;
        face->layerFace()->view()->installEventFilter(&counter);
        const double cpuStart = threadMillis();
        const quint64 framesStart = kit.frames().frameCount();
        {
            // An event loop that sleeps between events, as the application's does (qWait polls).
            QEventLoop loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double cpu = threadMillis() - cpuStart;
        qInfo("header face at rest, 10 s: %d paints, %llu display frames passed, GUI thread %.1f ms of CPU (%.2f %% of a core)",
              counter.paints, kit.frames().frameCount() - framesStart, cpu, cpu / 100);
        QVERIFY(counter.paints > 0);
        // One repaint of the face through the window's backing store, as a frame that changed costs.
        {
            QWidget* view = face->layerFace()->view();
            const double start = threadMillis();
            for (int i = 0; i < 500; ++i) view->repaint();
            qInfo("one repaint of the header face: %.3f ms of CPU", (threadMillis() - start) / 500);
        }
    }

    // With a screenshot path in QL_FACE_SCREENSHOT: shows the wall in a real window, grabs it twice
    // half a second apart from the screen, and checks that the faces moved in between.
    void realWindowAnimates() {
        const QString path = qEnvironmentVariable("QL_FACE_SCREENSHOT");
        if (path.isEmpty()) QSKIP("set QL_FACE_SCREENSHOT to a PNG path to grab a real window");
        Wall wall(20, 64);
        wall.window.setWindowTitle(QStringLiteral("Faces"));
        wall.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wall.window));
        QTRY_VERIFY_WITH_TIMEOUT(wall.loopsInstalled(), 60000);
        QTest::qWait(1500);
        QScreen* screen = wall.window.screen();
        const QImage first = screen->grabWindow(wall.window.winId()).toImage();
        QTest::qWait(500);
        const QImage second = screen->grabWindow(wall.window.winId()).toImage();
        QVERIFY(first.save(path));
        QString later = path;
        later.replace(QStringLiteral(".png"), QStringLiteral("-later.png"));
        QVERIFY(second.save(later));
        QCOMPARE(first.size(), second.size());
        int changed = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) changed += first.pixel(x, y) != second.pixel(x, y) ? 1 : 0;
        qInfo("pixels changed in 0.5 s: %d of %d", changed, int(first.width() * first.height()));
        QVERIFY(changed > 100);
    }
};

QL_TEST(BenchFaceFrames)
#include "bench_FaceFrames.moc"
