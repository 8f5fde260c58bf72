#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

// A video of the chat: a view that plays one address. The application's hosts the media module's
// player; tests pass one that plays nothing.
class ChatMediaPlayer : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Loads the address without starting to play.
    virtual void setSource(const QUrl& url) = 0;
    virtual void pause() = 0;
};
using ChatMediaPlayerMaker = std::function<ChatMediaPlayer*(QWidget* parent)>;

// The Qt Multimedia player with its video view, from the media module (loaded here the first time);
// without the module, a view that shows nothing.
[[nodiscard]] ChatMediaPlayer* makeMultimediaPlayer(QWidget* parent);
