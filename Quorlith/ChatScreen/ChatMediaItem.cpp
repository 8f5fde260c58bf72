/*
 * Shows one picture or video of a chat message, with a menu to save it or copy its address.
 * Nothing is fetched until the item first shows: a video then gets its player, while a picture is
 * downloaded, decoded on a worker thread, scaled to the item and put on its page of a stack that
 * also holds the spinner and the failure text. Downloads and saves run as coroutines that may
 * outlast the item, so they hold it by QPointer and look again after each wait. Both the mouse and
 * the keyboard reach the menu through contextMenuEvent.
 */
#include "Quorlith/ChatScreen/ChatMediaItem.h"
#include "Quorlith/ChatScreen/ChatKeys.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Chat/ChatMediaRules.h"
#include "Quorlith/Stores/Chat/MediaSaver.h"
#include "Quorlith/Platform/ImageDecode.h"
#include "Quorlith/Platform/OnPool.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace {
constexpr int maxWidth = 820;
// 67,108,864 bytes as downloaded, before decoding; a picture of exactly this size still passes.
constexpr qint64 maxImageBytes = qint64(64) * 1024 * 1024;
const QString saveTitle = QStringLiteral("Save to Downloads");
const QString shareTitle = QStringLiteral("Share");

// The bytes move into the job, so the worker owns them whatever becomes of the item meanwhile.
QFuture<QImage> decodeOffThread(QByteArray bytes) {
    return onPool([bytes = std::move(bytes)] { return ChatImages::decode(bytes); });
}
}

// Runs on a pool thread when called through decodeOffThread, so it must not touch widgets or
// pixmaps.
QImage ChatImages::decode(const QByteArray& bytes) {
    return ImageDecode::fromBytes(bytes, allocationLimitMB, ImageDecode::Turn::asStored);
}

ChatMediaItem::ChatMediaItem(ChatMedia media, QNetworkAccessManager& network, QUrl serviceBase, MediaSaver& saver,
                             ChatMediaPlayerMaker makePlayer, QWidget* parent)
    : QWidget(parent), media_(std::move(media)), network_(network), base_(std::move(serviceBase)), saver_(saver),
      makePlayer_(std::move(makePlayer)), video_(ChatMediaRules::isVideo(media_)) {
    setObjectName(video_ ? QStringLiteral("chat.media.video") : QStringLiteral("chat.media.image"));
    setAccessibleName(video_ ? QStringLiteral("Video") : media_.name.value_or(QStringLiteral("Image")));
    // Its menu (save, share) is reached from the keyboard too.
    setFocusPolicy(Qt::TabFocus);
    setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    frame_ = new QWidget(this);
    stack_ = new QStackedLayout(frame_);
    column->addWidget(frame_);
    savedLine_ = new QLabel(this);
    savedLine_->setObjectName(QStringLiteral("chat.media.saved"));
    savedLine_->setFont(QLFont::footnote());
    savedLine_->setForegroundRole(QPalette::PlaceholderText);
    savedLine_->hide();
    column->addWidget(savedLine_);

    if (video_) {
        frame_->setFixedHeight(180);
        return;
    }
    auto* spinner = new QLSpinner(frame_);
    auto* spinnerBox = new QWidget(frame_);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    spinnerBox->setMinimumHeight(180);
    // The order in which pages are added matters: setImageState picks them by index, 0 for the
    // spinner, 1 for the picture and 2 for the failure text.
    stack_->addWidget(spinnerBox);
    image_ = new QLabel(frame_);
    image_->setObjectName(QStringLiteral("chat.media.picture"));
    image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack_->addWidget(image_);
    failed_ = new QLabel(loadFailedText, frame_);
    failed_->setObjectName(QStringLiteral("chat.media.failed"));
    failed_->setFont(QLFont::footnote());
    failed_->setForegroundRole(QPalette::PlaceholderText);
    failed_->setAlignment(Qt::AlignCenter);
    failed_->setMinimumHeight(80);
    stack_->addWidget(failed_);
}

