#include "Quorlith/Chat/AskStore.h"

#include "Quorlith/Chat/AnswerStream.h"
#include "Quorlith/Chat/ChatClock.h"
#include "Quorlith/Chat/ChatModes.h"
#include "Quorlith/Chat/ChatProbe.h"
#include "Quorlith/Chat/LiveTextBook.h"
#include "Quorlith/Chat/ServerChats.h"
#include "Quorlith/Chat/ThreadFeed.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/SnapshotCache.h"

#include <QPromise>
#include <QThreadPool>
#include <QUuid>
#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

const QString chatPreference = QStringLiteral("quorlith.ask.chat.v1");
const QString working = QStringLiteral("working");
const QString localPrefix = QStringLiteral("local-");
const QString localQuestion = QStringLiteral("local-q-");
const QString localAnswer = QStringLiteral("local-a-");
constexpr int refreshIndicatorMs = 250;
constexpr int pollWorkingMs = 300;
constexpr int pollLiveMs = 15000;
constexpr int pollIdleMs = 2000;
constexpr qint64 chatListAgeMs = 30000;
constexpr int stopWaitMs = 250;
constexpr qsizetype queuedFileLimit = 4;

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

bool isLocal(const QString& id) { return id.startsWith(localPrefix); }

bool isMissingRoute(const APIError& error, std::initializer_list<int> statuses) {
    if (error.kind() == APIError::Kind::notFound || error.kind() == APIError::Kind::notOnServer) return true;
    if (error.kind() != APIError::Kind::server) return false;
    return std::find(statuses.begin(), statuses.end(), error.status()) != statuses.end();
}

// Two "working" copies that differ only in their text.
bool differOnlyInBody(const AskThreadMessage& a, AskThreadMessage b) {
    b.body = a.body;
    return a == b;
}

void sortBySeq(QList<AskThreadMessage>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const AskThreadMessage& a, const AskThreadMessage& b) { return a.seq < b.seq; });
}

// Reads and decodes the launch snapshot of a thread path away from the GUI thread.
QCoro::Task<std::optional<AskThreadView>> readThreadSnapshot(QString key) {
    auto promise = std::make_shared<QPromise<std::optional<AskThreadView>>>();
    QFuture<std::optional<AskThreadView>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, key] {
        std::optional<AskThreadView> view;
        if (const std::optional<QByteArray> bytes = SnapshotCache::read(key)) {
            try {
                view = AskThreadView::fromJson(Json::parse(*bytes));
            } catch (const DecodingError&) {
                // no usable snapshot
            }
        }
        promise->addResult(std::move(view));
        promise->finish();
    });
    co_return co_await future;
}

}

