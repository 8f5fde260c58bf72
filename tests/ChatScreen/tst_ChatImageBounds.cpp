#include "Quorlith/ChatScreen/ChatMediaItem.h"
#include "Quorlith/Stores/Chat/MediaSaver.h"
#include "tests/ChatScreen/LeavesFixture.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

quint32 crc32(const char* data, qsizetype size) {
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= uchar(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims a canvas of width x height (its checksum made right): a few hundred
// bytes that would ask for gigabytes of pixels.
QByteArray claimingPng(quint32 width, quint32 height) {
    QByteArray bytes = pngOf(1, 1);
    // Signature (8), then the IHDR chunk: length (4), "IHDR" (4), width (4), height (4), 5 more, CRC (4).
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    qToBigEndian(crc32(bytes.constData() + 12, 17), bytes.data() + 29);
    return bytes;
}

}

class TestChatImageBounds : public QObject {
    Q_OBJECT
    std::unique_ptr<LeavesWorld> world;

private Q_SLOTS:
    void init() { world = std::make_unique<LeavesWorld>(); }
    void cleanup() { world.reset(); }

    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a picture") << pngOf(40, 30) << true;
        QTest::newRow("a canvas claimed past the limit") << claimingPng(40000, 40000) << false;
        // 4,200 x 4,200 at four bytes a pixel is past 64 MB, and within Qt's own default limit.
        QTest::newRow("a real picture past the limit") << pngOf(4200, 4200) << false;
        QTest::newRow("a real picture within it") << pngOf(4000, 4000) << true;
        QTest::newRow("no picture") << QByteArray("not an image") << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        QCOMPARE(!ChatImages::decode(bytes).isNull(), shown);

        // In a reply: decoded off the GUI thread, shown, or "The image could not load."
        world->service->on("GET", "/m/pic", FakeService::Response{200, bytes, "image/png"});
        QTemporaryDir downloads;
        MediaSaver saver(world->network, world->service->base(), downloads.path(), [](const QString&) {});
        ChatMedia media{QStringLiteral("image"), world->service->base().toString() + QStringLiteral("/m/pic"),
                        QStringLiteral("image/png"), QStringLiteral("Chart")};
        ChatMediaItem item(media, world->network, world->service->base(), saver, {});
        item.show();
        QTRY_VERIFY(item.imageState() != ChatMediaItem::ImageState::loading);
        QCOMPARE(item.imageState() == ChatMediaItem::ImageState::shown, shown);
        auto* failed = item.findChild<QLabel*>(QStringLiteral("chat.media.failed"));
        QCOMPARE(failed->isVisibleTo(&item), !shown);
        QCOMPARE(failed->text(), QStringLiteral("The image could not load."));
    }
};

QL_TEST(TestChatImageBounds)
#include "tst_ChatImageBounds.moc"
