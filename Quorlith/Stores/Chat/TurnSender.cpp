#include "Quorlith/Stores/Chat/TurnSender.h"

#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/Chat/ThreadMerge.h"

#include <QPointer>
#include <QUuid>

namespace {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// A reply row that waits for the service's copy.
AskThreadMessage placeholderRow(const QString& id, qint64 seq, const QString& stamp, const std::optional<QString>& agentId) {
    AskThreadMessage placeholder;
    placeholder.id = id;
    placeholder.seq = seq;
    placeholder.at = placeholder.updatedAt = stamp;
    placeholder.role = QStringLiteral("assistant");
    placeholder.kind = QStringLiteral("answer");
    placeholder.employeeId = agentId;
    placeholder.state = AskThreadMessage::workingState;
    return placeholder;
}

}

TurnSender::TurnSender(AskStore& store) : store_(store) {}

QCoro::Task<bool> TurnSender::send(AskStore::Turn turn) {
    AskStore& store = store_;
    turn.words = turn.words.trimmed();
    if (turn.words.isEmpty() && !turn.files.isEmpty()) turn.words = AskStore::attachedImageWords;
    if (turn.words.isEmpty() || store.sending_) co_return false;
    store.setSending(true);
    turn.clientId = newUuid();

    const qint64 base = std::max(store.messages_.isEmpty() ? 0 : store.messages_.last().seq, store.cursor_);
    const QString stamp = store.nowStamp();
    AskThreadMessage question;
    question.id = ThreadMerge::localQuestionPrefix + turn.clientId;
    question.seq = base + 1;
    question.at = question.updatedAt = stamp;
    question.role = QStringLiteral("user");
    question.kind = QStringLiteral("question");
    question.title = QStringLiteral("Question");
    question.body = turn.words;
    question.state = QStringLiteral("done");
    const AskThreadMessage placeholder =
        placeholderRow(ThreadMerge::localAnswerPrefix + turn.clientId, base + 2, stamp, turn.agentId);

    if (turn.agentId) {
        store.setLastAgentTurn({question, placeholder});
    } else {
        store.editChat(AskStore::cacheKey(store.chatId_), [&](QList<AskThreadMessage>& list) { list << question << placeholder; });
    }
    store.live_->ingest(placeholder);
    co_return co_await post(std::move(turn), question.id, placeholder.id);
}

QCoro::Task<bool> TurnSender::retry(QString questionId) {
    AskStore& store = store_;
    if (!store.failed_.contains(questionId) || store.sending_) co_return false;
    AskStore::Turn turn = store.failed_.take(questionId);
    Q_EMIT store.changed();
    store.setSending(true);

    qint64 base = store.cursor_;
    if (!store.messages_.isEmpty()) base = store.messages_.last().seq;
    for (const AskThreadMessage& message : std::as_const(store.messages_))
        if (message.id == questionId) {
            base = message.seq;
            break;
        }
    const AskThreadMessage placeholder =
        placeholderRow(ThreadMerge::localAnswerPrefix + turn.clientId + QLatin1Char('-') + newUuid().left(4), base + 1,
                       store.nowStamp(), turn.agentId);

    store.setState(questionId, QStringLiteral("done"));
    if (turn.agentId) {
        QList<AskThreadMessage> rows = store.lastAgentTurn_;
        rows.append(placeholder);
        store.setLastAgentTurn(std::move(rows));
    } else {
        store.editChat(AskStore::cacheKey(store.chatId_), [&](QList<AskThreadMessage>& list) {
            list.append(placeholder);
            ThreadMerge::sortBySeq(list);
        });
    }
    store.live_->ingest(placeholder);
    co_return co_await post(std::move(turn), questionId, placeholder.id);
}

AskTurnBody TurnSender::bodyOf(const AskStore::Turn& turn) {
    const std::optional<AskStore::ModelPick> pick = store_.chatPick_ ? store_.chatPick_() : std::nullopt;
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
    body.pick = pick ? std::nullopt : store_.nextPick_;
    body.sentAt = IsoTimestamp(store_.clock_.now());
    if (pick) body.maker = pick->maker;
    if (!turn.agentId) body.threadId = store_.chatId_;
    return body;
}

