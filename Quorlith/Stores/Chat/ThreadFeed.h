#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class AskStore;
class ServerEventStream;
struct ServerEvent;

// The thread event feed: one event stream on which the service pushes every new or changed message
// of the workspace's chats ("message" events). It keeps its position (`after`, and the last event id
// sent as "Last-Event-ID") so a reopened stream continues where the last one stopped.
//
//   opening ──first event──▶ live
//   opening/live ──stream closed──▶ opening (reopened at once)
//   opening/live ──error──▶ waiting ──3 s──▶ opening
//   opening/live ──404/405/501/missing route──▶ unavailable (for the store's life; polling goes on)
//   any ──stop──▶ ended
//
// Owned by the store's poll loop; the messages themselves are handed to the store.
class ThreadFeed final : public QObject {
    Q_OBJECT
public:
    enum class State { opening, live, waiting, unavailable, ended };

    explicit ThreadFeed(AskStore& store);
    ~ThreadFeed() override;

    void start();
    void stop();
    [[nodiscard]] State state() const { return state_; }

    static constexpr int retryMs = 3000;

private:
    void open();
    void onEvent(const ServerEvent& event);
    void onEnded();

    AskStore& store_;
    QPointer<ServerEventStream> stream_;
    std::optional<QString> lastEventId_;
    State state_ = State::opening;
    quint64 wait_ = 0;  // bumped by each open and by stop: a pending retry of an older wait does nothing
};
