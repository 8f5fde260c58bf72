#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Stores/Chat/A2UIActionResult.h"
#include "Quorlith/Stores/Chat/CardWork.h"
#include "Quorlith/Stores/Chat/ChatTimeline.h"
#include "Quorlith/Stores/Chat/QueuedTurn.h"
#include "Quorlith/Wire/AskWire.h"
#include "Quorlith/Wire/ChatRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AnswerStream;
class ChatClock;
class ChatModes;
class FollowUpQueue;
class LiveTextBook;
class Notices;
class Preferences;
class ServerChats;
class ThreadFeed;
class ThreadPoller;
class TurnSender;

// The conversation store of the chat with the workspace's bots: the open chat's messages with the
// local rows of turns in flight, the replies being written (through its live text book), the notes
// that exist only on this computer, the turns that failed to post, the waiting turns, and the state of
// the answer streams and the thread event feed. The chat screen and the quick-ask panel share one.
//
// Every batch of messages from the service enters through `apply`, which merges by id, lets the
// service's copies take over the local rows in place, keeps stopped replies frozen and keeps a reply
// that only grows out of `messages` (its text goes to `streamBodies` and the book), so streaming
// never rewrites the list.
//
// The store keeps the state and orchestrates; the work is done by parts that see that state:
// `ThreadMerge` (the merge of a batch, on plain values), `TurnSender` (posting, retrying and keeping
// failed turns), `FollowUpQueue` (waiting turns and follow-ups), `ThreadPoller` (the poll loop and the
// event feed of an open chat), and `AnswerStream`/`ThreadFeed` (the service's event streams).
//
// Staleness: every answer is applied only while the store is still on the chat it was asked for, for
// the same account and business (the account-changed notice empties the store and drops whatever was
// in flight). Concurrency per operation is named at each one.
class AskStore final : public QObject {
    Q_OBJECT
public:
    using Entry = ChatEntry;

    // A turn as the composer hands it over and as a failed post keeps it for a retry.
    struct Turn {
        QString words;
        QList<AskTurnBody::File> files;
        std::optional<QString> agentId;    // the bot the turn is addressed to; none for the main chat
        std::optional<QString> agentName;
        std::optional<QString> engine;
        std::optional<QString> model;
        std::optional<QString> machine;
        std::optional<QString> mode;       // the chat's permission mode, raw
        std::optional<QString> effort;
        QString clientId;                  // given by the store
    };
    using FailedTurn = Turn;

    // A chat as the search and side lists show it.
    struct Conversation {
        QString id;
        QString title;
        QString at;  // the latest activity as the service wrote it, or empty
        friend bool operator==(const Conversation&, const Conversation&) = default;
    };

    struct CachedThread {
        QList<AskThreadMessage> messages;
        qint64 cursor = 0;
    };

    // The catalog's chat pick when it is a model: it replaces the turn's engine, model and pick.
    struct ModelPick {
        QString maker;
        QString model;
    };

    // The feed's state (Ended is `off` after the poll loop stopped).
    enum class FeedState { off, opening, live, waiting, unavailable };

    // `notices`: the context's centre (the account-changed notice clears what this account kept in
    // the preferences). `cardCatalogId`: the one card catalog this service's cards may name
    // (ServiceConfig::cardCatalogID); a card naming another is refused.
    AskStore(API api, ServerChats& chats, ChatModes& modes, Preferences& preferences, ChatClock& clock,
             Notices& notices, QString cardCatalogId, QObject* parent = nullptr);
    ~AskStore() override;

    // The card catalog the chat's cards are read against (the rows that draw them are handed it too).
    [[nodiscard]] const QString& cardCatalogId() const { return cardCatalogId_; }

    void setTimeouts(AskWire::Timeouts timeouts) { timeouts_ = timeouts; }
    // Where the catalog's chat pick comes from (nothing until the model catalog provides one).
    void setChatPickSource(std::function<std::optional<ModelPick>()> source) { chatPick_ = std::move(source); }