// After every co_await the store is checked first: the sender lives exactly as long as its store, so
// `this` may be used again only once `self` is known to live.
QCoro::Task<bool> TurnSender::post(AskStore::Turn turn, QString questionId, QString placeholderId) {
    QPointer<AskStore> self(&store_);
    const AskStore::Ticket asked = store_.ticket();
    const QString chatKey = AskStore::cacheKey(store_.chatId_);
    posting_.insert(placeholderId);

    // A chat kept in full ops by the preferences is confirmed by the owner once per run first.
    if (turn.mode == QLatin1String("bypass")) {
        const QString modeKey = ChatModes::chatKey(turn.agentId, store_.chatId_);
        if (store_.modes_.needsConfirmationToSend(modeKey)) {
            const bool confirmed = co_await store_.modes_.confirmForSend(modeKey);
            if (!self) co_return false;
            if (!self->sameAccount(asked)) {
                posting_.remove(placeholderId);
                co_return false;
            }
            if (!confirmed) {
                fail(turn, questionId, placeholderId, chatKey);
                co_return false;
            }
        }
    }

    const AskTurnBody body = bodyOf(turn);
    // The request runs on a copy of the client: the post finishes even if the store goes away first.
    API api = self->api_;
    self->setNextPick(std::nullopt);  // a quick pick goes with one post only
    if (!turn.agentId && self->chatId_) self->chats_.noteActivity(*self->chatId_, body.sentAt->text(), turn.words);

    const QString path = QStringLiteral("/api/world/ask/thread");
    std::optional<AskTurnStarted> answer;
    std::optional<APIError> failure;
    bool otherFailure = false;
    const QJsonObject posted = body.toJson();
    const double timeout = self->timeouts_.send;
    try {
        answer = co_await api.request<AskTurnStarted>(QStringLiteral("POST"), path, posted, timeout);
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

    posting_.remove(placeholderId);
    if (!self->sameAccount(asked)) co_return false;  // the store was emptied meanwhile
    if (!answer || failure || otherFailure) {
        fail(turn, questionId, placeholderId, chatKey);
        co_return false;
    }
    if (!answer->stored) {
        self->editChat(chatKey, [&](QList<AskThreadMessage>& list) {
            list.removeIf([&](const AskThreadMessage& m) { return m.id == questionId || m.id == placeholderId; });
        });
        if (self->lastAgentTurn_.removeIf([&](const AskThreadMessage& m) { return m.id == questionId || m.id == placeholderId; }) > 0)
            Q_EMIT self->changed();
        self->setError(answer->note.value_or(AskStore::notSetUp));
        self->setSending(false);
        co_return false;
    }
    takeStored(*answer, turn, questionId, placeholderId, chatKey);
    co_return true;
}

void TurnSender::takeStored(const AskTurnStarted& answer, const AskStore::Turn& turn, const QString& questionId,
                            const QString& placeholderId, const QString& chatKey) {
    AskStore& store = store_;
    const bool open = chatKey == AskStore::cacheKey(store.chatId_);
    if (answer.fallbackFrom && open) {
        std::optional<qint64> after;
        if (answer.userMessage) after = answer.userMessage->seq;
        store.addLocalNote(fallbackNotice(answer.engineUsed, *answer.fallbackFrom, answer.fallbackWhy),
                           QStringLiteral("arrow.triangle.branch"), after);
    }
    if (answer.userMessage) store.rowAlias_.insert(answer.userMessage->id, questionId);
    if (answer.assistantMessage) store.rowAlias_.insert(answer.assistantMessage->id, placeholderId);

    QList<AskThreadMessage> rows;
    if (answer.userMessage) rows.append(*answer.userMessage);
    if (answer.assistantMessage) rows.append(*answer.assistantMessage);

    if (!turn.agentId) {
        if (open) {
            store.removeLocalRows({questionId, placeholderId});
            store.apply(rows, false);
            if (answer.cursor && *answer.cursor > store.cursor_) store.setCursor(*answer.cursor);
        } else {
            // The user left the chat while the turn was posted: its cached copy takes the service's rows.
            store.editChat(chatKey, [&](QList<AskThreadMessage>& list) {
                list.removeIf([&](const AskThreadMessage& m) { return m.id == questionId || m.id == placeholderId; });
                for (const AskThreadMessage& row : std::as_const(rows)) {
                    list.removeIf([&](const AskThreadMessage& m) { return m.id == row.id; });
                    list.append(row);
                }
                ThreadMerge::sortBySeq(list);
            });
        }
        if (answer.assistantMessage) store.streamReply(answer.assistantMessage->id);
    } else {
        store.removeLocalRows({questionId, placeholderId});
        for (const AskThreadMessage& row : std::as_const(rows)) store.live_->ingest(row);
        store.setLastAgentTurn(rows);
    }
    store.setError(std::nullopt);
    store.setSending(false);
}

void TurnSender::fail(const AskStore::Turn& turn, const QString& questionId, const QString& placeholderId,
                      const QString& chatKey) {
    AskStore& store = store_;
    posting_.remove(placeholderId);
    store.editChat(chatKey, [&](QList<AskThreadMessage>& list) {
        list.removeIf([&](const AskThreadMessage& m) { return m.id == placeholderId; });
        for (AskThreadMessage& message : list)
            if (message.id == questionId) {
                message.state = QStringLiteral("failed");
                break;
            }
    });
    if (store.lastAgentTurn_.removeIf([&](const AskThreadMessage& m) { return m.id == placeholderId; }) > 0)
        Q_EMIT store.changed();
    for (AskThreadMessage& message : store.lastAgentTurn_)
        if (message.id == questionId) {
            message.state = QStringLiteral("failed");
            Q_EMIT store.changed();
            break;
        }
    store.failed_.insert(questionId, turn);
    Q_EMIT store.changed();
    store.setSending(false);
}
