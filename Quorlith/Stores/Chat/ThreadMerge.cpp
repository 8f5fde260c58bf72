/*
 * Folds a batch into the list in two passes and one write. The first pass pairs new user messages
 * with waiting local questions and records the aliases; the second takes the messages in batch
 * order, settles their cards and text and decides whether the list has to change. Both note their
 * results apart and look messages up through those notes, so a later message sees what an earlier
 * one did. The notes are positions in the list, which therefore stays untouched until the end, and
 * the position index must match the list when the merge starts.
 */
#include "Quorlith/Stores/Chat/ThreadMerge.h"

#include "Quorlith/Stores/Chat/A2UIActionResult.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"

#include <algorithm>

namespace {

// Two "working" copies that differ only in their text and in when the service last touched them
// (`updatedAt`, which nothing shows and which moves with every token).
bool differOnlyInBody(const AskThreadMessage& a, AskThreadMessage b) {
    // b is a private copy, so both fields can be levelled and the records compared whole; a
    // difference in the state, for example, still counts.
    b.body = a.body;
    b.updatedAt = a.updatedAt;
    return a == b;
}

bool bySeq(const AskThreadMessage& a, const AskThreadMessage& b) { return a.seq < b.seq; }

}

ThreadMerge::ThreadMerge(QList<AskThreadMessage>& messages, const QHash<QString, qsizetype>& positions,
                         QHash<QString, QString>& rowAlias, QHash<QString, QString>& streamBodies, Context context)
    : messages_(messages), positions_(positions), rowAlias_(rowAlias), streamBodies_(streamBodies), context_(std::move(context)) {}

QHash<QString, qsizetype> ThreadMerge::positions(const QList<AskThreadMessage>& messages) {
    QHash<QString, qsizetype> index;
    index.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (!index.contains(messages.at(i).id)) index.insert(messages.at(i).id, i);
    return index;
}

void ThreadMerge::sortBySeq(QList<AskThreadMessage>& messages) { std::stable_sort(messages.begin(), messages.end(), bySeq); }

bool ThreadMerge::isAppendOnly(const QList<AskThreadMessage>& before, const QList<AskThreadMessage>& after) {
    if (before.isEmpty() || after.size() <= before.size()) return false;
    QSet<QString> old;
    old.reserve(before.size());
    for (const AskThreadMessage& message : before) old.insert(message.id);
    // The list before must be sorted, so that its last message has the highest number. With 3 and
    // 5 before, a new 6 passes, while a new 4 or another 5 does not.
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
    // The later list can be longer without holding a new id, when it repeats one.
    if (!added) return false;
    for (const QString& id : std::as_const(old))
        if (!kept.contains(id)) return false;
    return true;
}

QList<AskThreadMessage> ThreadMerge::refreshed(QList<AskThreadMessage> rows, const QList<AskThreadMessage>& thread) {
    // The pointers lead into thread, which must not change while the map is in use.
    QHash<QString, const AskThreadMessage*> byId;
    for (const AskThreadMessage& message : thread)
        if (!byId.contains(message.id)) byId.insert(message.id, &message);
    for (AskThreadMessage& message : rows)
        if (auto found = byId.constFind(message.id); found != byId.constEnd()) message = **found;
    return rows;
}

AskThreadMessage ThreadMerge::withAnsweredCards(const AskThreadMessage& incoming) const {
    AskThreadMessage message = incoming;
    if (!context_.answeredCards || context_.answeredCards->isEmpty()) return message;
    for (JSONValue& surface : message.surfaces) {
        // Only a card that is still open takes the user's answer; one that arrives closed keeps
        // the service's content.
        if (!cardIsOpen(surface)) continue;
        const std::optional<QString> id = cardSurfaceId(surface);
        if (!id) continue;
        if (auto answered = context_.answeredCards->constFind(*id); answered != context_.answeredCards->constEnd())
            surface = *answered;
    }
    return message;
}

