#pragma once

#include <QtGlobal>

// The reads of one thing that can be asked again while an earlier one is out (a refresh, a poll, a
// reload after an action). Their answers can land in either order, since the network layer spreads
// requests over several connections, so each read takes a number when it leaves, and what it brings
// (an answer or a failure) stands only when no read that left after it has landed before it: an older
// answer landing late never takes back a newer one, and an older failure never shows over a newer
// success. An older answer that lands first does stand until the newer one lands: whoever awaits any
// of the reads finds its own answer, or a newer one, in place when that read ends.
class ReadOrder final {
public:
    // A read leaves: its number.
    [[nodiscard]] quint64 leave() { return ++left_; }
    // Read `number` has landed: true when what it brought is to be applied, false when a read that
    // left after it has landed already. Called for every answer, and for a failure wherever a failure
    // shows (then a stale failure never covers a newer answer, and `underWay` ends with the newest
    // read); a failure that keeps what shows and says nothing need not land.
    [[nodiscard]] bool land(quint64 number) {
        if (number <= landed_) return false;
        landed_ = number;
        return true;
    }
    // Read `number` is the last that landed: a read in steps asks this after each later step, which
    // stops it once a read that left after it has landed its first step.
    [[nodiscard]] bool standing(quint64 number) const { return number == landed_; }
    // The newest read has not landed yet.
    [[nodiscard]] bool underWay() const { return landed_ < left_; }
    // Some read has landed: what came from elsewhere before any read (a snapshot) no longer stands.
    [[nodiscard]] bool anyLanded() const { return landed_ > 0; }
    // The number of the newest read that has left (0: none yet). A change made meanwhile outdates what
    // every read up to it brings.
    [[nodiscard]] quint64 newestLeft() const { return left_; }

private:
    quint64 left_ = 0;
    quint64 landed_ = 0;
};
