/*
 * Shows a message's pictures and videos in a keyed column with one line of words beneath, and
 * polls the message's media job while there is nothing to show yet. Control runs in a loop:
 * startPolling sends the first ask, each answer updates files_, status_ and say_ and calls
 * rebuild, and the timer leads back to ask until the job is done. Being shown starts the loop;
 * staying hidden or a new job stops it. generation_ ties an answer in flight to the polling run
 * that asked for it, so a late one is dropped.
 */
#include "Quorlith/ChatScreen/ChatMediaStack.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/ChatMediaItem.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ContinuousTimer.h"
#include "Quorlith/Stores/Chat/ChatMediaRules.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Work/ThinkingOrbs.h"

#include <QJsonArray>
#include <QHBoxLayout>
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

    // A key that is absent and one that is null read alike, as no value. A "media" that is not an
    // array leaves the list empty, which the caller takes as nothing made yet.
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
    lineRow_ = new QWidget(this);
    auto* lineRow = new QHBoxLayout(lineRow_);
    lineRow->setContentsMargins(0, 0, 0, 0);
    lineRow->setSpacing(8);
    line_ = new QLabel(lineRow_);
    line_->setObjectName(QStringLiteral("chat.media.making"));
    line_->setFont(QLFont::footnote());
    line_->setForegroundRole(QPalette::PlaceholderText);
    line_->setWordWrap(true);
    lineRow->addWidget(line_, 1, Qt::AlignVCenter);
    lineRow_->hide();
    column_->addWidget(lineRow_);
    connect(timer_, &ContinuousTimer::timeout, this, &ChatMediaStack::ask);
}

void ChatMediaStack::setMessage(const AskThreadMessage& message) {
    const bool jobChanged = message.mediaJob != message_.mediaJob || message.id != message_.id;
    message_ = message;
    // The old job's files must go before startPolling, which refuses to run while files_ holds
    // any, and message_ must be the new one already, since the path is built from it. A stack that
    // is not visible starts later, from showEvent.
    if (jobChanged) {
        files_.clear();
        status_.reset();
        say_.reset();
        stopPolling();
        if (isVisible()) startPolling();
    }
    rebuild();
}

void ChatMediaStack::setKit(UiKit* kit) {
    if (kit_ == kit) return;
    kit_ = kit;
    // The orbs are made once, with the first kit that is not null. Index 0 puts them before the
    // words.
    if (kit_ && !orbs_) {
        orbs_ = new ThinkingOrbs(*kit_, OrbState::solving, 14, lineRow_);
        orbs_->setObjectName(QStringLiteral("chat.media.orbs"));
        static_cast<QHBoxLayout*>(lineRow_->layout())->insertWidget(0, orbs_, 0, Qt::AlignVCenter);
        orbs_->setVisible(isMaking());
    }
}

const LowPower* ChatMediaStack::lowPower() const { return kit_ ? &kit_->lowPower() : nullptr; }

bool ChatMediaStack::isMaking() const { return ChatMediaRules::isMaking(message_, files_, status_); }

// The job's own words win over makingText while it runs. Once it has failed they show only if no
// media do: "failed" with a sentence and no files gives that sentence, "failed" without one gives
// an empty line.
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
    // This makes repeated calls harmless: a show event during a run neither resets the wait nor
    // sends a second ask.
    if (polling_ || !message_.mediaJob || !message_.media.isEmpty() || !files_.isEmpty()) return;
    polling_ = true;
    waitMs_ = ChatMediaRules::firstWaitMs;
    ask();
}

void ChatMediaStack::stopPolling() {
    polling_ = false;
    // Clearing polling_ alone would not do: a restart sets it again, and an older answer would
    // then pass for one of the new run.
    ++generation_;
    timer_->stop();
}

