#pragma once

#include "Quorlith/Wire/ChatRecords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class LiveTextBook;

// The merge of a batch of the service's messages into a chat's list, on plain values: no network,
// no signals. The chat store runs it on its own list; tests run it on lists they build.
//
// Messages merge by id and the list stays sorted by sequence number. The service's copy of a turn in
// flight takes over its local question ("local-q-<client id>") and placeholder reply ("local-a-..."),
// remembered in `rowAlias` so the rows keep their identity on screen. A stopped reply keeps the text
// the user saw when stopping. A reply that only grows leaves the list alone: its text goes to
// `streamBodies` (and the live text book), so streaming never rewrites the list. A working copy whose
// `updatedAt` alone moved beside its text counts as only growing.
//
// The list is never copied: replacements are noted by position, removals and additions apart, and
// written into the list once at the end, so a catch-up of one message into a long chat costs the batch.
class ThreadMerge final {
public:
    // What the merge reads beside the list; each part is "none" unless the caller gives it.
    struct Context {
        // Replies whose answer stream is open: their streamed text wins over a shorter body.
        const QSet<QString>* streaming = nullptr;
        // Card answers the user gave, by surface id: they replace the open cards of the same surface.
        const QHash<QString, JSONValue>* answeredCards = nullptr;
        // Local questions kept as failed turns: the service's copy of a question never takes them over.
        std::function<bool(const QString& questionId)> failed;
        // The replies' live text: which are stopped, and the text a stopped reply keeps. The merge folds
        // every message it takes into it, in batch order.
        LiveTextBook* live = nullptr;
    };

    // What a merge did to the list.
    struct Outcome {
        bool written = false;      // the list was written (it may still compare equal)
        bool appendOnly = false;   // only additions, all after the last message there was
        bool positionsHold = false;  // nothing left and no re-sort: the old messages kept their positions
        bool onlyAddedAfter = false;  // the old messages are as they were; new ones came after all of them
    };

    // `positions`: the position of each message of `messages` by id (the first of equal ids), see
    // `positions()`. It is read only; once the list is written it no longer holds unless the outcome
    // says so (and then only for the messages that were there before).
    ThreadMerge(QList<AskThreadMessage>& messages, const QHash<QString, qsizetype>& positions,
                QHash<QString, QString>& rowAlias, QHash<QString, QString>& streamBodies, Context context);

    Outcome apply(const QList<AskThreadMessage>& batch);

    // The position of each message by id (the first of equal ids).
    [[nodiscard]] static QHash<QString, qsizetype> positions(const QList<AskThreadMessage>& messages);
    // True when `after` only appends messages after the last of `before`.
    [[nodiscard]] static bool isAppendOnly(const QList<AskThreadMessage>& before, const QList<AskThreadMessage>& after);
    // Sorts by sequence number, keeping the order of equal ones.
    static void sortBySeq(QList<AskThreadMessage>& messages);
    // `rows` with each message that `thread` also holds (by id, its first copy) replaced by that copy.
    [[nodiscard]] static QList<AskThreadMessage> refreshed(QList<AskThreadMessage> rows, const QList<AskThreadMessage>& thread);

    // Whether a row is one of this computer's own (a turn's question or placeholder before the service named it).
    [[nodiscard]] static bool isLocalRow(const QString& id) { return id.startsWith(QLatin1String("local-")); }

    static inline const QString localQuestionPrefix = QStringLiteral("local-q-");
    static inline const QString localAnswerPrefix = QStringLiteral("local-a-");

private:
    [[nodiscard]] AskThreadMessage withAnsweredCards(const AskThreadMessage& message) const;

    QList<AskThreadMessage>& messages_;
    const QHash<QString, qsizetype>& positions_;
    QHash<QString, QString>& rowAlias_;
    QHash<QString, QString>& streamBodies_;
    Context context_;
};
