/*
 * Keeps the open chat's message list current from whole loads, catch-ups, feed messages, card
 * answers and stops. Every change made to the list here raises messagesVersion_, by which the id
 * index and the timeline tell that they are stale. Requests run as coroutines: each takes a Ticket
 * before it waits and compares it afterwards, so an answer meant for another chat or account does
 * not land in the open one. Chats that are not open rest in threadCache_, and switchChat swaps
 * them in and out. Turns, follow-ups, polling and answer streams are run by helper objects that
 * work on this store's state.
 */
#include "Quorlith/Stores/Chat/AskStore.h"

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Stores/Chat/AnswerStream.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/FollowUpQueue.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/Chat/ThreadFeed.h"
#include "Quorlith/Stores/Chat/ThreadMerge.h"
#include "Quorlith/Stores/Chat/ThreadPoller.h"
#include "Quorlith/Stores/Chat/TokenSignpost.h"
#include "Quorlith/Stores/Chat/TurnSender.h"

#include <QPromise>
#include <QThreadPool>
#include <QUuid>
#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

// switchChat writes it, the constructor reads it and clearForAccount removes it: the open chat
// survives a restart but not a change of account.
const QString chatPreference = QStringLiteral("quorlith.ask.chat.v1");
constexpr int refreshIndicatorMs = 250;
constexpr int stopWaitMs = 250;
// How many waits a stop gives the post to name its reply (5 s in all).
constexpr int stopWaitTries = 20;

// Reads and decodes the launch snapshot of a thread path away from the GUI thread.
QCoro::Task<std::optional<AskThreadView>> readThreadSnapshot(QString key) {
    // A QPromise cannot be copied, so the lambda captures a shared pointer, which also keeps the
    // promise alive until the worker has finished with it.
    auto promise = std::make_shared<QPromise<std::optional<AskThreadView>>>();
    QFuture<std::optional<AskThreadView>> future = promise->future();
    promise->start();
    // Runs on a pool thread and therefore touches nothing of the store: it has the key by value
    // and hands its result back through the promise.
    QThreadPool::globalInstance()->start([promise, key] {
        std::optional<AskThreadView> view;
        if (const std::optional<QByteArray> bytes = SnapshotCache::read(key)) {
            try {
                view = AskThreadView::fromJson(Json::parse(*bytes));
            } catch (const DecodingError&) {
                // no usable snapshot
            }
        }
        // Reached with an empty optional too, when there are no bytes or they do not decode, so
        // the waiting coroutine gets a result in those cases as well.
        promise->addResult(std::move(view));
        promise->finish();
    });
    co_return co_await future;
}

}

