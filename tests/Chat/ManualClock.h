#pragma once

#include "Quorlith/Stores/Chat/ChatClock.h"

#include <QList>
#include <QPointer>

#include <algorithm>

// A chat clock that moves only when the test says so: timers fire in due order inside advance(),
// with now() set to each one's moment. Nothing is slept on.
class ManualClock final : public ChatClock {
public:
    ManualClock() : now_(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)) {}

    [[nodiscard]] QDateTime now() const override { return now_; }
    void after(int ms, QObject* context, std::function<void()> action) override {
        timers_.append({now_.addMSecs(std::max(0, ms)), next_++, context, std::move(action)});
    }

    // Moves time forward by `ms`, firing every timer that falls due on the way (also timers set by
    // the actions themselves). Returns how many fired.
    int advance(qint64 ms) {
        const QDateTime until = now_.addMSecs(ms);
        int fired = 0;
        while (true) {
            auto due = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                return a.at < b.at || (a.at == b.at && a.order < b.order);
            });
            if (due == timers_.end() || due->at > until) break;
            Timer timer = std::move(*due);
            timers_.erase(due);
            now_ = timer.at;
            if (timer.context) {
                timer.action();
                ++fired;
            }
        }
        now_ = until;
        return fired;
    }
    // Timers waiting (their context still alive).
    [[nodiscard]] int pending() const {
        return int(std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.context.isNull(); }));
    }
    // The delay of the next timer from now, or -1 when none waits.
    [[nodiscard]] qint64 nextDelay() const {
        qint64 best = -1;
        for (const Timer& t : timers_)
            if (t.context && (best < 0 || now_.msecsTo(t.at) < best)) best = now_.msecsTo(t.at);
        return best;
    }

    // The delay of the next alarm a coroutine sleeps on (the poll loop's, a stop's wait), ignoring
    // other timers such as the reveal's ticks; -1 when none waits.
    [[nodiscard]] qint64 nextAlarmDelay() const {
        qint64 best = -1;
        for (const Timer& t : timers_)
            if (t.context && qobject_cast<ChatAlarm*>(t.context.data()) && (best < 0 || now_.msecsTo(t.at) < best))
                best = now_.msecsTo(t.at);
        return best;
    }

private:
    struct Timer {
        QDateTime at;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    QDateTime now_;
    QList<Timer> timers_;
    quint64 next_ = 0;
};
