// The application's chat video player: a host in the executable around the media module's view.

#include "Quorlith/ChatScreen/ChatMediaPlayer.h"
#include "tests/support/TestMain.h"

#include <QTest>

class TestChatMediaPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The system's media framework plays and decodes here.
    void initTestCase() { mediaFrameworkStarts(); }

    // The module's view fills the host, with Qt Multimedia's video widget inside it, and the host's
    // controls reach the module's player: the address loads without playing, and a pause keeps it
    // from playing.
    void hostsTheModulesVideoView() {
        QWidget window;
        ChatMediaPlayer* player = makeMultimediaPlayer(&window);
        QVERIFY(player);
        player->resize(320, 180);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* video = nullptr;
        for (QWidget* child : player->findChildren<QWidget*>())
            if (QLatin1String(child->metaObject()->className()) == QLatin1String("QVideoWidget")) video = child;
        QVERIFY2(video, "no video view from the media module");
        const QList<QWidget*> direct = player->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(direct.size(), 1);
        QCOMPARE(direct.first()->geometry(), player->rect());
        QObject* media = nullptr;
        for (QObject* child : player->findChildren<QObject*>())
            if (QLatin1String(child->metaObject()->className()) == QLatin1String("QMediaPlayer")) media = child;
        QVERIFY2(media, "no player from the media module");
        // Read through the player's properties: this test does not link Qt Multimedia.
        const QUrl address = QUrl::fromLocalFile(QStringLiteral("/nonexistent/clip.mp4"));
        player->setSource(address);
        QCOMPARE(media->property("source").toUrl(), address);
        const int playing = 1;  // QMediaPlayer::PlayingState
        QVERIFY(media->property("playbackState").toInt() != playing);
        player->pause();
        QVERIFY(media->property("playbackState").toInt() != playing);
        QCOMPARE(direct.first()->geometry(), player->rect());
    }
};

QL_TEST(TestChatMediaPlayer)
#include "tst_ChatMediaPlayer.moc"