// The three helpers get *this while the store is still being built: their constructors may keep
// the reference but must not use members initialised after them. live_ is a QObject child and goes
// with the store.
AskStore::AskStore(API api, ServerChats& chats, ChatModes& modes, Preferences& preferences, ChatClock& clock,
                   Notices& notices, QString cardCatalogId, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      cardCatalogId_(std::move(cardCatalogId)),
      chats_(chats),
      modes_(modes),
      preferences_(preferences),
      clock_(clock),
      live_(new LiveTextBook(clock, this)),
      sender_(std::make_unique<TurnSender>(*this)),
      followUps_(std::make_unique<FollowUpQueue>(*this)),
      poller_(std::make_unique<ThreadPoller>(*this)) {
    // Set before anything is loaded, so that the first threadPath already names the chat that was
    // open last.
    chatId_ = preferences_.string(chatPreference);
    connect(&notices, &Notices::posted, this, [this](const QString& name) {
        if (name == NoticeName::accountChanged) clearForAccount();
    });
}

// The destructor's body runs before any member is destroyed, so the poller is halted while the
// state it works on is still whole.
AskStore::~AskStore() { poller_->halt(); }

// --- Setters ---------------------------------------------------------------------------------------

void AskStore::setMessages(QList<AskThreadMessage> messages, bool animated) {
    // The version rises even for an equal list, which costs at most a rebuild of the index and the
    // timeline; listeners hear only of a real difference.
    ++messagesVersion_;
    if (messages_ == messages) return;
    messages_ = std::move(messages);
    Q_EMIT messagesChanged(animated);
    Q_EMIT changed();
}

// Takes a lower value as well: callers that must not step back pass std::max(cursor_, ...). Like
// the setters below, it stays silent when nothing changes, so a repeated answer sets off no
// update.
void AskStore::setCursor(qint64 cursor) {
    if (cursor_ == cursor) return;
    cursor_ = cursor;
    Q_EMIT changed();
}

void AskStore::setLoaded(bool loaded) {
    if (loaded_ == loaded) return;
    loaded_ = loaded;
    Q_EMIT changed();
}

void AskStore::setNote(std::optional<QString> note) {
    if (note_ == note) return;
    note_ = std::move(note);
    Q_EMIT changed();
}

void AskStore::setError(std::optional<QString> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT changed();
}

void AskStore::setSending(bool sending) {
    if (sending_ == sending) return;
    sending_ = sending;
    Q_EMIT changed();
}

void AskStore::setLastAgentTurn(QList<AskThreadMessage> turn) {
    if (lastAgentTurn_ == turn) return;
    lastAgentTurn_ = std::move(turn);
    Q_EMIT changed();
}

void AskStore::setCatchingUp(bool catchingUp) {
    if (catchingUp_ == catchingUp) return;
    catchingUp_ = catchingUp;
    Q_EMIT changed();
}

void AskStore::setFollowUpsUnsupported(bool unsupported) {
    if (followUpsUnsupported_ == unsupported) return;
    followUpsUnsupported_ = unsupported;
    Q_EMIT changed();
}

void AskStore::setNextPick(std::optional<QString> pick) {
    if (nextPick_ == pick) return;
    nextPick_ = std::move(pick);
    Q_EMIT changed();
}

// The two "not there" kinds count whatever their status; a server error counts only with a listed
// status, and other kinds never do. With {404}, a server error 404 is a missing route and a 500 is
// not.
bool AskStore::isMissingRoute(const APIError& error, std::initializer_list<int> statuses) {
    if (error.kind() == APIError::Kind::notFound || error.kind() == APIError::Kind::notOnServer) return true;
    if (error.kind() != APIError::Kind::server) return false;
    return std::find(statuses.begin(), statuses.end(), error.status()) != statuses.end();
}

// Must be taken before the first co_await: it records what the request was asked for, not what is
// open when the answer comes.
AskStore::Ticket AskStore::ticket() const { return {epoch_, chatId_, api_.business()}; }

// The epoch is compared besides the business because clearForAccount raises it: leaving an account
// and coming back to the same business still makes older tickets stale.
bool AskStore::sameAccount(const Ticket& ticket) const {
    return ticket.epoch == epoch_ && ticket.business == api_.business() && api_.open();
}

// Compares ids only, so leaving a chat and returning to it during the wait still counts as the
// same chat.
bool AskStore::sameChat(const Ticket& ticket) const { return sameAccount(ticket) && ticket.chatId == chatId_; }

// An answer without a thread id leaves what is already known. The id is filed under the chat that
// was asked about, and becomes the open one only if that chat is still open.
void AskStore::learnThread(const std::optional<QString>& chatId, const std::optional<QString>& threadId) {
    if (!threadId) return;
    threadIds_.insert(cacheKey(chatId), *threadId);
    if (chatId == chatId_) openThreadId_ = threadId;
}

QString AskStore::nowStamp() const { return clock_.now().toUTC().toString(Qt::ISODate); }

AskStore::FeedState AskStore::feedState() const {
    // Outranks the feed object: once events are marked unavailable, whatever a feed reports no
    // longer matters.
    if (eventsUnavailable_) return FeedState::unavailable;
    const ThreadFeed* feed = poller_->feed();
    if (!feed) return FeedState::off;
    switch (feed->state()) {
    case ThreadFeed::State::opening: return FeedState::opening;
    case ThreadFeed::State::live: return FeedState::live;
    case ThreadFeed::State::waiting: return FeedState::waiting;
    case ThreadFeed::State::unavailable: return FeedState::unavailable;
    case ThreadFeed::State::ended: return FeedState::off;
    }
    return FeedState::off;
}

// --- Merging ---------------------------------------------------------------------------------------

bool AskStore::isAppendOnly(const QList<AskThreadMessage>& before, const QList<AskThreadMessage>& after) {
    return ThreadMerge::isAppendOnly(before, after);
}

// Rebuilt on demand when the list has changed since the index was made. The reference points into
// the cache, so do not hold it across a change to messages_.
const QHash<QString, qsizetype>& AskStore::messageIndex() const {
    if (indexVersion_ != messagesVersion_) {
        index_ = ThreadMerge::positions(messages_);
        indexVersion_ = messagesVersion_;
    }
    return index_;
}

// The way in for messages from the service: ThreadMerge works them into messages_ in place, and
// the rest of the method keeps the index, the growth marks and the listeners in step. An empty
// batch, or one that writes nothing, leaves the version alone and notifies nobody.
void AskStore::apply(const QList<AskThreadMessage>& batch, bool animated) {
    if (batch.isEmpty()) return;
    // Taken before the merge because messages_ grows in place: it is the position of the first
    // added row, needed for the index and for grewFrom_.
    const qsizetype before = messages_.size();
    ThreadMerge::Context context;
    context.streaming = &streaming_;
    context.answeredCards = &answeredCards_;
    context.failed = [this](const QString& questionId) { return failed_.contains(questionId); };
    context.live = live_;
    const ThreadMerge::Outcome outcome =
        ThreadMerge(messages_, messageIndex(), rowAlias_, streamBodies_, std::move(context)).apply(batch);
    if (!outcome.written) return;

    // The index follows along when the list only grew in order; otherwise it is rebuilt on next use.
    const bool indexHolds = indexVersion_ == messagesVersion_ && outcome.positionsHold;
    // Raised only after indexHolds was worked out; the other way round the index would look stale
    // every time and be rebuilt for each batch.
    ++messagesVersion_;
    if (outcome.onlyAddedAfter) {
        // These two marks let timeline() go on from its cached entries. They count only while
        // grewAt_ equals the current version, so any later change to the list voids them.
        grewAt_ = messagesVersion_;
        grewFrom_ = before;
    }
    if (indexHolds) {
        // An id that is already in the index keeps its first position.
        for (qsizetype i = before; i < messages_.size(); ++i)
            if (!index_.contains(messages_.at(i).id)) index_.insert(messages_.at(i).id, i);
        indexVersion_ = messagesVersion_;
    }
    // Only pure appending is animated; a batch that changed or moved rows is shown at once, even
    // when the caller asked for animation.
    Q_EMIT messagesChanged(animated && outcome.appendOnly);
    Q_EMIT changed();
}

// --- Sending ---------------------------------------------------------------------------------------

void AskStore::setState(const QString& id, const QString& state) {
    // Changes the first row with this id in the open chat. The same id may also stand in
    // lastAgentTurn_, a list kept apart from messages_, so that is searched as well.
    editChat(cacheKey(chatId_), [&](QList<AskThreadMessage>& list) {
        for (AskThreadMessage& message : list)
            if (message.id == id) {
                message.state = state;
                break;
            }
    });
    for (qsizetype i = 0; i < lastAgentTurn_.size(); ++i)
        if (lastAgentTurn_.at(i).id == id) {
            lastAgentTurn_[i].state = state;
            Q_EMIT changed();
            break;
        }
}

void AskStore::removeLocalRows(const QList<QString>& ids) {
    // editChat notifies even if no row matched; the agent turn below notifies only when it really
    // lost one.
    editChat(cacheKey(chatId_), [&](QList<AskThreadMessage>& list) {
        list.removeIf([&](const AskThreadMessage& message) { return ids.contains(message.id); });
    });
    if (lastAgentTurn_.removeIf([&](const AskThreadMessage& message) { return ids.contains(message.id); }) > 0)
        Q_EMIT changed();
}

void AskStore::editChat(const QString& chatKey, const std::function<void(QList<AskThreadMessage>&)>& edit) {
    // The open chat lives in messages_, the others in threadCache_. A cached chat is edited
    // without a signal since it is not on show, and a chat with no cached copy is left alone:
    // switchChat starts a read of it when it is opened.
    if (chatKey == cacheKey(chatId_)) {
        // The edit works on a copy, so messages_ keeps its old content until the edit is complete.
        QList<AskThreadMessage> list = messages_;
        edit(list);
        // In-place changes always count and always notify.
        ++messagesVersion_;
        messages_ = std::move(list);
        Q_EMIT messagesChanged(false);
        Q_EMIT changed();
        return;
    }
    auto cached = threadCache_.find(chatKey);
    if (cached != threadCache_.end()) edit(cached->messages);
}

QCoro::Task<bool> AskStore::send(Turn turn) { return sender_->send(std::move(turn)); }

QCoro::Task<bool> AskStore::retry(QString questionId) { return sender_->retry(std::move(questionId)); }

// --- Loading ---------------------------------------------------------------------------------------

QString AskStore::threadPath(qint64 since) const {
    // since=0 asks for the whole thread, and cursor_, say 42, for what came after 42. Without a
    // chat id no thread is named, which means the main chat. load also uses the since=0 path as
    // its snapshot key, so a change to its form leaves stored snapshots unfound.
    QString path = QStringLiteral("/api/world/ask/thread?since=") + QString::number(since);
    if (chatId_) path += QStringLiteral("&thread=") + API::encodeQueryValue(*chatId_);
    return path;
}

// Fills the open chat in two steps: a stored snapshot first if the list is empty, then the
// service's whole thread merged over it. After each co_await the store may be gone or show another
// chat, so `self` is tested first and the ticket next.
QCoro::Task<> AskStore::load() {
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    const QString path = threadPath(0);
    API api = api_;

    if (messages_.isEmpty() && SnapshotCache::isKey(path)) {
        const std::optional<AskThreadView> snapshot = co_await readThreadSnapshot(path);
        if (!self) co_return;
        // The list is tested again because messages may have come in while the snapshot was being
        // read; those are newer than the snapshot.
        if (snapshot && self->sameChat(asked) && self->messages_.isEmpty()) {
            self->apply(snapshot->messages, false);
            self->setCursor(snapshot->cursor);
            self->learnThread(asked.chatId, snapshot->threadId);
            // From here fetchNewer may run, starting at the snapshot's cursor, and a failure of
            // the whole read below no longer puts up an error line.
            self->setLoaded(true);
        }
    }

    std::optional<AskThreadView> answer;
    std::optional<APIError> apiFailure;
    QString failureText;
    const QString chatKey = cacheKey(asked.chatId);
    // The number is taken when the request leaves, not when it lands; that is how a late answer is
    // recognised. Each chat counts its own reads.
    const quint64 read = self->reads_[chatKey].order.leave();
    try {
        // The whole thread, thousands of messages in a large workspace: decoded off the GUI thread.
        answer = co_await api.getDecodedOffThread<AskThreadView>(path, self->timeouts_.read);
    } catch (const APIError& error) {
        apiFailure = error;
        failureText = error.text();
    } catch (const Failure& error) {
        failureText = error.text();
    } catch (...) {
        failureText = APIError::badResponse().text();
    }
    if (!self) co_return;
    ThreadReads& reads = self->reads_[chatKey];
    // A newer load of the chat that landed first stands, over this one's answer and its failure alike.
    if (reads.wholeLanded > read) co_return;
    // Say loads 3 and 5 are both out and 5 lands first: wholeLanded becomes 5, and when 3 arrives,
    // 5 > 3 drops it.
    reads.wholeLanded = read;
    // Only an answer takes its place among the reads: a failure brought nothing newer.
    const bool newest = answer && reads.order.land(read);

    if (answer) {
        if (!self->sameChat(asked)) co_return;
        // While a note stands, fetchNewer does nothing; a later whole load that comes back as
        // stored clears it.
        self->setNote(answer->stored ? std::nullopt : std::optional<QString>(answer->note.value_or(notSetUp)));
        self->learnThread(asked.chatId, answer->threadId);
        // A catch-up that left after this load and landed first brought newer copies of what it holds.
        self->apply(newest ? answer->messages : self->notHeld(answer->messages), self->loaded_);
        // A feed message or a catch-up may have moved the cursor while this load was out: with
        // cursor_ at 120 and an answer at 118, it stays 120.
        self->setCursor(std::max(self->cursor_, answer->cursor));
        self->setError(std::nullopt);
        // Comes after apply, which was given the old value: an answer that arrives with nothing
        // loaded before is put in without animation.
        self->setLoaded(true);
        co_return;
    }

    // A named chat the service no longer knows: back to the main chat, and the list is read again.
    if (apiFailure && isMissingRoute(*apiFailure, {404}) && asked.chatId && self->sameChat(asked)) {
        // Also forgets the saved chat id, so the next start does not ask for the lost chat again,
        // and starts the read of the main chat itself.
        self->switchChat(std::nullopt);
        co_await self->chats_.load();
        co_return;
    }
    if (!self->sameChat(asked)) co_return;
    // A failure is shown only when the chat had nothing loaded; otherwise the messages on screen
    // stay, without an error line.
    if (!self->loaded_) {
        self->setError(failureText);
    }
    // Set after a failure too, so that later catch-ups are let through; with the cursor still at 0
    // they ask for the whole thread.
    self->setLoaded(true);
}

QCoro::Task<> AskStore::fetchNewer() {
    // Before the first load there is no cursor worth asking from, and while a note stands the
    // service keeps no thread to catch up with.
    if (!loaded_ || note_) co_return;
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    API api = api_;
    const QString chatKey = cacheKey(asked.chatId);
    // Shares its numbering with load, so a catch-up and a whole load of the same chat can be put
    // in order against each other.
    const quint64 read = reads_[chatKey].order.leave();
    std::optional<AskThreadView> answer;
    try {
        answer = co_await api.get<AskThreadView>(threadPath(cursor_), timeouts_.read);
    } catch (...) {
        // Leaves without touching any member, as the store may have been destroyed during the
        // wait.
        co_return;  // the next catch-up tries again
    }
    if (!self || !self->sameChat(asked)) co_return;
    // Landing after a newer read of the chat (a whole load or a catch-up), it brings older copies of
    // what that read brought: only the messages the chat does not hold yet are taken.
    const bool newest = self->reads_[chatKey].order.land(read);
    self->learnThread(asked.chatId, answer->threadId);
    self->apply(newest ? answer->messages : self->notHeld(answer->messages), true);
    self->setCursor(std::max(self->cursor_, answer->cursor));
    // A catch-up only adds messages: the first load's error line and the loaded mark are the load's.
}

// Compares by id alone: a message that is already held is left out even if the batch has a
// different text or state for it.
QList<AskThreadMessage> AskStore::notHeld(const QList<AskThreadMessage>& batch) const {
    const QHash<QString, qsizetype>& held = messageIndex();
    QList<AskThreadMessage> fresh;
    for (const AskThreadMessage& message : batch)
        if (!held.contains(message.id)) fresh.append(message);
    return fresh;
}

// An empty chat gets a whole load, any other a catch-up. The choice is made once, before the wait,
// so messages arriving meanwhile do not change it.
QCoro::Task<> AskStore::refreshThread() {
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    const bool empty = messages_.isEmpty();
    // The indicator shows at once for an empty chat, else only when the catch-up takes 0.25 s.
    auto cancelled = std::make_shared<bool>(false);
    if (empty) {
        setCatchingUp(true);
    } else {
        // The timer is not taken back when the read ends early, so it looks at a shared flag
        // instead; the flag outlives this coroutine. The ticket keeps a late timer from putting up
        // the indicator in another chat.
        clock_.after(refreshIndicatorMs, this, [this, cancelled, asked] {
            if (!*cancelled && sameChat(asked)) setCatchingUp(true);
        });
    }
    if (empty) co_await load();
    else co_await fetchNewer();
    *cancelled = true;
    // After a switch the indicator belongs to the refresh that switchChat started, so this one
    // must not take it down.
    if (self && self->sameChat(asked)) self->setCatchingUp(false);
}

// --- Keeping current -------------------------------------------------------------------------------

std::optional<AskThreadMessage> AskStore::workingMessage() const {
    // Searches from the end for the newest working reply. Rows whose seq is not positive, or lies
    // above the ceiling, are passed over: with a ceiling of 50 and working rows at 48 and 52, the
    // one at 48 is returned.
    for (auto it = messages_.crbegin(); it != messages_.crend(); ++it) {
        if (!it->isWorking() || it->seq <= 0) continue;
        if (const auto top = ceiling(); top && it->seq > *top) continue;
        return *it;
    }
    return std::nullopt;
}

// Applies neither the seq nor the ceiling test, so it can be true while workingMessage() finds
// nothing.
bool AskStore::hasWorkingMessage() const {
    return std::any_of(messages_.cbegin(), messages_.cend(), [](const AskThreadMessage& m) { return m.isWorking(); });
}

void AskStore::pollWhileOpen() { poller_->start(); }

void AskStore::stopPolling() { poller_->stop(); }

// Going to the background only records the flag here; coming back also tells the poller, and a
// repeated call does neither.
void AskStore::setForeground(bool foreground) {
    if (foreground_ == foreground) return;
    foreground_ = foreground;
    if (foreground) poller_->foregroundReturned();
}

bool AskStore::belongsToOpenChat(const AskThreadMessage& message) const {
    // A message without a thread id counts as the open chat's. So a false result means that
    // threadId is set, and takeFeedMessage relies on this when it dereferences it.
    if (!message.threadId) return true;
    // The learned thread id comes first, then the chat id. Both are empty only for the main chat
    // before its first answer named a thread.
    const std::optional<QString> open = openThreadId_ ? openThreadId_ : chatId_;
    if (open) return *message.threadId == *open;
    // The main chat before its thread id is known: a message of a listed chat is that chat's.
    for (const ServerChat& chat : chats_.chats())
        if (chat.id == *message.threadId) return false;
    return true;
}

void AskStore::takeFeedMessage(AskThreadMessage message) {
    if (!belongsToOpenChat(message)) {
        const bool question = message.kind == QLatin1String("question");
        const bool listed = chats_.noteActivity(*message.threadId, message.at,
                                                question ? std::optional<QString>(message.body) : std::nullopt);
        // A question in a chat the list does not hold shows that the list is behind. Other kinds
        // of message start no reload, so a reply in an unlisted chat costs no request of its own.
        if (!listed && question) chats_.load();
        return;
    }
    // The thread id was needed for sorting the message to its chat; from here on the list it
    // stands in says where it belongs.
    message.threadId.reset();
    apply({message}, true);
    // Moves the cursor along with the feed, so the next catch-up asks only for what came after
    // this message.
    setCursor(std::max(cursor_, message.seq));
    // Comes after apply, so the reply has been merged by the time its stream starts.
    if (message.isWorking()) streamReply(message.id);
}

// --- Chats -----------------------------------------------------------------------------------------

QList<AskStore::Conversation> AskStore::conversations() const {
    QList<Conversation> list;
    for (const ServerChat& chat : chats_.chats()) list.append({chat.id, chat.title, chat.updatedAt.value_or(QString())});
    QString mainAt;
    // The main chat's time is that of its last message: from the cache while another chat is open,
    // from messages_ while it is open itself, and empty when neither holds a message.
    if (chatId_) {
        const auto cached = threadCache_.constFind(QStringLiteral("main"));
        if (cached != threadCache_.constEnd() && !cached->messages.isEmpty()) mainAt = cached->messages.last().at;
    } else if (!messages_.isEmpty()) {
        mainAt = messages_.last().at;
    }
    list.append({QStringLiteral("main"), QStringLiteral("Earlier"), mainAt});
    return list;
}

QCoro::Task<bool> AskStore::newChat() {
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    API api = api_;
    std::optional<ServerChat> made;
    const QJsonObject body = AskWire::NewChat{}.toJson();
    try {
        made = co_await api.request<ServerChat>(QStringLiteral("POST"), QStringLiteral("/api/world/ask/chats"), body,
                                                 timeouts_.newChat);
    } catch (...) {
    }
    // Tests the account and not the chat: if the user moved to another chat during the wait, the
    // new chat is still listed and opened.
    if (!self || !self->sameAccount(asked)) co_return false;
    if (!made) {
        self->addLocalNote(newChatFailed, QStringLiteral("exclamationmark.circle"));
        co_return false;
    }
    // Listed before the switch, so whoever hears of the switch already finds the chat in the list.
    self->chats_.putFirst(*made);
    self->switchChat(made->id);
    co_return true;
}

void AskStore::switchChat(std::optional<QString> id) {
    if (id == chatId_) return;
    // Must come before chatId_ changes, or the messages would be filed under the chat being
    // opened.
    threadCache_.insert(cacheKey(chatId_), CachedThread{messages_, cursor_});
    chatId_ = id;
    if (id) preferences_.setString(chatPreference, *id);
    else preferences_.remove(chatPreference);
    // Local notes are not part of the cached thread, so they do not come back when the user
    // returns to the chat.
    localNotes_.clear();
    const auto cached = threadCache_.constFind(cacheKey(id));
    // A chat with nothing kept is read at once with the indicator up from the start (refreshThread). It
    // goes up before anyone hears of the switch, so the chat never counts as empty before its history
    // was read.
    if (cached == threadCache_.constEnd() || cached->messages.isEmpty()) catchingUp_ = true;
    if (cached != threadCache_.constEnd()) {
        setMessages(cached->messages);
        cursor_ = cached->cursor;
    } else {
        setMessages({});
        cursor_ = 0;
    }
    // The chat's own thread id when it was learned before; the main chat keeps its id across switches,
    // so messages of other chats on the feed are never taken into it.
    const auto known = threadIds_.constFind(cacheKey(id));
    openThreadId_ = known != threadIds_.constEnd() ? std::optional<QString>(*known) : id;
    // error_ and loaded_ are set without their setters, since the single changed() below covers
    // them. loaded_ must be true for a cached chat, or its catch-up in fetchNewer would return at
    // once.
    error_.reset();
    loaded_ = true;
    Q_EMIT changed();
    // Comes last: it takes its ticket from the new chatId_ and picks between load and catch-up by
    // the messages just put in.
    refreshThread();
}

void AskStore::addLocalNote(const QString& text, const QString& symbol, std::optional<qint64> position) {
    // A repeat of the last note is dropped even if its position differs, so a request that fails
    // again and again leaves one line.
    if (!localNotes_.isEmpty() && localNotes_.last().text == text) return;
    // Without a given position the note goes after the last message: seq 57 gives 57, an empty
    // chat gives 0. The message version stays as it is; the timeline notices the note by the
    // number of notes.
    const qint64 after = position ? *position : messages_.isEmpty() ? 0 : messages_.last().seq;
    localNotes_.append(LocalNote{QUuid::createUuid(), after, text, symbol});
    Q_EMIT changed();
}

void AskStore::mergeAgentThread(const QList<AskThreadMessage>& thread) {
    // Does nothing without an agent turn: this refreshes the rows of a turn already held and never
    // starts one.
    if (lastAgentTurn_.isEmpty()) return;
    setLastAgentTurn(ThreadMerge::refreshed(lastAgentTurn_, thread));
}

// --- Streams ---------------------------------------------------------------------------------------

void AskStore::streamReply(const QString& replyId) {
    // May be called again for the same reply: while its stream is open, further calls do nothing.
    if (streamUnavailable_ || streaming_.contains(replyId)) return;
    streaming_.insert(replyId);
    auto* stream = new AnswerStream(*this, replyId);
    // Entered in both containers before start(), so a stream that ended during it would be taken
    // out again. The stream deletes itself, and streams_ holds QPointers that turn null when it
    // does.
    streams_.insert(replyId, stream);
    stream->start();
}

void AskStore::streamEnded(const QString& replyId) {
    // With the id gone, a later streamReply for the same reply may open a new stream.
    streaming_.remove(replyId);
    streams_.remove(replyId);
}

// --- Cards -----------------------------------------------------------------------------------------

QCoro::Task<A2UIActionResult> AskStore::answerCard(A2UIActionRequest request, std::optional<QString> agentId) {
    // Posts the answer and turns each outcome into a result for the card view. The result is
    // returned even if the store was destroyed meanwhile; only the changes to the chat are skipped
    // then.
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    const QString path = QStringLiteral("/api/world/ask/surfaces/") + API::encodePathSegment(request.surfaceId) +
                         QStringLiteral("/action");
    API api = api_;
    const QString catalogId = cardCatalogId_;
    std::optional<A2UIActionResponse> answer;
    std::optional<APIError> failure;
    const QJsonObject body = request.toJson();
    try {
        const JSONValue reply = co_await api.request<JSONValue>(QStringLiteral("POST"), path, body, timeouts_.send);
        answer = A2UIActionResponse::fromJson(reply.json(), catalogId);
    } catch (const APIError& error) {
        failure = error;
    } catch (...) {
        co_return A2UIActionResult::failed(cardNotSent);
    }
    if (failure) {
        switch (failure->kind()) {
        case APIError::Kind::conflict:
            // Answered elsewhere: the card view hears it only once the chat shows that answer.
            if (self) co_await self->fetchNewer();
            co_return A2UIActionResult::answeredElsewhere();
        case APIError::Kind::notFound:
        case APIError::Kind::notOnServer: co_return A2UIActionResult::expired();
        case APIError::Kind::server:
            if (failure->status() == 410 || failure->status() == 404) co_return A2UIActionResult::expired();
            // A 400 carries the service's own words about the answer, which are shown; other
            // server errors get the fixed text.
            if (failure->status() == 400) co_return A2UIActionResult::failed(failure->text());
            co_return A2UIActionResult::failed(cardNotSent);
        case APIError::Kind::network:
        case APIError::Kind::timeout: co_return A2UIActionResult::failed(cardNoConnection);
        default: co_return A2UIActionResult::failed(cardNotSent);
        }
    }
    // The answer is set here: every exception above either filled `failure`, whose cases all
    // return, or returned directly.
    if (!answer->stored) co_return A2UIActionResult::failed(answer->note.value_or(cardNotSent));
    if (self) self->applyCardAnswer(*answer, request.messageId, agentId, asked);
    co_return A2UIActionResult::ok();
}

void AskStore::applyCardAnswer(const A2UIActionResponse& answer, const QString& messageId,
                               const std::optional<QString>& agentId, const Ticket& asked) {
    // The account is enough for keeping the answered card and for an agent's turn; rows for the
    // chat's own list need the same chat as well, tested further down.
    if (!sameAccount(asked)) return;
    if (answer.surface) {
        const QString surfaceId = *cardSurfaceId(*answer.surface);
        // Each later apply hands this map to ThreadMerge, so merges know the card's answered form.
        answeredCards_.insert(surfaceId, *answer.surface);
        if (!agentId && sameChat(asked)) {
            for (const AskThreadMessage& message : std::as_const(messages_)) {
                if (message.id != messageId) continue;
                AskThreadMessage copy = message;
                for (JSONValue& surface : copy.surfaces)
                    if (cardSurfaceId(surface) == surfaceId) surface = *answer.surface;
                apply({copy}, false);
                // Must follow apply directly: it may rewrite messages_ under this loop, after
                // which neither the iterators nor `message` may be used.
                break;
            }
        }
    }
    QList<AskThreadMessage> rows;
    if (answer.userMessage) rows.append(*answer.userMessage);
    if (answer.assistantMessage) rows.append(*answer.assistantMessage);
    // An agent's turn never enters messages_. Its rows replace lastAgentTurn_ as a whole,
    // whichever chat is open.
    if (agentId) {
        for (const AskThreadMessage& row : std::as_const(rows)) live_->ingest(row);
        setLastAgentTurn(rows);
        return;
    }
    if (!sameChat(asked)) return;  // the catch-up of that chat brings them when the user is back
    apply(rows, false);
    if (answer.cursor && *answer.cursor > cursor_) setCursor(*answer.cursor);
    if (answer.assistantMessage) streamReply(answer.assistantMessage->id);
}

// --- Waiting turns and follow-ups ------------------------------------------------------------------

bool AskStore::isBusy(const std::optional<QString>& agentId) const { return followUps_->isBusy(agentId); }

void AskStore::enqueueTurn(const QString& words, const QList<AskTurnBody::File>& files, const std::optional<QString>& agentId) {
    followUps_->enqueue(words, files, agentId);
}

void AskStore::removeQueuedTurn(const QUuid& id) { followUps_->remove(id); }

std::optional<AskStore::CombinedTurn> AskStore::takeQueuedTurns(const std::optional<QString>& agentId) {
    return followUps_->take(agentId);
}

// --- Stopping --------------------------------------------------------------------------------------

void AskStore::stop() {
    // Stops the reply on screen first and tells the service afterwards, so the user does not wait
    // for the network. Without a working reply nothing happens.
    const std::optional<AskThreadMessage> reply = workingMessage();
    if (!reply) return;
    live_->markStopped(reply->id);
    const QString shown = live_->shownText(*reply);
    for (qsizetype i = 0; i < messages_.size(); ++i) {
        if (messages_.at(i).id != reply->id) continue;
        messages_[i].state = QStringLiteral("stopped");
        // The body becomes the text that was on show, so stopping neither adds nor removes words
        // on screen.
        messages_[i].body = shown;
        // The row was changed in place, so the version must be raised by hand, or timeline() would
        // go on returning the old entry.
        ++messagesVersion_;
        Q_EMIT messagesChanged(false);
    }
    Q_EMIT changed();
    stopOnServer(reply->id, reply->seq);
}

namespace {

// stopOnServer only tells `delivered` from the rest: both other outcomes lead to the same note in
// the chat.
enum class StopOutcome { delivered, failed, notOffered };

// One stop request. An answer, or word that the service no longer runs the reply (nothing is left to
// stop), counts as delivered.
QCoro::Task<StopOutcome> postStop(API api, QString id, double timeout) {
    const QJsonObject body = AskWire::StopBody{id}.toJson();
    try {
        const JSONValue answer = co_await api.request<JSONValue>(QStringLiteral("POST"), QStringLiteral("/api/world/ask/thread/stop"),
                                                                 body, timeout);
        Q_UNUSED(answer)
        co_return StopOutcome::delivered;
    } catch (const APIError& error) {
        if (error.kind() == APIError::Kind::notFound || error.kind() == APIError::Kind::conflict ||
            (error.kind() == APIError::Kind::server && error.status() == 410))
            co_return StopOutcome::delivered;
        if (error.kind() == APIError::Kind::notOnServer) co_return StopOutcome::notOffered;
    } catch (...) {
    }
    co_return StopOutcome::failed;
}

}

QCoro::Task<> AskStore::stopOnServer(QString replyId, qint64 replySeq) {
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    const API api = api_;
    const double timeout = timeouts_.read;
    QString id = replyId;
    // A placeholder has no id the service knows: wait a bounded while for the post to name it. A post
    // that ended without naming it never will.
    for (int tries = 0; tries < stopWaitTries && ThreadMerge::isLocalRow(id); ++tries) {
        // With no post under way for this reply no name can come, so the wait ends at once and the
        // note below is added.
        if (!self->sender_->posting(replyId)) break;
        co_await sleepOn(self->clock_, stopWaitMs);
        // The chat is not tested here: a stop must reach the service even if the user has opened
        // another chat since.
        if (!self || !self->sameAccount(asked)) co_return;
        // rowAlias_ leads from the service's id to the id of the row shown, so the name is found
        // by searching the values. Looks come every 250 ms: an id that arrives after 600 ms is
        // found at the third, at 750 ms.
        for (auto it = self->rowAlias_.cbegin(); it != self->rowAlias_.cend(); ++it)
            if (it.value() == replyId) {
                id = it.key();
                break;
            }
    }

    bool delivered = false;
    if (!ThreadMerge::isLocalRow(id)) {
        // stop() marked the id of the row on screen; the service's id may differ from it, so text
        // arriving under that one must count as stopped too.
        self->live_->markStopped(id);
        // Asked once; whatever comes back, the reply stays stopped here.
        const StopOutcome outcome = co_await postStop(api, id, timeout);
        if (!self || !self->sameAccount(asked)) co_return;
        delivered = outcome == StopOutcome::delivered;
    }
    // The note belongs to the chat in which the stop was made and is left out if another is open.
    // replySeq places it at the stopped reply, even when later messages have come in.
    if (!delivered && self->sameChat(asked))
        self->addLocalNote(stopNotDelivered, QStringLiteral("exclamationmark.triangle"), replySeq);
}

// --- Timeline --------------------------------------------------------------------------------------

const QList<AskStore::Entry>& AskStore::timeline() const {
    // Holds what the entries depend on. Notes and aliases count only by their number, so a change
    // that keeps the number must raise messagesVersion_ to be seen.
    const TimelineKey key{messagesVersion_, floor(), ceiling(), localNotes_.size(), rowAlias_.size()};
    if (timelineCache_ && timelineCache_->first != key) {
        // Only messages added after the ones the builder took: it goes on with them.
        TimelineKey grown = timelineCache_->first;
        // The old key with the new version equals the current key only if floor, ceiling, notes
        // and aliases are all unchanged.
        grown.version = messagesVersion_;
        // Say the cache stands at version 7 with 100 rows taken and a batch adds two: version and
        // grewAt_ are 8, grewFrom_ is 100, and only rows 100 and 101 are added. After two batches
        // the version is 9, and 7 is not 9 - 1, so everything is built anew.
        if (grown == key && grewAt_ == messagesVersion_ && timelineCache_->first.version == messagesVersion_ - 1 &&
            timelineCache_->second.taken() == grewFrom_) {
            for (qsizetype i = grewFrom_; i < messages_.size(); ++i) timelineCache_->second.add(messages_.at(i));
            timelineCache_->first = key;
        } else {
            timelineCache_.reset();
        }
    }
    if (!timelineCache_) {
        timelineCache_.emplace(key, ChatTimeline::Builder(localNotes_, rowAlias_, floor(), ceiling()));
        for (const AskThreadMessage& message : messages_) timelineCache_->second.add(message);
    }
    return timelineCache_->second.entries();
}

// --- Account changes -------------------------------------------------------------------------------

void AskStore::clearForAccount() {
    // Comes first: every ticket handed out so far is stale from here on, so answers still under
    // way for the old account are dropped.
    ++epoch_;
    for (const QPointer<AnswerStream>& stream : std::as_const(streams_))
        if (stream) stream->cancel();
    streams_.clear();
    streaming_.clear();
    streamBodies_.clear();
    // Remembered because polling is stopped while the state is emptied and taken up again at the
    // very end, with the new account's empty state.
    const bool wasPolling = pollRunning_;
    if (wasPolling) stopPolling();

    // Reset directly and not through switchChat, which would put the old account's messages into
    // the cache and start a read.
    chatId_.reset();
    preferences_.remove(chatPreference);
    openThreadId_.reset();
    threadIds_.clear();
    threadCache_.clear();
    localNotes_.clear();
    lastAgentTurn_.clear();
    failed_.clear();
    queued_.clear();
    cardWork_ = CardWork();
    answeredCards_.clear();
    rowAlias_.clear();
    sender_->clear();
    cursor_ = 0;
    streamCursor_ = 0;
    // Holds back fetchNewer until a load for the new account has come through.
    loaded_ = false;
    note_.reset();
    error_.reset();
    sending_ = false;
    catchingUp_ = false;
    nextPick_.reset();
    eventsLive_ = false;
    // Comes after the other fields, so listeners that hear of the emptied list find the rest of
    // the state cleared as well.
    setMessages({});
    // setMessages is silent if the list was already empty, yet the other fields may have changed,
    // so this signal is sent in any case.
    Q_EMIT changed();
    if (wasPolling) pollWhileOpen();
}

#include "moc_AskStore.cpp"
