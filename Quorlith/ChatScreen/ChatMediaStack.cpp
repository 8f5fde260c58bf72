#include "Quorlith/ChatScreen/ChatMediaStack.h"

#include "Quorlith/ChatScreen/ChatMediaItem.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ContinuousTimer.h"
#include "Quorlith/Stores/Chat/ChatMediaRules.h"
#include "Quorlith/Wire/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The job's answer: every key optional; media entries that do not decode are dropped.
struct MediaAnswer {
    std::optional<QString> status;
    std::optional<QString> say;
    QList<ChatMedia> media;

    static MediaAnswer fromJson(const QJsonValue& json) {
        const QJsonObject o = Json::toObject(json);
        MediaAnswer a;
        if (const QJsonValue v = o.value(QStringLiteral("status")); !v.isUndefined() && !v.isNull()) a.status = Json::toString(v);
        if (const QJsonValue v = o.value(QStringLiteral("say")); !v.isUndefined() && !v.isNull()) a.say = Json::toString(v);
        if (const QJsonValue v = o.value(QStringLiteral("media")); v.isArray()) a.media = Json::decodeElements<ChatMedia>(v.toArray());
        return a;
    }
};

}

ChatMediaStack::ChatMediaStack(API api, MediaSaver& saver, ChatMediaPlayerMaker makePlayer, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), saver_(saver), makePlayer_(std::move(makePlayer)), timer_(new ContinuousTimer(this)) {
    setObjectName(QStringLiteral("chat.media"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
    mediaRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 10, -1}, this);
    mediaRows_->hide();
    column_->addWidget(mediaRows_);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("chat.media.making"));
    line_->setFont(QLFont::footnote());
    line_->setForegroundRole(QPalette::PlaceholderText);
    line_->setWordWrap(true);
    line_->hide();
    column_->addWidget(line_);
    connect(timer_, &ContinuousTimer::timeout, this, &ChatMediaStack::ask);
}

void ChatMediaStack::setMessage(const AskThreadMessage& message) {
    const bool jobChanged = message.mediaJob != message_.mediaJob || message.id != message_.id;
    message_ = message;
    if (jobChanged) {
        files_.clear();
        status_.reset();
        say_.reset();
        stopPolling();
        if (isVisible()) startPolling();
    }
    rebuild();
}

bool ChatMediaStack::isMaking() const { return ChatMediaRules::isMaking(message_, files_, status_); }

QString ChatMediaStack::lineText() const {
    if (isMaking()) return say_.value_or(makingText);
    if (shownMedia().isEmpty() && status_ == QStringLiteral("failed") && say_) return *say_;
    return {};
}

void ChatMediaStack::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startPolling();
}

void ChatMediaStack::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Its row built again moves it to a new parent, which hides and shows it in one pass: the job is
    // let go only when it stays hidden, so its asking keeps its pace.
    QMetaObject::invokeMethod(this, [self = QPointer<ChatMediaStack>(this)] {
        if (self && !self->isVisible()) self->stopPolling();
    }, Qt::QueuedConnection);
}

void ChatMediaStack::startPolling() {
    if (polling_ || !message_.mediaJob || !message_.media.isEmpty() || !files_.isEmpty()) return;
    polling_ = true;
    waitMs_ = ChatMediaRules::firstWaitMs;
    ask();
}

void ChatMediaStack::stopPolling() {
    polling_ = false;
    ++generation_;
    timer_->stop();
}

void ChatMediaStack::ask() {
    if (!polling_ || !message_.mediaJob) return;
    const QString path = QStringLiteral("/api/world/media/") + API::encodePathSegment(*message_.mediaJob);
    [](QPointer<ChatMediaStack> self, int generation, API api, QString path) -> QCoro::Task<> {
        std::optional<MediaAnswer> answer;
        try {
            answer = co_await api.get<MediaAnswer>(path, 20);
        } catch (...) {
            // A failed ask changes nothing; the next one comes after the wait.
        }
        if (!self || generation != self->generation_ || !self->polling_) co_return;
        if (answer) {
            self->status_ = answer->status;
            self->say_ = answer->say;
            if (!answer->media.isEmpty()) self->files_ = answer->media;
            const bool done = !answer->media.isEmpty() || ChatMediaRules::isSettled(answer->status.value_or(QString()));
            self->rebuild();
            Q_EMIT self->answered();
            if (!self) co_return;
            if (done) {
                self->stopPolling();
                co_return;
            }
        }
        self->timer_->start(self->waitMs_);
        self->waitMs_ = ChatMediaRules::nextWait(self->waitMs_);
    }(this, generation_, api_, path);
}

void ChatMediaStack::rebuild() {
    const QList<ChatMedia>& media = shownMedia();
    // One item per picture or video, kept while its address stays: a video playing or a saved mark
    // lives through a poll that adds another.
    mediaRows_->setItems(media, [](const ChatMedia& m) { return m.url; }, [this](const ChatMedia& m) {
        return new ChatMediaItem(m, *api_.network(), api_.base(), saver_, makePlayer_);
    });
    mediaRows_->setVisible(!media.isEmpty());
    const QString text = lineText();
    line_->setText(text);
    line_->setVisible(!text.isEmpty());
    setVisible(!media.isEmpty() || !text.isEmpty() || message_.mediaJob.has_value());
}

#include "moc_ChatMediaStack.cpp"
