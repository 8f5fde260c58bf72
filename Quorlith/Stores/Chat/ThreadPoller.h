#pragma once

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class AskStore;
class ChatAlarm;
class ThreadFeed;

// Keeps the open chat current while its screen shows: the thread event feed, and a poll loop that
// catches the chat up (every 0.3 s while a reply is being written; every 15 s while the feed is live;
// else every 2 s) and reads the chat list again once it
// is older than 30 s. While the window is in the background nothing is fetched and no timer runs: the
// loop waits for the foreground and then takes up its cadence with a full interval.
//
// Concurrency: latest wins. A second start replaces the running loop; stop cuts its sleep short and
// closes the feed. The loop's state (`polling`, `foreground`, the feed's flags) is the store's.
class ThreadPoller final {
public:
    explicit ThreadPoller(AskStore& store);

    void start();
    void stop();
    // Ends the running loop's wait at once, leaving the feed to its owner (the store is being destroyed).
    void halt();
    // The store's window came back to the foreground: a loop waiting for it goes on.
    void foregroundReturned();
    [[nodiscard]] ThreadFeed* feed() const { return feed_; }

    // The wait before the next catch-up.
    [[nodiscard]] int intervalMs() const;

private:
    QCoro::Task<> loop(quint64 generation);

    AskStore& store_;
    quint64 generation_ = 0;
    QPointer<ChatAlarm> alarm_;
    QPointer<ThreadFeed> feed_;
};