AskStore::AskStore(API api, ServerChats& chats, ChatModes& modes, Preferences& preferences, ChatClock& clock,
                   Notices& notices, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      chats_(chats),
      modes_(modes),
      preferences_(preferences),
      clock_(clock),
      live_(new LiveTextBook(clock, this)) {
    chatId_ = preferences_.string(chatPreference);
    connect(&notices, &Notices::posted, this, [this](const QString& name) {
        if (name == NoticeName::accountChanged) clearForAccount();
    });
}

AskStore::~AskStore() {
    ++pollGeneration_;
    if (pollAlarm_) pollAlarm_->ring();
}

// --- Setters ---------------------------------------------------------------------------------------

void AskStore::setMessages(QList<AskThreadMessage> messages, bool animated) {
    ++messagesVersion_;
    if (messages_ == messages) return;
    messages_ = std::move(messages);
    Q_EMIT messagesChanged(animated);
    Q_EMIT changed();
}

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

AskStore::Ticket AskStore::ticket() const { return {epoch_, chatId_, api_.business()}; }

bool AskStore::sameAccount(const Ticket& ticket) const {
    return ticket.epoch == epoch_ && ticket.business == api_.business() && api_.open();
}

bool AskStore::sameChat(const Ticket& ticket) const { return sameAccount(ticket) && ticket.chatId == chatId_; }

void AskStore::learnThread(const std::optional<QString>& chatId, const std::optional<QString>& threadId) {
    if (!threadId) return;
    threadIds_.insert(cacheKey(chatId), *threadId);
    if (chatId == chatId_) openThreadId_ = threadId;
}

QString AskStore::nowStamp() const { return clock_.now().toUTC().toString(Qt::ISODate); }

AskStore::FeedState AskStore::feedState() const {
    if (eventsUnavailable_) return FeedState::unavailable;
    if (!feed_) return FeedState::off;
    switch (feed_->state()) {
    case ThreadFeed::State::opening: return FeedState::opening;
    case ThreadFeed::State::live: return FeedState::live;
    case ThreadFeed::State::waiting: return FeedState::waiting;
    case ThreadFeed::State::unavailable: return FeedState::unavailable;
    case ThreadFeed::State::ended: return FeedState::off;
    }
    return FeedState::off;
}

// --- Merging ---------------------------------------------------------------------------------------

AskThreadMessage AskStore::withAnsweredCards(AskThreadMessage message) const {
    if (answeredCards_.isEmpty()) return message;
    for (JSONValue& surface : message.surfaces) {
        if (!cardIsOpen(surface)) continue;
        const std::optional<QString> id = cardSurfaceId(surface);
        if (!id) continue;
        if (auto answered = answeredCards_.constFind(*id); answered != answeredCards_.constEnd()) surface = *answered;
    }
    return message;
}

bool AskStore::isAppendOnly(const QList<AskThreadMessage>& before, const QList<AskThreadMessage>& after) {
    if (before.isEmpty() || after.size() <= before.size()) return false;
    QSet<QString> old;
    old.reserve(before.size());
    for (const AskThreadMessage& message : before) old.insert(message.id);
    const qint64 lastSeq = before.last().seq;
    bool added = false;
    QSet<QString> kept;
    kept.reserve(after.size());
    for (const AskThreadMessage& message : after) {
        kept.insert(message.id);
        if (old.contains(message.id)) continue;
        added = true;
        if (message.seq <= lastSeq) return false;
    }
    if (!added) return false;
    for (const QString& id : std::as_const(old))
        if (!kept.contains(id)) return false;
    return true;
}

const QHash<QString, qsizetype>& AskStore::messageIndex() const {
    if (indexVersion_ != messagesVersion_) {
        index_.clear();
        index_.reserve(messages_.size());
        for (qsizetype i = 0; i < messages_.size(); ++i)
            if (!index_.contains(messages_.at(i).id)) index_.insert(messages_.at(i).id, i);
        indexVersion_ = messagesVersion_;
    }
    return index_;
}

void AskStore::apply(const QList<AskThreadMessage>& batch, bool animated) {
    if (batch.isEmpty()) return;

    // The merge never copies the list: it notes replacements by position, removals (adopted local
    // rows) and additions, and writes them into `messages` once at the end. A catch-up of one message
    // into a long chat therefore costs the batch, not the chat.
    const QHash<QString, qsizetype>& index = messageIndex();
    QHash<qsizetype, AskThreadMessage> replaced;
    QSet<qsizetype> removed;
    QList<AskThreadMessage> added;
    // A first load becomes the list itself: room to spare, so the next message does not move them all.
    added.reserve(messages_.isEmpty() ? batch.size() + batch.size() / 8 + 8 : batch.size());
    QHash<QString, qsizetype> addedIndex;
    addedIndex.reserve(batch.size());
    bool dirty = false;

    auto find = [&](const QString& id) -> const AskThreadMessage* {
        if (auto at = addedIndex.constFind(id); at != addedIndex.constEnd()) return &added.at(*at);
        auto at = index.constFind(id);
        if (at == index.constEnd() || removed.contains(*at)) return nullptr;
        if (auto swapped = replaced.constFind(*at); swapped != replaced.constEnd()) return &*swapped;
        return &messages_.at(*at);
    };
    auto take = [&](const QString& id) {
        if (auto at = index.constFind(id); at != index.constEnd()) removed.insert(*at);
    };
    auto put = [&](AskThreadMessage&& message) {
        if (auto at = addedIndex.constFind(message.id); at != addedIndex.constEnd()) {
            added[*at] = std::move(message);
        } else if (auto at = index.constFind(message.id); at != index.constEnd() && !removed.contains(*at)) {
            replaced.insert(*at, std::move(message));
        } else {
            addedIndex.insert(message.id, added.size());
            added.append(std::move(message));
        }
        dirty = true;
    };

    // Adopt local rows: the service's copy of a turn in flight takes over its question and placeholder.
    const bool offersUsers = std::any_of(batch.cbegin(), batch.cend(), [&](const AskThreadMessage& m) {
        return m.role == QLatin1String("user") && !index.contains(m.id) && !rowAlias_.contains(m.id);
    });
    QList<QString> localQuestions;
    if (offersUsers) {
        for (const AskThreadMessage& message : std::as_const(messages_))
            if (message.id.startsWith(localQuestion) && !failed_.contains(message.id)) localQuestions.append(message.id);
    }
    for (const AskThreadMessage& user : batch) {
        if (localQuestions.isEmpty()) break;
        if (user.role != QLatin1String("user") || find(user.id) || rowAlias_.contains(user.id)) continue;
        std::optional<QString> match;
        if (user.clientId) {
            const QString wanted = localQuestion + *user.clientId;
            if (localQuestions.contains(wanted)) match = wanted;
        } else {
            const AskThreadMessage* best = nullptr;
            for (const QString& id : std::as_const(localQuestions)) {
                const AskThreadMessage* candidate = find(id);
                if (candidate && candidate->body == user.body && (!best || candidate->seq < best->seq)) best = candidate;
            }
            if (best) match = best->id;
        }
        if (!match) continue;
        const QString suffix = match->mid(localQuestion.size());
        rowAlias_.insert(user.id, *match);
        take(*match);
        localQuestions.removeAll(*match);
        for (const AskThreadMessage& reply : batch) {
            if (reply.role != QLatin1String("assistant") || reply.replyTo != user.id) continue;
            const QString placeholder = localAnswer + suffix;
            if (!find(reply.id) && find(placeholder)) {
                rowAlias_.insert(reply.id, placeholder);
                take(placeholder);
            }
            break;
        }
        dirty = true;
    }

    for (const AskThreadMessage& incoming : batch) {
        AskThreadMessage message = withAnsweredCards(incoming);
        const QString alias = rowAlias_.value(message.id);
        const QSet<QString>& stopped = live_->stopped();
        if (stopped.contains(message.id) || (!alias.isEmpty() && stopped.contains(alias))) {
            // A stopped reply keeps the text the user saw when stopping, whatever the service sends later.
            live_->markStopped(message.id);
            if (const AskThreadMessage* existing = find(message.id)) {
                message.body = existing->body;
            } else if (live_->entryFor(message.id)) {
                message.body = live_->shownText(message);
            } else if (!alias.isEmpty() && live_->entryFor(alias)) {
                AskThreadMessage local = message;
                local.id = alias;
                message.body = live_->shownText(local);
            }
            if (message.state == working) message.state = QStringLiteral("stopped");
            const AskThreadMessage* existing = find(message.id);
            if (!existing || *existing != message) put(std::move(message));
            continue;
        }
        if (streaming_.contains(message.id) && message.state == working) {
            const auto streamed = streamBodies_.constFind(message.id);
            if (streamed != streamBodies_.constEnd() && streamed->size() > message.body.size() &&
                streamed->startsWith(message.body))
                message.body = *streamed;
        }
        live_->ingest(message);
        if (const AskThreadMessage* existing = find(message.id)) {
            if (*existing == message) continue;
            if (existing->state == working && message.state == working && differOnlyInBody(*existing, message)) {
                // Only growing: the text lives in streamBodies and the book, the list stays as it is.
                const auto stored = streamBodies_.constFind(message.id);
                if ((stored == streamBodies_.constEnd() && !message.body.isEmpty()) ||
                    (stored != streamBodies_.constEnd() && stored->size() < message.body.size()))
                    streamBodies_.insert(message.id, message.body);
                continue;
            }
            if (message.state != working) streamBodies_.remove(message.id);
        }
        put(std::move(message));
    }

    if (!dirty) return;

    // Append-only (only additions, all after the last message): what may be animated. The list is
    // written in place; it is sorted only when the result is out of order.
    const qsizetype before = messages_.size();
    const qint64 lastSeq = messages_.isEmpty() ? 0 : messages_.last().seq;
    const bool appendOnly = before > 0 && !added.isEmpty() && removed.isEmpty() &&
                            std::all_of(added.cbegin(), added.cend(), [&](const AskThreadMessage& m) { return m.seq > lastSeq; });

    for (auto it = replaced.begin(); it != replaced.end(); ++it) messages_[it.key()] = std::move(it.value());
    if (!removed.isEmpty()) {
        QList<AskThreadMessage> kept;
        kept.reserve(messages_.size() - removed.size() + added.size());
        for (qsizetype i = 0; i < messages_.size(); ++i)
            if (!removed.contains(i)) kept.append(std::move(messages_[i]));
        messages_ = std::move(kept);
    }
    if (messages_.isEmpty()) messages_ = std::move(added);
    else messages_.append(std::move(added));
    const bool sorted = std::is_sorted(messages_.cbegin(), messages_.cend(),
                                       [](const AskThreadMessage& a, const AskThreadMessage& b) { return a.seq < b.seq; });
    if (!sorted) sortBySeq(messages_);

    // The index follows along when the list only grew in order; otherwise it is rebuilt on next use.
    const bool indexHolds = indexVersion_ == messagesVersion_ && removed.isEmpty() && sorted;
    ++messagesVersion_;
    if (indexHolds) {
        for (qsizetype i = before; i < messages_.size(); ++i)
            if (!index_.contains(messages_.at(i).id)) index_.insert(messages_.at(i).id, i);
        indexVersion_ = messagesVersion_;
    }
    Q_EMIT messagesChanged(animated && appendOnly);
    Q_EMIT changed();
}

// --- Sending ---------------------------------------------------------------------------------------

void AskStore::setState(const QString& id, const QString& state) {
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
    editChat(cacheKey(chatId_), [&](QList<AskThreadMessage>& list) {
        list.removeIf([&](const AskThreadMessage& message) { return ids.contains(message.id); });
    });
    if (lastAgentTurn_.removeIf([&](const AskThreadMessage& message) { return ids.contains(message.id); }) > 0)
        Q_EMIT changed();
}

void AskStore::editChat(const QString& chatKey, const std::function<void(QList<AskThreadMessage>&)>& edit) {
    if (chatKey == cacheKey(chatId_)) {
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

QCoro::Task<bool> AskStore::send(Turn turn) {
    turn.words = turn.words.trimmed();
    if (turn.words.isEmpty() && !turn.files.isEmpty()) turn.words = attachedImageWords;
    if (turn.words.isEmpty() || sending_) co_return false;
    setSending(true);
    turn.clientId = newUuid();

    qint64 base = std::max(messages_.isEmpty() ? 0 : messages_.last().seq, cursor_);
    const QString stamp = nowStamp();
    AskThreadMessage question;
    question.id = localQuestion + turn.clientId;
    question.seq = base + 1;
    question.at = question.updatedAt = stamp;
    question.role = QStringLiteral("user");
    question.kind = QStringLiteral("question");
    question.title = QStringLiteral("Question");
    question.body = turn.words;
    question.state = QStringLiteral("done");
    AskThreadMessage placeholder;
    placeholder.id = localAnswer + turn.clientId;
    placeholder.seq = base + 2;
    placeholder.at = placeholder.updatedAt = stamp;
    placeholder.role = QStringLiteral("assistant");
    placeholder.kind = QStringLiteral("answer");
    placeholder.employeeId = turn.agentId;
    placeholder.state = working;

    if (turn.agentId) {
        setLastAgentTurn({question, placeholder});
    } else {
        editChat(cacheKey(chatId_), [&](QList<AskThreadMessage>& list) { list << question << placeholder; });
    }
    live_->ingest(placeholder);
    co_return co_await postTurn(std::move(turn), question.id, placeholder.id);
}

QCoro::Task<bool> AskStore::retry(QString questionId) {
    if (!failed_.contains(questionId) || sending_) co_return false;
    Turn turn = failed_.take(questionId);
    Q_EMIT changed();
    setSending(true);

    qint64 base = cursor_;
    if (!messages_.isEmpty()) base = messages_.last().seq;
    for (const AskThreadMessage& message : std::as_const(messages_))
        if (message.id == questionId) {
            base = message.seq;
            break;
        }
    AskThreadMessage placeholder;
    placeholder.id = localAnswer + turn.clientId + QLatin1Char('-') + newUuid().left(4);
    placeholder.seq = base + 1;
    placeholder.at = placeholder.updatedAt = nowStamp();
    placeholder.role = QStringLiteral("assistant");
    placeholder.kind = QStringLiteral("answer");
    placeholder.employeeId = turn.agentId;
    placeholder.state = working;

    setState(questionId, QStringLiteral("done"));
    if (turn.agentId) {
        QList<AskThreadMessage> rows = lastAgentTurn_;
        rows.append(placeholder);
        setLastAgentTurn(std::move(rows));
    } else {
        editChat(cacheKey(chatId_), [&](QList<AskThreadMessage>& list) {
            list.append(placeholder);
            sortBySeq(list);
        });
    }
    live_->ingest(placeholder);
    co_return co_await postTurn(std::move(turn), questionId, placeholder.id);
}

AskTurnBody AskStore::turnBody(const Turn& turn) {
    const std::optional<ModelPick> pick = chatPick_ ? chatPick_() : std::nullopt;
    AskTurnBody body;
    body.message = turn.words;  // cut to 2000 characters when written
    body.clientId = turn.clientId;
    if (!turn.files.isEmpty()) body.attachments = turn.files;
    body.agentId = turn.agentId;
    body.engine = pick ? std::nullopt : turn.engine;
    body.model = pick ? std::optional<QString>(pick->model) : turn.model;
    body.machine = turn.machine;
    body.permissionMode = turn.mode;
    body.effort = turn.effort;
    body.pick = pick ? std::nullopt : nextPick_;
    body.sentAt = IsoTimestamp(clock_.now());
    if (pick) body.maker = pick->maker;
    if (!turn.agentId) body.threadId = chatId_;
    return body;
}

QCoro::Task<bool> AskStore::postTurn(Turn turn, QString questionId, QString placeholderId) {
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    const QString chatKey = cacheKey(chatId_);
    postingPlaceholders_.insert(placeholderId);

    // A chat kept in full ops by the preferences is confirmed by the owner once per run first.
    if (turn.mode == QLatin1String("bypass")) {
        const QString modeKey = ChatModes::chatKey(turn.agentId, chatId_);
        if (modes_.needsConfirmationToSend(modeKey)) {
            const bool confirmed = co_await modes_.confirmForSend(modeKey);
            if (!self) co_return false;
            if (!self->sameAccount(asked)) {
                self->postingPlaceholders_.remove(placeholderId);
                co_return false;
            }
            if (!confirmed) {
                self->failTurn(turn, questionId, placeholderId, chatKey);
                co_return false;
            }
        }
    }

    const AskTurnBody body = turnBody(turn);
    // The request runs on a copy of the client: the post finishes even if the store goes away first.
    API api = api_;
    setNextPick(std::nullopt);  // a quick pick goes with one post only
    if (!turn.agentId && chatId_) chats_.noteActivity(*chatId_, body.sentAt->text(), turn.words);

    const QString path = QStringLiteral("/api/world/ask/thread");
    std::optional<AskTurnStarted> answer;
    std::optional<APIError> failure;
    bool otherFailure = false;
    const QJsonObject posted = body.toJson();
    try {
        answer = co_await api.request<AskTurnStarted>(QStringLiteral("POST"), path, posted, timeouts_.send);
    } catch (const APIError& error) {
        failure = error;
    } catch (...) {
        otherFailure = true;
    }
    if (!self) co_return false;

    // A bot that does not take direct turns: once more, to the main chat, naming the bot. The mode,
    // effort and computer go along, so the turn never runs more freely than it was sent.
    if (failure && turn.agentId && failure->kind() == APIError::Kind::server && failure->status() == 400 &&
        self->sameAccount(asked)) {
        AskTurnBody again;
        again.message = QLatin1Char('@') + turn.agentName.value_or(*turn.agentId) + QLatin1Char(' ') + turn.words;
        again.clientId = turn.clientId;
        again.attachments = body.attachments;
        again.machine = turn.machine;
        again.permissionMode = turn.mode;
        again.effort = turn.effort;
        failure.reset();
        const QJsonObject repost = again.toJson();
        try {
            answer = co_await api.request<AskTurnStarted>(QStringLiteral("POST"), path, repost, self->timeouts_.send);
        } catch (...) {
            otherFailure = true;
        }
        if (!self) co_return false;
    }

    self->postingPlaceholders_.remove(placeholderId);
    if (!self->sameAccount(asked)) co_return false;  // the store was emptied meanwhile
    if (!answer || failure || otherFailure) {
        self->failTurn(turn, questionId, placeholderId, chatKey);
        co_return false;
    }
    if (!answer->stored) {
        self->editChat(chatKey, [&](QList<AskThreadMessage>& list) {
            list.removeIf([&](const AskThreadMessage& m) { return m.id == questionId || m.id == placeholderId; });
        });
        if (self->lastAgentTurn_.removeIf([&](const AskThreadMessage& m) { return m.id == questionId || m.id == placeholderId; }) > 0)
            Q_EMIT self->changed();
        self->setError(answer->note.value_or(notSetUp));
        self->setSending(false);
        co_return false;
    }
    self->takeStoredTurn(*answer, turn, questionId, placeholderId, chatKey);
    co_return true;
}

void AskStore::takeStoredTurn(const AskTurnStarted& answer, const Turn& turn, const QString& questionId,
                              const QString& placeholderId, const QString& chatKey) {
    const bool open = chatKey == cacheKey(chatId_);
    if (answer.fallbackFrom && open) {
        std::optional<qint64> after;
        if (answer.userMessage) after = answer.userMessage->seq;
        addLocalNote(fallbackNotice(answer.engineUsed, *answer.fallbackFrom, answer.fallbackWhy),
                     QStringLiteral("arrow.triangle.branch"), after);
    }
    if (answer.userMessage) rowAlias_.insert(answer.userMessage->id, questionId);
    if (answer.assistantMessage) rowAlias_.insert(answer.assistantMessage->id, placeholderId);

    QList<AskThreadMessage> rows;
    if (answer.userMessage) rows.append(*answer.userMessage);
    if (answer.assistantMessage) rows.append(*answer.assistantMessage);

    if (!turn.agentId) {
        if (open) {
            removeLocalRows({questionId, placeholderId});
            apply(rows, false);
            if (answer.cursor && *answer.cursor > cursor_) setCursor(*answer.cursor);
        } else {
            // The user left the chat while the turn was posted: its cached copy takes the service's rows.
            editChat(chatKey, [&](QList<AskThreadMessage>& list) {
                list.removeIf([&](const AskThreadMessage& m) { return m.id == questionId || m.id == placeholderId; });
                for (const AskThreadMessage& row : std::as_const(rows)) {
                    list.removeIf([&](const AskThreadMessage& m) { return m.id == row.id; });
                    list.append(row);
                }
                sortBySeq(list);
            });
        }
        if (answer.assistantMessage) streamReply(answer.assistantMessage->id);
    } else {
        removeLocalRows({questionId, placeholderId});
        for (const AskThreadMessage& row : std::as_const(rows)) live_->ingest(row);
        setLastAgentTurn(rows);
    }
    setError(std::nullopt);
    setSending(false);
}

void AskStore::failTurn(const Turn& turn, const QString& questionId, const QString& placeholderId, const QString& chatKey) {
    postingPlaceholders_.remove(placeholderId);
    editChat(chatKey, [&](QList<AskThreadMessage>& list) {
        list.removeIf([&](const AskThreadMessage& m) { return m.id == placeholderId; });
        for (AskThreadMessage& message : list)
            if (message.id == questionId) {
                message.state = QStringLiteral("failed");
                break;
            }
    });
    if (lastAgentTurn_.removeIf([&](const AskThreadMessage& m) { return m.id == placeholderId; }) > 0) Q_EMIT changed();
    for (AskThreadMessage& message : lastAgentTurn_)
        if (message.id == questionId) {
            message.state = QStringLiteral("failed");
            Q_EMIT changed();
            break;
        }
    failed_.insert(questionId, turn);
    Q_EMIT changed();
    setSending(false);
}

// --- Loading ---------------------------------------------------------------------------------------

QString AskStore::threadPath(qint64 since) const {
    QString path = QStringLiteral("/api/world/ask/thread?since=") + QString::number(since);
    if (chatId_) path += QStringLiteral("&thread=") + API::encodeQueryValue(*chatId_);
    return path;
}

QCoro::Task<> AskStore::load() {
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    const QString path = threadPath(0);
    API api = api_;

    if (messages_.isEmpty() && SnapshotCache::isKey(path)) {
        const std::optional<AskThreadView> snapshot = co_await readThreadSnapshot(path);
        if (!self) co_return;
        if (snapshot && self->sameChat(asked) && self->messages_.isEmpty()) {
            self->apply(snapshot->messages, false);
            self->setCursor(snapshot->cursor);
            self->learnThread(asked.chatId, snapshot->threadId);
            self->setLoaded(true);
        }
    }

    std::optional<AskThreadView> answer;
    std::optional<APIError> apiFailure;
    QString failureText;
    try {
        answer = co_await api.get<AskThreadView>(path, self->timeouts_.read);
    } catch (const APIError& error) {
        apiFailure = error;
        failureText = error.text();
    } catch (const Failure& error) {
        failureText = error.text();
    } catch (...) {
        failureText = APIError::badResponse().text();
    }
    if (!self) co_return;

    if (answer) {
        if (!self->sameChat(asked)) co_return;
        self->setNote(answer->stored ? std::nullopt : std::optional<QString>(answer->note.value_or(notSetUp)));
        self->learnThread(asked.chatId, answer->threadId);
        self->apply(answer->messages, self->loaded_);
        self->setCursor(std::max(self->cursor_, answer->cursor));
        self->setError(std::nullopt);
        self->setLoaded(true);
        co_return;
    }

    // A named chat the service no longer knows: back to the main chat, and the list is read again.
    if (apiFailure && isMissingRoute(*apiFailure, {404}) && asked.chatId && self->sameChat(asked)) {
        self->switchChat(std::nullopt);
        co_await self->chats_.load();
        co_return;
    }
    if (!self->sameChat(asked)) co_return;
    if (!self->loaded_) self->setError(failureText);
    self->setLoaded(true);
}

QCoro::Task<> AskStore::fetchNewer() {
    if (!loaded_ || note_) co_return;
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    API api = api_;
    std::optional<AskThreadView> answer;
    try {
        answer = co_await api.get<AskThreadView>(threadPath(cursor_), timeouts_.read);
    } catch (...) {
        co_return;  // the next catch-up tries again
    }
    if (!self || !self->sameChat(asked)) co_return;
    self->learnThread(asked.chatId, answer->threadId);
    self->apply(answer->messages, true);
    self->setCursor(std::max(self->cursor_, answer->cursor));
}

QCoro::Task<> AskStore::refreshThread() {
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    const bool empty = messages_.isEmpty();
    // The indicator shows at once for an empty chat, else only when the catch-up takes 0.25 s.
    auto cancelled = std::make_shared<bool>(false);
    if (empty) {
        setCatchingUp(true);
    } else {
        clock_.after(refreshIndicatorMs, this, [this, cancelled, asked] {
            if (!*cancelled && sameChat(asked)) setCatchingUp(true);
        });
    }
    if (empty) co_await load();
    else co_await fetchNewer();
    *cancelled = true;
    if (self && self->sameChat(asked)) self->setCatchingUp(false);
}

// --- Keeping current -------------------------------------------------------------------------------

std::optional<AskThreadMessage> AskStore::workingMessage() const {
    for (auto it = messages_.crbegin(); it != messages_.crend(); ++it) {
        if (it->state != working || it->seq <= 0) continue;
        if (const auto top = ceiling(); top && it->seq > *top) continue;
        return *it;
    }
    return std::nullopt;
}

bool AskStore::hasWorkingMessage() const {
    return std::any_of(messages_.cbegin(), messages_.cend(), [](const AskThreadMessage& m) { return m.state == working; });
}

void AskStore::pollWhileOpen() {
    stopPolling();
    pollRunning_ = true;
    pollLoop(++pollGeneration_);
}

void AskStore::stopPolling() {
    ++pollGeneration_;
    pollRunning_ = false;
    if (pollAlarm_) pollAlarm_->ring();
    if (feed_) {
        feed_->stop();
        feed_->deleteLater();
        feed_.clear();
    }
}

int AskStore::pollIntervalMs() {
    // A reply being written is caught up every 0.3 s, but one stuck in "working" (its job died) only
    // for a few minutes; after that the normal cadence holds.
    std::optional<QString> reply;
    for (auto it = messages_.crbegin(); it != messages_.crend(); ++it)
        if (it->state == working) {
            reply = it->id;
            break;
        }
    if (reply) {
        if (reply != fastPollReply_) {
            fastPollReply_ = reply;
            fastPollSince_ = clock_.now();
        }
        if (fastPollSince_.msecsTo(clock_.now()) < fastPollCeilingMs) return pollWorkingMs;
    } else {
        fastPollReply_.reset();
    }
    return eventsLive_ ? pollLiveMs : pollIdleMs;
}

QCoro::Task<> AskStore::pollLoop(quint64 generation) {
    QPointer<AskStore> self(this);
    try {
        feed_ = new ThreadFeed(*this);
        feed_->start();
        while (self && generation == self->pollGeneration_) {
            ChatAlarm* alarm = ChatAlarm::set(self->clock_, self->pollIntervalMs());
            self->pollAlarm_ = alarm;
            co_await alarm->wait();
            if (!self || generation != self->pollGeneration_) co_return;
            if (!self->foreground_) continue;
            co_await self->fetchNewer();
            if (!self || generation != self->pollGeneration_) co_return;
            const std::optional<QDateTime> loadedAt = self->chats_.loadedAt();
            if (!loadedAt || loadedAt->msecsTo(self->clock_.now()) > chatListAgeMs) co_await self->chats_.load();
        }
    } catch (...) {
        // Nothing in the loop throws outward; a stray failure ends the loop quietly.
    }
}

bool AskStore::belongsToOpenChat(const AskThreadMessage& message) const {
    if (!message.threadId) return true;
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
        if (!listed && question) chats_.load();
        return;
    }
    message.threadId.reset();
    apply({message}, true);
    setCursor(std::max(cursor_, message.seq));
    if (message.state == working) streamReply(message.id);
}

// --- Chats -----------------------------------------------------------------------------------------

QList<AskStore::Conversation> AskStore::conversations() const {
    QList<Conversation> list;
    for (const ServerChat& chat : chats_.chats()) list.append({chat.id, chat.title, chat.updatedAt.value_or(QString())});
    QString mainAt;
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
    if (!self || !self->sameAccount(asked)) co_return false;
    if (!made) {
        self->addLocalNote(newChatFailed, QStringLiteral("exclamationmark.circle"));
        co_return false;
    }
    self->chats_.putFirst(*made);
    self->switchChat(made->id);
    co_return true;
}

void AskStore::switchChat(std::optional<QString> id) {
    if (id == chatId_) return;
    threadCache_.insert(cacheKey(chatId_), CachedThread{messages_, cursor_});
    chatId_ = id;
    if (id) preferences_.setString(chatPreference, *id);
    else preferences_.remove(chatPreference);
    localNotes_.clear();
    const auto cached = threadCache_.constFind(cacheKey(id));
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
    error_.reset();
    loaded_ = true;
    Q_EMIT changed();
    refreshThread();
}

void AskStore::addLocalNote(const QString& text, const QString& symbol, std::optional<qint64> position) {
    if (!localNotes_.isEmpty() && localNotes_.last().text == text) return;
    const qint64 after = position ? *position : messages_.isEmpty() ? 0 : messages_.last().seq;
    localNotes_.append(LocalNote{QUuid::createUuid(), after, text, symbol});
    Q_EMIT changed();
}

void AskStore::mergeAgentThread(const QList<AskThreadMessage>& thread) {
    if (lastAgentTurn_.isEmpty()) return;
    QHash<QString, const AskThreadMessage*> byId;
    for (const AskThreadMessage& message : thread) if (!byId.contains(message.id)) byId.insert(message.id, &message);
    QList<AskThreadMessage> merged = lastAgentTurn_;
    for (AskThreadMessage& message : merged)
        if (auto found = byId.constFind(message.id); found != byId.constEnd()) message = **found;
    setLastAgentTurn(std::move(merged));
}

// --- Streams ---------------------------------------------------------------------------------------

void AskStore::streamReply(const QString& replyId) {
    if (streamUnavailable_ || streaming_.contains(replyId)) return;
    streaming_.insert(replyId);
    auto* stream = new AnswerStream(*this, replyId);
    streams_.insert(replyId, stream);
    stream->start();
}

void AskStore::streamEnded(const QString& replyId) {
    streaming_.remove(replyId);
    streams_.remove(replyId);
}

// --- Cards -----------------------------------------------------------------------------------------

QCoro::Task<A2UIActionResult> AskStore::answerCard(A2UIActionRequest request, std::optional<QString> agentId) {
    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    const QString path = QStringLiteral("/api/world/ask/surfaces/") + API::encodePathSegment(request.surfaceId) +
                         QStringLiteral("/action");
    API api = api_;
    std::optional<A2UIActionResponse> answer;
    std::optional<APIError> failure;
    const QJsonObject body = request.toJson();
    try {
        answer = co_await api.request<A2UIActionResponse>(QStringLiteral("POST"), path, body, timeouts_.send);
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
            if (failure->status() == 400) co_return A2UIActionResult::failed(failure->text());
            co_return A2UIActionResult::failed(cardNotSent);
        case APIError::Kind::network:
        case APIError::Kind::timeout: co_return A2UIActionResult::failed(cardNoConnection);
        default: co_return A2UIActionResult::failed(cardNotSent);
        }
    }
    if (!answer->stored) co_return A2UIActionResult::failed(answer->note.value_or(cardNotSent));
    if (self) self->applyCardAnswer(*answer, request.messageId, agentId, asked);
    co_return A2UIActionResult::ok();
}

void AskStore::applyCardAnswer(const A2UIActionResponse& answer, const QString& messageId,
                               const std::optional<QString>& agentId, const Ticket& asked) {
    if (!sameAccount(asked)) return;
    if (answer.surface) {
        const QString surfaceId = *cardSurfaceId(*answer.surface);
        answeredCards_.insert(surfaceId, *answer.surface);
        if (!agentId && sameChat(asked)) {
            for (const AskThreadMessage& message : std::as_const(messages_)) {
                if (message.id != messageId) continue;
                AskThreadMessage copy = message;
                for (JSONValue& surface : copy.surfaces)
                    if (cardSurfaceId(surface) == surfaceId) surface = *answer.surface;
                apply({copy}, false);
                break;
            }
        }
    }
    QList<AskThreadMessage> rows;
    if (answer.userMessage) rows.append(*answer.userMessage);
    if (answer.assistantMessage) rows.append(*answer.assistantMessage);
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

bool AskStore::isBusy(const std::optional<QString>& agentId) const {
    if (sending_) return true;
    if (agentId)
        return std::any_of(lastAgentTurn_.cbegin(), lastAgentTurn_.cend(), [&](const AskThreadMessage& m) {
            return m.state == working && (!m.employeeId || m.employeeId == agentId);
        });
    return workingMessage().has_value();
}

void AskStore::enqueueTurn(const QString& words, const QList<AskTurnBody::File>& files, const std::optional<QString>& agentId) {
    QueuedTurn turn{QUuid::createUuid(), words.trimmed(), files, agentId};
    queued_.append(turn);
    Q_EMIT changed();
    sendFollowUp(std::move(turn));
}

QCoro::Task<> AskStore::sendFollowUp(QueuedTurn turn) {
    if (followUpsUnsupported_) co_return;
    std::optional<AskThreadMessage> reply;
    if (turn.agentId) {
        for (auto it = lastAgentTurn_.crbegin(); it != lastAgentTurn_.crend(); ++it)
            if (it->state == working) {
                reply = *it;
                break;
            }
    } else {
        reply = workingMessage();
    }
    if (!reply || isLocal(reply->id)) co_return;  // the service does not know a placeholder: the turn waits

    QPointer<AskStore> self(this);
    const Ticket asked = ticket();
    AskWire::FollowUpBody body{reply->id, turn.words, turn.clientId(), std::nullopt};
    if (!turn.files.isEmpty()) body.attachments = turn.files;
    API api = api_;
    std::optional<AskWire::Took> took;
    const QJsonObject posted = body.toJson();
    try {
        took = co_await api.request<AskWire::Took>(QStringLiteral("POST"), QStringLiteral("/api/world/ask/thread/follow-up"),
                                                    posted, timeouts_.followUp);
    } catch (const APIError& error) {
        if (self && self->sameAccount(asked) && isMissingRoute(error, {404, 405})) self->setFollowUpsUnsupported(true);
        co_return;
    } catch (...) {
        co_return;
    }
    if (!self || !self->sameAccount(asked)) co_return;
    if (took->accepted == false) co_return;
    self->removeQueuedTurn(turn.id);
    if (!took->userMessage) co_return;
    if (turn.agentId) self->live_->ingest(*took->userMessage);
    else if (self->sameChat(asked)) self->apply({*took->userMessage}, false);
}

void AskStore::removeQueuedTurn(const QUuid& id) {
    queued_.removeIf([&](const QueuedTurn& turn) { return turn.id == id; });
    Q_EMIT changed();
}

std::optional<AskStore::CombinedTurn> AskStore::takeQueuedTurns(const std::optional<QString>& agentId) {
    QList<QueuedTurn> taken;
    QList<QueuedTurn> rest;
    for (const QueuedTurn& turn : std::as_const(queued_)) (turn.isFor(agentId) ? taken : rest).append(turn);
    if (taken.isEmpty()) return std::nullopt;
    CombinedTurn combined;
    QStringList words;
    for (const QueuedTurn& turn : std::as_const(taken)) {
        if (!turn.words.isEmpty()) words.append(turn.words);
        combined.files += turn.files;
    }
    combined.words = words.join(QStringLiteral("\n\n"));
    // At most four files go in one turn; the others wait as a further turn of the same bot, not lost.
    if (combined.files.size() > queuedFileLimit) {
        rest.append(QueuedTurn{QUuid::createUuid(), QString(), combined.files.mid(queuedFileLimit), agentId});
        combined.files = combined.files.first(queuedFileLimit);
    }
    queued_ = std::move(rest);
    Q_EMIT changed();
    return combined;
}

// --- Stopping --------------------------------------------------------------------------------------

void AskStore::stop() {
    const std::optional<AskThreadMessage> reply = workingMessage();
    if (!reply) return;
    live_->markStopped(reply->id);
    const QString shown = live_->shownText(*reply);
    for (qsizetype i = 0; i < messages_.size(); ++i) {
        if (messages_.at(i).id != reply->id) continue;
        messages_[i].state = QStringLiteral("stopped");
        messages_[i].body = shown;
        ++messagesVersion_;
        Q_EMIT messagesChanged(false);
    }
    Q_EMIT changed();
    stopOnServer(reply->id, reply->seq);
}

namespace {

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
    // A placeholder has no id the service knows: wait for the post to name it, for as long as it runs.
    while (isLocal(id)) {
        for (auto it = self->rowAlias_.cbegin(); it != self->rowAlias_.cend(); ++it)
            if (it.value() == replyId) {
                id = it.key();
                break;
            }
        if (!isLocal(id) || !self->postingPlaceholders_.contains(replyId)) break;
        co_await sleepOn(self->clock_, stopWaitMs);
        if (!self || !self->sameAccount(asked)) co_return;
    }

    bool delivered = false;
    if (!isLocal(id)) {
        self->live_->markStopped(id);
        // Tried twice; a service that has no stop at all is not asked again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const StopOutcome outcome = co_await postStop(api, id, timeout);
            if (!self || !self->sameAccount(asked)) co_return;
            if (outcome == StopOutcome::delivered) delivered = true;
            if (outcome != StopOutcome::failed) break;
        }
    }
    if (!delivered && self->sameChat(asked))
        self->addLocalNote(stopNotDelivered, QStringLiteral("exclamationmark.triangle"), replySeq);
}

// --- Timeline --------------------------------------------------------------------------------------

const QList<AskStore::Entry>& AskStore::timeline() const {
    const TimelineKey key{messagesVersion_, floor(), ceiling(), localNotes_.size(), rowAlias_.size()};
    if (!timelineCache_ || timelineCache_->first != key)
        timelineCache_ = std::make_pair(key, ChatTimeline::build(messages_, localNotes_, rowAlias_, floor(), ceiling()));
    return timelineCache_->second;
}

// --- Account changes -------------------------------------------------------------------------------

void AskStore::clearForAccount() {
    ++epoch_;
    for (const QPointer<AnswerStream>& stream : std::as_const(streams_))
        if (stream) stream->cancel();
    streams_.clear();
    streaming_.clear();
    streamBodies_.clear();
    const bool wasPolling = pollRunning_;
    if (wasPolling) stopPolling();

    chatId_.reset();
    preferences_.remove(chatPreference);
    openThreadId_.reset();
    threadIds_.clear();
    threadCache_.clear();
    localNotes_.clear();
    lastAgentTurn_.clear();
    failed_.clear();
    queued_.clear();
    answeredCards_.clear();
    rowAlias_.clear();
    postingPlaceholders_.clear();
    cursor_ = 0;
    streamCursor_ = 0;
    loaded_ = false;
    note_.reset();
    error_.reset();
    sending_ = false;
    catchingUp_ = false;
    nextPick_.reset();
    eventsLive_ = false;
    fastPollReply_.reset();
    setMessages({});
    Q_EMIT changed();
    if (wasPolling) pollWhileOpen();
}
