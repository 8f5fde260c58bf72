#pragma once

#include "Quorlith/ChatScreen/ChatMediaPlayer.h"
#include "Quorlith/Wire/ChatRecords.h"

#include <QPointer>
#include <QWidget>

class LowPower;
class MediaSaver;
class QImage;
class QLabel;
class QNetworkAccessManager;
class QStackedLayout;

// A reply's picture, decoded off the GUI thread. Its bytes come from a bot or a page: a picture that
// claims a canvas past the allocation limit is refused before its pixels are allocated. 64 MB holds a
// 4096 x 4096 picture at four bytes a pixel, far past the 820 points a reply shows.
namespace ChatImages {
inline constexpr int allocationLimitMB = 64;
// The picture, or a null image when the bytes are none or past the limit (the item then shows
// "The image could not load.").
[[nodiscard]] QImage decode(const QByteArray& bytes);
}

// One image or video of a reply, at most 820 wide with rounded corners, and its menu: "Save to
// Downloads" and "Share" (which copies the address). Media load only from https or the service's origin.
class ChatMediaItem final : public QWidget {
    Q_OBJECT
public:
    ChatMediaItem(ChatMedia media, QNetworkAccessManager& network, QUrl serviceBase, MediaSaver& saver,
                  ChatMediaPlayerMaker makePlayer, QWidget* parent = nullptr);

    enum class ImageState { loading, shown, failed };
    [[nodiscard]] ImageState imageState() const { return imageState_; }
    [[nodiscard]] bool isVideo() const { return video_; }
    [[nodiscard]] const QString& saved() const { return saved_; }
    [[nodiscard]] QStringList menuTitles() const;
    void runMenu(const QString& title);
    [[nodiscard]] ChatMediaPlayer* player() const { return player_; }
    // Stills the saved line's motion while the computer saves power.
    void setLowPower(const LowPower* power) { power_ = power; }

    static inline const QString loadFailedText = QStringLiteral("The image could not load.");

Q_SIGNALS:
    void savedChanged();
    void imageStateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadImage();
    void setImageState(ImageState state);
    void startSave();
    void placePixmap();
    void fitVideo();

    ChatMedia media_;
    QNetworkAccessManager& network_;
    QUrl base_;
    MediaSaver& saver_;
    ChatMediaPlayerMaker makePlayer_;
    bool video_ = false;
    ImageState imageState_ = ImageState::loading;
    QString saved_;
    QPixmap pixmap_;
    QWidget* frame_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* failed_ = nullptr;
    QLabel* savedLine_ = nullptr;
    ChatMediaPlayer* player_ = nullptr;
    bool started_ = false;
    const LowPower* power_ = nullptr;
};
