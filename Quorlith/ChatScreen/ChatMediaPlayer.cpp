#include "Quorlith/ChatScreen/ChatMediaPlayer.h"

#include "Quorlith/Platform/MediaKit.h"
#include "Quorlith/Platform/MediaKitLoader.h"

#include <QVBoxLayout>

namespace {

// Hosts the module's video view, which fills it and takes its clicks (play, pause) itself.
class MultimediaPlayer final : public ChatMediaPlayer {
public:
    explicit MultimediaPlayer(QWidget* parent) : ChatMediaPlayer(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (MediaKit* kit = MediaKitLoader::kit()) {
            video_ = kit->makeVideo(this);
            layout->addWidget(video_->widget());
        }
    }
    void setSource(const QUrl& url) override {
        if (video_) video_->setSource(url);
    }
    void pause() override {
        if (video_) video_->pause();
    }

private:
    MediaKit::Video* video_ = nullptr;  // a child widget: dies with this one
};

}

ChatMediaPlayer* makeMultimediaPlayer(QWidget* parent) { return new MultimediaPlayer(parent); }

#include "moc_ChatMediaPlayer.cpp"