    // --- State -----------------------------------------------------------------------------------
    [[nodiscard]] const QList<AskThreadMessage>& messages() const { return messages_; }
    [[nodiscard]] qint64 messagesVersion() const { return messagesVersion_; }
    [[nodiscard]] const QHash<QString, QString>& streamBodies() const { return streamBodies_; }
    [[nodiscard]] qint64 cursor() const { return cursor_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const std::optional<QString>& note() const { return note_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] bool sending() const { return sending_; }
    [[nodiscard]] const QMap<QString, FailedTurn>& failed() const { return failed_; }
    [[nodiscard]] const QList<AskThreadMessage>& lastAgentTurn() const { return lastAgentTurn_; }
    [[nodiscard]] LiveTextBook& live() const { return *live_; }
    [[nodiscard]] const QHash<QString, QString>& rowAlias() const { return rowAlias_; }
    [[nodiscard]] const QList<LocalNote>& localNotes() const { return localNotes_; }
    [[nodiscard]] const std::optional<QString>& chatId() const { return chatId_; }
    [[nodiscard]] const std::optional<QString>& openThreadId() const { return openThreadId_; }
    [[nodiscard]] qint64 floor() const { return 0; }
    [[nodiscard]] std::optional<qint64> ceiling() const { return std::nullopt; }
    [[nodiscard]] bool catchingUp() const { return catchingUp_; }
    [[nodiscard]] const QHash<QString, CachedThread>& threadCache() const { return threadCache_; }
    [[nodiscard]] bool foreground() const { return foreground_; }
    // What the person made on the messages' cards (plans' answers and runs, cards' chosen options).
    [[nodiscard]] CardWork& cardWork() { return cardWork_; }
    void setForeground(bool foreground);
    [[nodiscard]] bool streamUnavailable() const { return streamUnavailable_; }
    [[nodiscard]] const QSet<QString>& streaming() const { return streaming_; }
    [[nodiscard]] bool eventsLive() const { return eventsLive_; }
    [[nodiscard]] bool eventsUnavailable() const { return eventsUnavailable_; }
    [[nodiscard]] qint64 streamCursor() const { return streamCursor_; }
    [[nodiscard]] const std::optional<QString>& nextPick() const { return nextPick_; }
    void setNextPick(std::optional<QString> pick);
    [[nodiscard]] const QHash<QString, JSONValue>& answeredCards() const { return answeredCards_; }
    [[nodiscard]] const QList<QueuedTurn>& queued() const { return queued_; }
    [[nodiscard]] bool followUpsUnsupported() const { return followUpsUnsupported_; }
    [[nodiscard]] FeedState feedState() const;

    // --- Merging ---------------------------------------------------------------------------------
    // Merges a batch from the service into `messages`.
    void apply(const QList<AskThreadMessage>& batch, bool animated);
    // True when `after` only appends messages after the last of `before`.
    [[nodiscard]] static bool isAppendOnly(const QList<AskThreadMessage>& before, const QList<AskThreadMessage>& after);

    // --- Sending ---------------------------------------------------------------------------------
    // Shows the turn at once as a question and a placeholder reply and posts it. The value tells
    // whether the service stored it; false at once for an empty turn or while a post runs.
    // Concurrency: queue of one: `sending` holds further sends and retries off until the post ends.
    QCoro::Task<bool> send(Turn turn);
    // Posts a failed turn again with its client id and a new placeholder. Same policy as `send`.
    QCoro::Task<bool> retry(QString questionId);
    void setState(const QString& id, const QString& state);
    void removeLocalRows(const QList<QString>& ids);

    // --- Loading ---------------------------------------------------------------------------------
    [[nodiscard]] QString threadPath(qint64 since) const;
    // The first load: the launch snapshot first (main chat), then the service.
    // Concurrency: parallel; nothing is cancelled. Loads of one chat are latest wins: the whole thread
    // an earlier load brings, landing after a later one's, is dropped (it would set messages back to
    // what they were). Catch-ups merge by id and the larger cursor wins; an answer for a chat the user
    // left is dropped.
    QCoro::Task<> load();
    // Catches the open chat up from `cursor`. Same policy as `load`; failures are dropped.
    QCoro::Task<> fetchNewer();
    // Loads an empty chat or catches one up, showing `catchingUp` when that takes 0.25 s or more.
    QCoro::Task<> refreshThread();

    // --- Keeping current -------------------------------------------------------------------------
    // Starts the poll loop (and the event feed) of an open chat screen; it runs until stopPolling.
    // Concurrency: latest wins: a second start replaces the running loop; stop cuts its sleep short
    // and closes the feed.
    void pollWhileOpen();
    void stopPolling();
    [[nodiscard]] bool polling() const { return pollRunning_; }
    // The reply of the open chat being written now (the newest, with a sequence above 0).
    [[nodiscard]] std::optional<AskThreadMessage> workingMessage() const;
    [[nodiscard]] bool hasWorkingMessage() const;

    // --- Chats -----------------------------------------------------------------------------------
    [[nodiscard]] QList<Conversation> conversations() const;
    // Asks the service for a new chat and switches to it. Concurrency: parallel; the switch happens
    // whatever chat is open by then (not across accounts).
    QCoro::Task<bool> newChat();
    void switchChat(std::optional<QString> id);
    void addLocalNote(const QString& text, const QString& symbol, std::optional<qint64> position = std::nullopt);
    void mergeAgentThread(const QList<AskThreadMessage>& thread);

    // --- Streams ---------------------------------------------------------------------------------
    // Opens the answer stream of a reply. Concurrency: one stream per reply id; several replies may
    // stream at once. Nothing outside cancels it; the account notice closes every stream.
    void streamReply(const QString& replyId);

    // --- Cards -----------------------------------------------------------------------------------
    // Posts a card's answer and says how it went. Concurrency: parallel; each answer applies only
    // its own card.
    QCoro::Task<A2UIActionResult> answerCard(A2UIActionRequest request, std::optional<QString> agentId);

    // --- Waiting turns and follow-ups ------------------------------------------------------------
    [[nodiscard]] bool isBusy(const std::optional<QString>& agentId) const;
    // Queues a turn and offers it to the running reply as a follow-up. Concurrency: parallel, one
    // attempt per queued turn, never cancelled; each removes only its own turn.
    void enqueueTurn(const QString& words, const QList<AskTurnBody::File>& files, const std::optional<QString>& agentId);
    void removeQueuedTurn(const QUuid& id);
    // Takes every waiting turn of a bot and combines them into one (words joined by a blank line, at
    // most four files; files beyond four wait as a further turn).
    struct CombinedTurn {
        QString words;
        QList<AskTurnBody::File> files;
    };
    std::optional<CombinedTurn> takeQueuedTurns(const std::optional<QString>& agentId);

    // --- Stopping --------------------------------------------------------------------------------
    // Freezes the running reply at the text shown and asks the service to stop it. Concurrency:
    // parallel; each stop works on the reply it found. The request waits up to 5 s for the reply's
    // service id while its post runs, is made once, and a stop that never got through says so in the chat.
    void stop();

    // --- Timeline --------------------------------------------------------------------------------
    [[nodiscard]] const QList<Entry>& timeline() const;

    static inline const QString notSetUp = QStringLiteral("Chat is not set up on this workspace yet.");
    static inline const QString newChatFailed =
        QStringLiteral("A new chat could not be started, so you are still in this one. Nothing changed.");
    static inline const QString stopNotDelivered =
        QStringLiteral("The stop did not reach quorlith, so the bot may still be working on this reply.");
    static inline const QString cardNotSent = QStringLiteral("That did not send. Try again.");
    static inline const QString cardNoConnection = QStringLiteral("That did not send. Check your connection and try again.");
    static inline const QString attachedImageWords = QStringLiteral("(see the attached image)");

Q_SIGNALS:
    // An observed field changed.
    void changed();
    // `messages` was assigned a different list; `animated` when it only appended after the last.
    // Always followed by `changed`: a reader of the whole state listens to that one alone.
    void messagesChanged(bool animated);

private:
    // The parts the store's work is split into; they work on the state the store keeps.
    friend class AnswerStream;
    friend class FollowUpQueue;
    friend class ThreadFeed;
    friend class ThreadPoller;
    friend class TurnSender;

    // What an answer must still match to be applied.
    struct Ticket {
        quint64 epoch = 0;
        std::optional<QString> chatId;
        std::optional<QString> business;
    };
    [[nodiscard]] Ticket ticket() const;
    [[nodiscard]] bool sameAccount(const Ticket& ticket) const;
    [[nodiscard]] bool sameChat(const Ticket& ticket) const;
    [[nodiscard]] static QString cacheKey(const std::optional<QString>& chatId) {
        return chatId.value_or(QStringLiteral("main"));
    }

    void setMessages(QList<AskThreadMessage> messages, bool animated = false);
    void setCursor(qint64 cursor);
    void setLoaded(bool loaded);
    void setNote(std::optional<QString> note);
    void setError(std::optional<QString> error);
    void setSending(bool sending);
    void setLastAgentTurn(QList<AskThreadMessage> turn);
    void setCatchingUp(bool catchingUp);
    void setFollowUpsUnsupported(bool unsupported);
    void learnThread(const std::optional<QString>& chatId, const std::optional<QString>& threadId);

    // Positions of the messages by id (the first of equal ids), kept while `messages` is unchanged.
    [[nodiscard]] const QHash<QString, qsizetype>& messageIndex() const;
    [[nodiscard]] QString nowStamp() const;

    // Whether an error says the service has no such route (for the statuses given, beyond 404 kinds).
    [[nodiscard]] static bool isMissingRoute(const APIError& error, std::initializer_list<int> statuses);
    // Edits the messages of a chat: the open one, or its cached copy when the user has left it.
    void editChat(const QString& chatKey, const std::function<void(QList<AskThreadMessage>&)>& edit);

    QCoro::Task<> stopOnServer(QString replyId, qint64 replySeq);
    void applyCardAnswer(const A2UIActionResponse& answer, const QString& messageId, const std::optional<QString>& agentId,
                         const Ticket& ticket);

    // A message that arrived on the feed.
    void takeFeedMessage(AskThreadMessage message);
    [[nodiscard]] bool belongsToOpenChat(const AskThreadMessage& message) const;
    void streamEnded(const QString& replyId);

    void clearForAccount();

    API api_;
    QString cardCatalogId_;
    ServerChats& chats_;
    ChatModes& modes_;
    Preferences& preferences_;
    ChatClock& clock_;
    AskWire::Timeouts timeouts_;
    std::function<std::optional<ModelPick>()> chatPick_;

    QList<AskThreadMessage> messages_;
    qint64 messagesVersion_ = 0;
    QHash<QString, QString> streamBodies_;
    struct TimelineKey {
        qint64 version = 0;
        qint64 floor = 0;
        std::optional<qint64> ceiling;
        qsizetype notes = 0;
        qsizetype aliases = 0;
        friend bool operator==(const TimelineKey&, const TimelineKey&) = default;
    };
    // The timeline's builder, kept to go on when the chat only grew at its end: `grewAt` is the
    // version after such a change and `grewFrom` the number of messages before it.
    mutable std::optional<std::pair<TimelineKey, ChatTimeline::Builder>> timelineCache_;
    qint64 grewAt_ = -1;
    qsizetype grewFrom_ = 0;
    qint64 cursor_ = 0;
    bool loaded_ = false;
    std::optional<QString> note_;
    std::optional<QString> error_;
    // The reads of each chat's thread (by cacheKey), whole loads and catch-ups from the cursor alike,
    // numbered as they leave. Their answers can land in either order: one that lands after a read
    // that left later has landed brings older copies of what that read brought.
    struct ThreadReads {
        ReadOrder order;
        quint64 wholeLanded = 0;  // the newest whole-thread load that landed
    };
    QHash<QString, ThreadReads> reads_;
    // Of a late read's messages, those the chat does not hold yet: what it holds came from a newer read.
    [[nodiscard]] QList<AskThreadMessage> notHeld(const QList<AskThreadMessage>& batch) const;
    bool sending_ = false;
    QMap<QString, FailedTurn> failed_;
    QList<AskThreadMessage> lastAgentTurn_;
    LiveTextBook* live_;
    QHash<QString, QString> rowAlias_;
    QList<LocalNote> localNotes_;
    std::optional<QString> chatId_;
    std::optional<QString> openThreadId_;
    bool catchingUp_ = false;
    QHash<QString, CachedThread> threadCache_;
    bool foreground_ = true;
    bool streamUnavailable_ = false;
    QSet<QString> streaming_;
    bool eventsLive_ = false;
    bool eventsUnavailable_ = false;
    qint64 streamCursor_ = 0;
    std::optional<QString> nextPick_;
    QHash<QString, JSONValue> answeredCards_;
    QList<QueuedTurn> queued_;
    bool followUpsUnsupported_ = false;
    CardWork cardWork_;

    // The service's thread id of each chat once learned (key: chat id or "main"), so that a switch back
    // to a chat keeps telling its feed messages from those of other chats.
    QHash<QString, QString> threadIds_;
    mutable QHash<QString, qsizetype> index_;
    mutable qint64 indexVersion_ = -1;
    // Bumped when the account or business changes.
    quint64 epoch_ = 0;
    bool pollRunning_ = false;
    QHash<QString, QPointer<AnswerStream>> streams_;

    std::unique_ptr<TurnSender> sender_;
    std::unique_ptr<FollowUpQueue> followUps_;
    std::unique_ptr<ThreadPoller> poller_;
};