ThreadMerge::Outcome ThreadMerge::apply(const QList<AskThreadMessage>& batch) {
    if (batch.isEmpty()) return {};

    const QHash<QString, qsizetype>& index = positions_;
    QHash<qsizetype, AskThreadMessage> replaced;
    QSet<qsizetype> removed;
    QList<AskThreadMessage> added;
    // A first load becomes the list itself: room to spare, so the next message does not move them all.
    added.reserve(messages_.isEmpty() ? batch.size() + batch.size() / 8 + 8 : batch.size());
    QHash<QString, qsizetype> addedIndex;
    addedIndex.reserve(batch.size());
    bool dirty = false;

    // Answers as if the notes so far were already written: an added message first, nothing for a
    // removed position, then the replacement, then the list. The pointer leads into those
    // containers, so it must not be used after the next put.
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
            // The index is noted before the append, so the first added message gets 0, and the id
            // is copied before the message is moved away.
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
    // The walk over the whole list is made only when the batch has a user message that is neither
    // listed nor aliased.
    if (offersUsers) {
        for (const AskThreadMessage& message : std::as_const(messages_))
            if (message.id.startsWith(localQuestionPrefix) && !(context_.failed && context_.failed(message.id)))
                localQuestions.append(message.id);
    }
    for (const AskThreadMessage& user : batch) {
        if (localQuestions.isEmpty()) break;
        if (user.role != QLatin1String("user") || find(user.id) || rowAlias_.contains(user.id)) continue;
        std::optional<QString> match;
        // A client id names its question exactly. When no waiting question has it, the text is not
        // tried instead, so equal questions are not mixed up.
        if (user.clientId) {
            const QString wanted = localQuestionPrefix + *user.clientId;
            if (localQuestions.contains(wanted)) match = wanted;
        } else {
            // Without a client id the earliest waiting question with the same text is taken. Of
            // two "yes" at 11 and 12 the first copy takes 11; that one then leaves the waiting
            // list, and the next copy takes 12.
            const AskThreadMessage* best = nullptr;
            for (const QString& id : std::as_const(localQuestions)) {
                const AskThreadMessage* candidate = find(id);
                if (candidate && candidate->body == user.body && (!best || candidate->seq < best->seq)) best = candidate;
            }
            if (best) match = best->id;
        }
        if (!match) continue;
        // The question and its placeholder share this ending: "local-q-7" leads to "local-a-7".
        const QString suffix = match->mid(localQuestionPrefix.size());
        rowAlias_.insert(user.id, *match);
        take(*match);
        localQuestions.removeAll(*match);
        // Only the first reply to this question in the batch is looked at; it takes over the
        // placeholder if it is not listed yet and the placeholder still is.
        for (const AskThreadMessage& reply : batch) {
            if (reply.role != QLatin1String("assistant") || reply.replyTo != user.id) continue;
            const QString placeholder = localAnswerPrefix + suffix;
            if (!find(reply.id) && find(placeholder)) {
                rowAlias_.insert(reply.id, placeholder);
                take(placeholder);
            }
            break;
        }
        dirty = true;
    }

    static const QSet<QString> noneStopped;
    LiveTextBook* live = context_.live;
    for (const AskThreadMessage& incoming : batch) {
        AskThreadMessage message = withAnsweredCards(incoming);
        const QString alias = rowAlias_.value(message.id);
        // Read anew for each message: a stop noted for an earlier one of the batch counts.
        const QSet<QString>& stopped = live ? live->stopped() : noneStopped;
        if (stopped.contains(message.id) || (!alias.isEmpty() && stopped.contains(alias))) {
            // A stopped reply keeps the text the user saw when stopping, whatever the service sends later.
            // (Stopped ids only come from the book, so `live` is set here.)
            live->markStopped(message.id);
            // The kept text is looked for in the list, then in the book under the service's id,
            // then under the local id the row had before. If none has it, the incoming text stays.
            if (const AskThreadMessage* existing = find(message.id)) {
                message.body = existing->body;
            } else if (live->entryFor(message.id)) {
                message.body = live->shownText(message);
            } else if (!alias.isEmpty() && live->entryFor(alias)) {
                AskThreadMessage local = message;
                local.id = alias;
                message.body = live->shownText(local);
            }
            // A late copy that still says "working" would set the stopped row going again.
            if (message.isWorking()) message.state = QStringLiteral("stopped");
            const AskThreadMessage* existing = find(message.id);
            if (!existing || *existing != message) put(std::move(message));
            continue;
        }
        // The streamed text wins only when it continues the incoming one: "Hello wor" replaces
        // "Hello", but not "Help".
        if (context_.streaming && context_.streaming->contains(message.id) && message.isWorking()) {
            const auto streamed = streamBodies_.constFind(message.id);
            if (streamed != streamBodies_.constEnd() && streamed->size() > message.body.size() &&
                streamed->startsWith(message.body))
                message.body = *streamed;
        }
        // Done before the comparisons below, so the book also gets messages that leave the list as
        // it is.
        if (live) live->ingest(message);
        if (const AskThreadMessage* existing = find(message.id)) {
            if (*existing == message) continue;
            if (existing->isWorking() && message.isWorking() && differOnlyInBody(*existing, message)) {
                // Only growing: the text lives in streamBodies and the book, the list stays as it is.
                const auto stored = streamBodies_.constFind(message.id);
                // The stored text is replaced only by a longer one, so a late, shorter copy does
                // not take words back.
                if ((stored == streamBodies_.constEnd() && !message.body.isEmpty()) ||
                    (stored != streamBodies_.constEnd() && stored->size() < message.body.size()))
                    streamBodies_.insert(message.id, message.body);
                continue;
            }
            // A reply no longer working carries its text in the list, so the streamed copy is
            // dropped.
            if (!message.isWorking()) streamBodies_.remove(message.id);
        }
        put(std::move(message));
    }

    if (!dirty) return {};

    // Append-only (only additions, all after the last message): what may be animated. The list is
    // written in place; it is sorted only when the result is out of order.
    Outcome outcome;
    outcome.written = true;
    // Read before the list is written, since the additions are measured against the old end: after
    // 12, a new 13 is an append and another 12 is not.
    const qint64 lastSeq = messages_.isEmpty() ? 0 : messages_.last().seq;
    outcome.appendOnly = !messages_.isEmpty() && !added.isEmpty() && removed.isEmpty() &&
                         std::all_of(added.cbegin(), added.cend(), [&](const AskThreadMessage& m) { return m.seq > lastSeq; });

    // A replaced message still allows appendOnly but not this, because an old message changed.
    outcome.onlyAddedAfter = outcome.appendOnly && replaced.isEmpty();
    // Replacements go in before removals close the gaps: once position 1 is gone, the message
    // noted at 2 would sit at 1.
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
    const bool sorted = std::is_sorted(messages_.cbegin(), messages_.cend(), bySeq);
    if (!sorted) sortBySeq(messages_);
    // The sort check matters even without removals, since a replacement may bring a different
    // sequence number.
    outcome.positionsHold = removed.isEmpty() && sorted;
    return outcome;
}
