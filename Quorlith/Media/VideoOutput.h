#pragma once

#include "Quorlith/Platform/MediaKit.h"

#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;

// A chat video: Qt Multimedia's player with its video view, sound on the default output.
class VideoOutput final : public QWidget, public MediaKit::Video {
public:
    explicit VideoOutput(QWidget* parent);

    QWidget* widget() override { return this; }
    void setSource(const QUrl& url) override;
    void pause() override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVideoWidget* video_;
    QMediaPlayer* player_;
    QAudioOutput* audio_;
};
