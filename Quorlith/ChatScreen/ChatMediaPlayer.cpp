#include "Quorlith/ChatScreen/ChatMediaPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

class MultimediaPlayer final : public ChatMediaPlayer {
public:
    explicit MultimediaPlayer(QWidget* parent) : ChatMediaPlayer(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        video_ = new QVideoWidget(this);
        video_->setAspectRatioMode(Qt::KeepAspectRatio);
        layout->addWidget(video_);
        player_ = new QMediaPlayer(this);
        audio_ = new QAudioOutput(this);
        player_->setAudioOutput(audio_);
        player_->setVideoOutput(video_);
    }
    void setSource(const QUrl& url) override { player_->setSource(url); }
    void pause() override { player_->pause(); }

protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        if (player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
        else player_->play();
    }

private:
    QVideoWidget* video_;
    QMediaPlayer* player_;
    QAudioOutput* audio_;
};

}

ChatMediaPlayer* makeMultimediaPlayer(QWidget* parent) { return new MultimediaPlayer(parent); }

#include "moc_ChatMediaPlayer.cpp"
