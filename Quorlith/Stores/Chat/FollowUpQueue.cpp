/*
 * Works directly on the store's `queued_` list. `enqueue` appends a turn and starts an offer to
 * the running reply; an accepted offer removes its turn, and a failed or refused one leaves it for
 * `take`, which merges a bot's waiting turns into one. An offer suspends during its request, so
 * afterwards it checks that the store and account are still the same.
 */
#include "Quorlith/Stores/Chat/FollowUpQueue.h"

#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/ThreadMerge.h"

#include <QPointer>

#include <algorithm>

FollowUpQueue::FollowUpQueue(AskStore& store) : store_(store) {}

bool FollowUpQueue::isBusy(const std::optional<QString>& agentId) const {
    if (store_.sending_) return true;
    if (agentId)
        return std::any_of(store_.lastAgentTurn_.cbegin(), store_.lastAgentTurn_.cend(), [&](const AskThreadMessage& m) {
            // A working reply that names no employee holds up every bot.
            return m.isWorking() && (!m.employeeId || m.employeeId == agentId);
        });
    return store_.workingMessage().has_value();
}

void FollowUpQueue::enqueue(const QString& words, const QList<AskTurnBody::File>& files, const std::optional<QString>& agentId) {
    QueuedTurn turn{QUuid::createUuid(), words.trimmed(), files, agentId};
    store_.queued_.append(turn);
    // Told before the offer starts, so the waiting turn can be shown without the network.
    Q_EMIT store_.changed();
    offer(std::move(turn));
}

QCoro::Task<> FollowUpQueue::offer(QueuedTurn turn) {
    AskStore& store = store_;
    if (store.followUpsUnsupported_) co_return;
    std::optional<AskThreadMessage> reply;
    if (turn.agentId) {
        for (auto it = store.lastAgentTurn_.crbegin(); it != store.lastAgentTurn_.crend(); ++it)
            if (it->isWorking()) {
                reply = *it;
                break;
            }
    } else {
        reply = store.workingMessage();
    }
    if (!reply || ThreadMerge::isLocalRow(reply->id)) co_return;  // the service does not know a placeholder: the turn waits

    QPointer<AskStore> self(&store);
    // Remembers the account and chat as they are now, to compare with after the wait.
    const AskStore::Ticket asked = store.ticket();
    AskWire::FollowUpBody body{reply->id, turn.words, turn.clientId(), std::nullopt};
    if (!turn.files.isEmpty()) body.attachments = turn.files;
    // A copy in the coroutine's own frame, since the store may be destroyed while the request
    // runs.
    API api = store.api_;
    std::optional<AskWire::Took> took;
    const QJsonObject posted = body.toJson();
    try {
        took = co_await api.request<AskWire::Took>(QStringLiteral("POST"), QStringLiteral("/api/world/ask/thread/follow-up"),
                                                    posted, store.timeouts_.followUp);
    } catch (const APIError& error) {
        // A 404 or 405 that counts as a missing route stops later offers too. After other errors
        // only this offer ends, and the turn stays queued.
        if (self && self->sameAccount(asked) && AskStore::isMissingRoute(error, {404, 405}))
            self->setFollowUpsUnsupported(true);
        co_return;
    } catch (...) {
        co_return;
    }
    // From here on only through `self`: the queue lives as long as the store, which may be gone.
    if (!self || !self->sameAccount(asked)) co_return;
    if (took->accepted == false) co_return;
    // Removed by id, whether or not the answer carries a message to show.
    self->removeQueuedTurn(turn.id);
    if (!took->userMessage) co_return;
    if (turn.agentId) self->live_->ingest(*took->userMessage);
    else if (self->sameChat(asked)) self->apply({*took->userMessage}, false);
}

void FollowUpQueue::remove(const QUuid& id) {
    store_.queued_.removeIf([&](const QueuedTurn& turn) { return turn.id == id; });
    Q_EMIT store_.changed();
}

std::optional<AskStore::CombinedTurn> FollowUpQueue::take(const std::optional<QString>& agentId) {
    QList<QueuedTurn> taken;
    QList<QueuedTurn> rest;
    for (const QueuedTurn& turn : std::as_const(store_.queued_)) (turn.isFor(agentId) ? taken : rest).append(turn);
    // Nothing taken means nothing changed, so no signal is sent.
    if (taken.isEmpty()) return std::nullopt;
    AskStore::CombinedTurn combined;
    QStringList words;
    for (const QueuedTurn& turn : std::as_const(taken)) {
        // A turn of files alone adds no empty paragraph.
        if (!turn.words.isEmpty()) words.append(turn.words);
        combined.files += turn.files;
    }
    combined.words = words.join(QStringLiteral("\n\n"));
    // At most four files go in one turn; the others wait as a further turn of the same bot, not lost.
    if (combined.files.size() > fileLimit) {
        // With six files, four go now and two wait in a wordless turn behind the turns of other
        // bots.
        rest.append(QueuedTurn{QUuid::createUuid(), QString(), combined.files.mid(fileLimit), agentId});
        combined.files = combined.files.first(fileLimit);
    }
    store_.queued_ = std::move(rest);
    Q_EMIT store_.changed();
    return combined;
}
