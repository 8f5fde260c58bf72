/*
 * Fills the widget with a video view and links one player to it and to an audio output. Setting a
 * source does not start playback; a click does.
 */
#include "Quorlith/Media/VideoOutput.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVBoxLayout>
#include <QVideoWidget>

VideoOutput::VideoOutput(QWidget* parent) : QWidget(parent) {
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

void VideoOutput::setSource(const QUrl& url) { player_->setSource(url); }

void VideoOutput::pause() { player_->pause(); }

// A paused or stopped player plays, so a click after the end starts the video again.
void VideoOutput::mouseReleaseEvent(QMouseEvent*) {
    if (player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
    else player_->play();
}
