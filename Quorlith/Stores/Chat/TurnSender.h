#pragma once

#include "Quorlith/Stores/Chat/AskStore.h"

#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

// The chat store's posting of turns: a turn shows at once as its question and a placeholder reply,
// is posted, and then either the service's rows take the local ones over or the question stays as a
// failed turn the user can send again. The rows and the failed turns are the store's; the sender
// keeps only the placeholders whose post runs.
//
// Concurrency: a queue of one. The store's `sending` holds further sends and retries off until the
// running post ends. A post runs on a copy of the client, so it finishes even when the store goes;
// its answer then goes nowhere.
class TurnSender final {
public:
    explicit TurnSender(AskStore& store);

    QCoro::Task<bool> send(AskStore::Turn turn);
    QCoro::Task<bool> retry(QString questionId);

    // Whether the post that made this placeholder still runs: a stop waits for its service id meanwhile.
    [[nodiscard]] bool posting(const QString& placeholderId) const { return posting_.contains(placeholderId); }
    // Forgets the posts in flight (their answers are dropped by the store's account check).
    void clear() { posting_.clear(); }

private:
    QCoro::Task<bool> post(AskStore::Turn turn, QString questionId, QString placeholderId);
    [[nodiscard]] AskTurnBody bodyOf(const AskStore::Turn& turn);
    // Takes in the answer of a stored turn.
    void takeStored(const AskTurnStarted& answer, const AskStore::Turn& turn, const QString& questionId,
                    const QString& placeholderId, const QString& chatKey);
    void fail(const AskStore::Turn& turn, const QString& questionId, const QString& placeholderId, const QString& chatKey);

    AskStore& store_;
    QSet<QString> posting_;
};
