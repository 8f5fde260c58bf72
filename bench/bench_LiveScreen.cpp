#include "Quorlith/Computers/LivePictureArea.h"
#include "Quorlith/Stores/Computers/FrameCache.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <qcoro/qcorofuture.h>

// Figures of the live screen: what a new 1920x1080 picture costs the GUI thread (the decode runs on
// the pool; the GUI thread only waits for it and paints), next to the decode itself for comparison.
class BenchLiveScreen : public QObject {
    Q_OBJECT

    QString frame;

private Q_SLOTS:
    void initTestCase() {
        QImage image(1920, 1080, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1920, 1080);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::darkYellow);
        painter.fillRect(image.rect(), gradient);
        for (int i = 0; i < 200; ++i) painter.fillRect((i * 97) % 1800, (i * 53) % 1000, 120, 40, QColor::fromHsv(i % 360, 120, 200));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 80);
        frame = QString::fromLatin1(bytes.toBase64());
    }

    // GUI-thread time per new picture: hand the text to the pool, take the image, paint it once.
    void guiThreadPerFrame() {
        LivePictureArea area;
        area.resize(800, 600);
        QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
        qint64 guiNs = 0;
        int frames = 0;
        QBENCHMARK {
            QFuture<std::optional<FrameCache::Decoded>> future = FrameCache::decodeFrame(frame);
            QElapsedTimer clock;
            clock.start();
            const qint64 handOff = clock.nsecsElapsed();
            future.waitForFinished();  // the pool's time, not the GUI thread's
            clock.restart();
            area.setImage(future.result()->image);
            area.render(&target);
            guiNs += handOff + clock.nsecsElapsed();
            ++frames;
        }
        qInfo("GUI-thread time per 1920x1080 picture: %.2f ms", double(guiNs) / frames / 1e6);
    }

    // The decode on the pool, for comparison.
    void decodeOnThePool() {
        QBENCHMARK {
            const auto decoded = FrameCache::decodeNow(frame);
            QVERIFY(decoded);
        }
    }
};

QL_TEST(BenchLiveScreen)
#include "bench_LiveScreen.moc"
