#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>

class AskStore;
class ServerEventStream;
struct ServerEvent;

// The answer stream of one reply: its text arrives as "delta" (a piece), "reset" (the whole text so
// far), "done" (the final state) and "again" (the service asks for a reconnect once it closes).
//
//   open ──delta/reset──▶ open
//   open ──done──▶ done: final state applied, chat caught up, stream dropped
//   open ──closed after "again"──▶ open again, from the held text's length with the last event id
//   open ──closed──▶ closed (the feed or a catch-up brings the rest)
//   open ──error──▶ failed (404/405/501/missing route: no stream for the rest of the store's life)
//
// The held text is counted in UTF-16 units, as the service counts "after". The object belongs to the
// store and deletes itself when it ends.
class AnswerStream final : public QObject {
    Q_OBJECT
public:
    enum class State { open, done, closed, failed };

    AnswerStream(AskStore& store, QString replyId);
    ~AnswerStream() override;

    // Opens the stream (the store has already put the id into `streaming`).
    void start();
    // Closes it without a word (the store is being emptied).
    void cancel();

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] const QString& replyId() const { return replyId_; }
    // The reply's text as this stream has taken it in so far. Pieces that arrive before the reply's
    // message is known wait here and reach the store with the next piece once it is.
    [[nodiscard]] QString runningText() const { return running_; }

    // Whether an error means the service offers no answer stream at all.
    [[nodiscard]] static bool meansUnavailable(const std::exception_ptr& error);

private:
    void open();
    void onEvent(const ServerEvent& event);
    void onEnded();
    void finish(State state);
    // The text the store holds for the reply: its stream body, else the message's body, else "".
    [[nodiscard]] QString heldText() const;

    AskStore& store_;
    QString replyId_;
    QString running_;
    std::optional<QString> lastEventId_;
    bool again_ = false;
    // The store holds as much of the reply as it shows; the rest stays in running_ until it is done.
    bool heldShown_ = false;
    State state_ = State::open;
    QPointer<ServerEventStream> stream_;
};