void ChatMediaItem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (video_) {
        // The player is made the first time the item shows, and only for an address media may come from.
        const QUrl url(media_.url);
        if (!player_ && makePlayer_) {
            player_ = makePlayer_(frame_);
            player_->setObjectName(QStringLiteral("chat.media.player"));
            stack_->addWidget(player_);
            fitVideo();
            // The player takes its place in the stack even when the address is refused; it is then
            // given no source.
            if (ChatMediaRules::mayLoad(url, base_)) player_->setSource(url);
        }
        return;
    }
    // One load for the item's life: hiding and showing it again does not start another, not even
    // after a failure.
    if (!started_) {
        started_ = true;
        loadImage();
    }
}

void ChatMediaItem::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Scrolling away or leaving the screen stops playback here, and showEvent does not resume it.
    if (player_) player_->pause();
}

// For pictures only, since failed_ is made only for them.
void ChatMediaItem::setImageState(ImageState state) {
    imageState_ = state;
    // The stack is as tall as its tallest page: only the page that shows keeps its height.
    if (QWidget* loading = stack_->widget(0)) loading->setMinimumHeight(state == ImageState::loading ? 180 : 0);
    failed_->setMinimumHeight(state == ImageState::failed ? 80 : 0);
    stack_->setCurrentIndex(state == ImageState::loading ? 0 : state == ImageState::shown ? 1 : 2);
    Q_EMIT imageStateChanged();
}

void ChatMediaItem::loadImage() {
    const QUrl url(media_.url);
    if (!ChatMediaRules::mayLoad(url, base_)) return setImageState(ImageState::failed);
    // What the coroutine needs comes as parameters, which are copied into its frame. Captures
    // would live in the temporary lambda and be gone after the first wait.
    [](QPointer<ChatMediaItem> self, QNetworkAccessManager* network, QUrl url, QUrl base) -> QCoro::Task<> {
        QNetworkRequest request(url);
        // Redirects are followed, but not from https to http. Where they end is checked against
        // mayLoad once the reply is finished.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(30'000);
        QNetworkReply* reply = network->get(request);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            // An abort finishes the reply with an error, so the wait below ends, no bytes are read
            // and the item shows its failure text.
            if (received > maxImageBytes) reply->abort();
        });
        co_await reply;
        // Placed before the check of self so that the reply is freed even when the item is gone.
        // Deletion waits for the event loop, so the reply can still be read up to the next
        // co_await.
        reply->deleteLater();
        if (!self) co_return;
        QByteArray bytes;
        if (reply->error() == QNetworkReply::NoError && ChatMediaRules::mayLoad(reply->url(), base)) bytes = reply->readAll();
        QImage image;
        if (!bytes.isEmpty()) image = co_await decodeOffThread(std::move(bytes));
        // The item may have been deleted during decoding too, so the earlier check no longer
        // counts.
        if (!self) co_return;
        // A network error, a refused final address, an empty body and bytes that make no image all
        // arrive here as a null image.
        if (image.isNull()) co_return self->setImageState(ImageState::failed);
        // The worker hands back a QImage because a QPixmap belongs to the GUI thread. The picture
        // is placed before its page is shown, so the page already has its height.
        self->pixmap_ = QPixmap::fromImage(image);
        self->placePixmap();
        self->setImageState(ImageState::shown);
    }(this, &network_, url, base_);
}

void ChatMediaItem::placePixmap() {
    // Resizes call this before the picture has arrived, when there is nothing to place.
    if (pixmap_.isNull() || !image_) return;
    // The picture across the item (up to 820) at its own aspect, larger or smaller than it came.
    const int width = std::min(maxWidth, std::max(1, this->width()));
    // Scaled from the kept original each time, so repeated resizing does not blur it. In an item
    // 600 wide, a picture of 1200 x 800 becomes 600 x 400.
    const QPixmap scaled = pixmap_.scaledToWidth(width, Qt::SmoothTransformation);
    // Rounded corners of 16, continuous.
    QPixmap rounded(scaled.size());
    // A new pixmap holds undefined pixels, and those outside the clip are never drawn, so they
    // must be cleared first.
    rounded.fill(Qt::transparent);
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(continuousRoundedRect(QRectF(rounded.rect()), 16));
    p.drawPixmap(0, 0, scaled);
    p.end();
    image_->setPixmap(rounded);
    image_->setFixedHeight(rounded.height());
}

void ChatMediaItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (video_) fitVideo();
    else placePixmap();
}

void ChatMediaItem::fitVideo() {
    // The player at 16:9 across the item, the video fitted inside it, its corners rounded to 16 as a
    // picture's are.
    const int width = std::max(1, this->width());
    // Whole-number division: a width of 820 gives 7380 / 16 = 461.
    const int height = std::max(1, width * 9 / 16);
    // Setting a fixed height starts another layout pass, so it is skipped when nothing changes.
    // The maximum is tested too, because a height that happens to match may not be fixed yet.
    if (frame_->height() != height || frame_->maximumHeight() != height) frame_->setFixedHeight(height);
    // A mask clips the player inside the frame as well, which painting round corners on the frame
    // would not do.
    frame_->setMask(QRegion(continuousRoundedRect(QRectF(0, 0, width, height), 16).toFillPolygon().toPolygon()));
}

QStringList ChatMediaItem::menuTitles() const {
    QStringList titles{saveTitle};
    if (QUrl(media_.url).isValid() && !media_.url.isEmpty()) titles << shareTitle;
    return titles;
}

void ChatMediaItem::runMenu(const QString& title) {
    // Saving runs on by itself after this returns; "Share" puts the address on the clipboard.
    if (title == saveTitle) startSave();
    else if (title == shareTitle) QGuiApplication::clipboard()->setText(media_.url);
}

void ChatMediaItem::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& title : menuTitles()) {
        QAction* action = menu->addAction(title, this, [this, title] { runMenu(title); });
        const SymbolName symbol = title == saveTitle ? SymbolName("square.and.arrow.down") : SymbolName("square.and.arrow.up");
        action->setIcon(QIcon(Glyphs::pixmap(symbol, 14, Color::ink(), devicePixelRatioF())));
    }
    // popup() returns at once, so the menu outlives this call and deletes itself when closed.
    menu->popup(event->globalPos());
}

void ChatMediaItem::keyPressEvent(QKeyEvent* event) {
    if (ChatKeys::opensMenu(event)) {
        const QPoint centre = rect().center();
        // The event can live on the stack because contextMenuEvent reads its position before
        // returning.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, centre, mapToGlobal(centre), event->modifiers());
        contextMenuEvent(&menu);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatMediaItem::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    // The ring follows the frame, leaving the saved line below outside it.
    FocusRing::paint(painter, QRectF(frame_->geometry()).adjusted(-2, -2, 2, 2), 16, palette());
}

void ChatMediaItem::startSave() {
    // The save belongs to the saver; the item only shows the answer when it is still there.
    [](QPointer<ChatMediaItem> self, MediaSaver* saver, ChatMedia media) -> QCoro::Task<> {
        // The saver gets its own copy of the media, so the save needs nothing from the item while
        // it runs.
        const QString line = co_await saver->save(std::move(media));
        if (!self) co_return;
        self->saved_ = line;
        // The line fades in under the item; a later save's answer cross-fades over it (a spring of 0.2).
        QLabel* shown = self->savedLine_;
        const QLMotion::Animation curve = QLMotion::spring(0.2, 1.0);
        if (shown->isHidden()) {
            shown->setText(line);
            shown->show();
            QLTransition::arrive(shown, {}, curve, self->power_);
        } else if (shown->text() != line) {
            QLTransition::swap(shown, [shown, line] { shown->setText(line); }, curve, self->power_);
        }
        // Sent for every finished save, even when the line reads the same as before and nothing
        // moves.
        Q_EMIT self->savedChanged();
    }(this, &saver_, media_);
}

#include "moc_ChatMediaItem.cpp"
