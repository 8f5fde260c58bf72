#pragma once

#include <QElapsedTimer>
#include <QString>

// The chat's performance marks in the "chat" log category: the "open" interval (showing or returning
// to a conversation until it rests at its newest message) and the "row" event (one per rebuild of a
// message row). At most one "open" interval runs; a new begin ends the old one first. The counts are
// kept whether or not debug lines of the category are on, so the bookkeeping is the same either way.
class ChatProbe final {
public:
    // Ends a running "open" interval, then begins a new one with the reason ("open", "foreground").
    void beginOpen(const QString& reason);
    // Ends the running "open" interval; nothing when none runs.
    void endOpen();
    void row();

    [[nodiscard]] bool openRunning() const { return open_; }
    [[nodiscard]] int opensBegun() const { return begun_; }
    [[nodiscard]] int opensEnded() const { return ended_; }
    [[nodiscard]] int rows() const { return rows_; }

private:
    QElapsedTimer timer_;
    QString reason_;
    quint64 id_ = 0;
    bool open_ = false;
    int begun_ = 0;
    int ended_ = 0;
    int rows_ = 0;
};
