#pragma once

#include "Quorlith/Stores/Chat/AskStore.h"

#include <QUuid>
#include <qcoro/qcorotask.h>

#include <optional>

// The chat store's waiting turns: a turn the user sends while a reply is running waits in the store's
// `queued`, is offered to that reply as a follow-up, and otherwise goes out with the other waiting
// turns of its bot once the reply ends. The list is the store's; the queue works on it.
//
// Concurrency: parallel, one offer per queued turn, never cancelled; each offer removes only its own
// turn, and an answer that comes back for another account is dropped.
class FollowUpQueue final {
public:
    explicit FollowUpQueue(AskStore& store);

    // Whether a turn for this bot (none: the main chat) would have to wait now.
    [[nodiscard]] bool isBusy(const std::optional<QString>& agentId) const;
    void enqueue(const QString& words, const QList<AskTurnBody::File>& files, const std::optional<QString>& agentId);
    void remove(const QUuid& id);
    // Takes every waiting turn of a bot and combines them into one (words joined by a blank line, at
    // most four files; files beyond four wait as a further turn).
    std::optional<AskStore::CombinedTurn> take(const std::optional<QString>& agentId);

    static constexpr qsizetype fileLimit = 4;

private:
    // Offers a waiting turn to the running reply; a turn whose reply the service does not know yet waits.
    QCoro::Task<> offer(QueuedTurn turn);

    AskStore& store_;
};
