// Figures of the settings page: the page built and painted once (no page of its rows made), and a
// 24-megapixel photo read, squared and compressed for upload, off the GUI thread. Build with
// -DQL_BUILD_BENCH=ON and run build/.../bench/bench_Settings.

#include "Quorlith/Settings/ProfilePhotoRow.h"
#include "Quorlith/Settings/SettingsView.h"
#include "Quorlith/Stores/AccountSession.h"
#include "tests/support/AppWorld.h"
#include "tests/support/RouteRecorder.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>

namespace {

struct Stats {
    double median = 0, p95 = 0, max = 0;
};
Stats stats(QList<double> values) {
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) return {};
    return {values.at(values.size() / 2), values.at(std::min<qsizetype>(values.size() - 1, qsizetype(double(values.size()) * 0.95))),
            values.last()};
}
void report(const char* what, const Stats& s, const char* goal) {
    std::printf("%-46s median %8.2f ms  p95 %8.2f ms  max %8.2f ms   (goal: %s)\n", what, s.median, s.p95, s.max, goal);
}

}  // namespace

class BenchSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageBuiltAndPainted() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        RouteRecorder navigator(world.context(), world.kit(), account);
        QList<double> times;
        for (int run = 0; run < 40; ++run) {
            QElapsedTimer timer;
            timer.start();
            auto* view = new SettingsView(navigator);
            view->resize(720, 900);
            QImage canvas(view->size(), QImage::Format_ARGB32_Premultiplied);
            view->render(&canvas);
            times.append(double(timer.nsecsElapsed()) / 1e6);
            delete view;
        }
        report("settings page built and painted", stats(times), "under 30 ms");
    }

    // A 6000 x 4000 photo with detail in it (noise compresses badly, as camera pictures do).
    void squareJPEGOfA24MegapixelPhoto() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage photo(6000, 4000, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) line[x] = qRgb((x / 7) % 256, (y / 5) % 256, int(random.bounded(256)));
        }
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QImageWriter writer(path, "jpg");
        writer.setQuality(92);
        QVERIFY(writer.write(photo));
        QList<double> times;
        for (int run = 0; run < 8; ++run) {
            QElapsedTimer timer;
            timer.start();
            // As the row does: off the GUI thread, the GUI waiting on nothing but the answer.
            std::optional<QByteArray> jpeg;
            QThreadPool pool;
            pool.start([&jpeg, path] { jpeg = ProfilePhotoRow::squareJPEG(path); });
            pool.waitForDone();
            times.append(double(timer.nsecsElapsed()) / 1e6);
            QVERIFY(jpeg.has_value());
            QVERIFY(jpeg->size() <= ProfilePhotoRow::maxBytes);
        }
        report("squareJPEG of a 24-megapixel photo", stats(times), "under 400 ms");
    }
};

QL_TEST(BenchSettings)
#include "bench_Settings.moc"