void ChatMediaStack::ask() {
    if (!polling_ || !message_.mediaJob) return;
    const QString path = QStringLiteral("/api/world/media/") + API::encodePathSegment(*message_.mediaJob);
    // The values come in as parameters, not captures: a coroutine copies its parameters into its
    // frame, while the captures would die with this temporary lambda at the first suspension.
    [](QPointer<ChatMediaStack> self, int generation, API api, QString path) -> QCoro::Task<> {
        std::optional<MediaAnswer> answer;
        try {
            answer = co_await api.get<MediaAnswer>(path, 20);
        } catch (...) {
            // A failed ask changes nothing; the next one comes after the wait.
        }
        // The stack may have been destroyed, hidden or given another job during the wait, so
        // nothing of it is touched before this check.
        if (!self || generation != self->generation_ || !self->polling_) co_return;
        if (answer) {
            self->status_ = answer->status;
            self->say_ = answer->say;
            // Status and sentence follow each answer, even back to none, but an empty media list
            // never wipes files already shown.
            if (!answer->media.isEmpty()) self->files_ = answer->media;
            const bool done = !answer->media.isEmpty() || ChatMediaRules::isSettled(answer->status.value_or(QString()));
            self->rebuild(!answer->media.isEmpty());
            Q_EMIT self->answered();
            // A slot of answered() may delete the stack, so the guard is read again before its
            // members are.
            if (!self) co_return;
            if (done) {
                self->stopPolling();
                co_return;
            }
        }
        // A failed ask gets here too and so is tried again. The timer takes the present wait
        // before it grows: 2 s, 3 s, 4.5 s and so on.
        self->timer_->start(self->waitMs_);
        self->waitMs_ = ChatMediaRules::nextWait(self->waitMs_);
    }(this, generation_, api_, path);
}

void ChatMediaStack::rebuild(bool arriving) {
    const QList<ChatMedia>& media = shownMedia();
    // Collected before setItems, after which the new addresses have rows as well and could not be
    // told from the old ones.
    QSet<QString> had;
    for (const ChatMedia& m : media)
        if (mediaRows_->row(m.url)) had.insert(m.url);
    // One item per picture or video, kept while its address stays: a video playing or a saved mark
    // lives through a poll that adds another.
    mediaRows_->setVisible(!media.isEmpty());
    mediaRows_->setItems(media, [](const ChatMedia& m) { return m.url; }, [this](const ChatMedia& m) {
        auto* item = new ChatMediaItem(m, *api_.network(), api_.base(), saver_, makePlayer_);
        item->setLowPower(lowPower());
        return item;
    });
    const QString text = lineText();
    // isHidden tells the row's own flag; isVisible would also be false when only a parent is
    // hidden.
    const bool lineWasShown = !lineRow_->isHidden();
    // A message with a job keeps the stack shown even with nothing in it, because hiding it would
    // end the polling.
    setVisible(!media.isEmpty() || !text.isEmpty() || message_.mediaJob.has_value());
    // The media the job made fade in as the making line fades out, on a spring of 0.3.
    const QLMotion::Animation curve = QLMotion::spring(0.3, 1.0);
    if (arriving)
        for (const ChatMedia& m : media)
            if (!had.contains(m.url))
                if (QWidget* row = mediaRows_->row(m.url)) QLTransition::arrive(row, {}, curve, lowPower());
    if (text.isEmpty() && lineWasShown && arriving) {
        QLTransition::leave(lineRow_, {}, curve, lowPower(), [self = QPointer<ChatMediaStack>(this)] {
            if (self && self->lineText().isEmpty()) self->lineRow_->hide();
        });
        // The label keeps its old words so that they can be seen fading. The callback looks at
        // lineText() again, as another job may have claimed the line meanwhile.
        return;
    }
    line_->setText(text);
    // The making line is known by its name; a failed job's sentence is not that line.
    line_->setObjectName(isMaking() ? QStringLiteral("chat.media.making") : QStringLiteral("chat.media.sentence"));
    if (orbs_) orbs_->setVisible(isMaking());
    // A line that comes back (another job's) stands as it is, not where its leave left it.
    if (!text.isEmpty() && lineRow_->isHidden()) QLTransition::arrive(lineRow_, {}, QLMotion::Animation{}, lowPower());
    lineRow_->setVisible(!text.isEmpty());
}

#include "moc_ChatMediaStack.cpp"
