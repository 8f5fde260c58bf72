#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>

// The time the chat store and the live text book run on: the wall clock for the stamps they write
// and the timers of their paced work (reveal ticks, poll intervals, retry waits). The application
// uses the system clock; tests drive a manual one, so timing is proven without sleeping.
class ChatClock {
public:
    virtual ~ChatClock() = default;

    // Now, in UTC.
    [[nodiscard]] virtual QDateTime now() const = 0;
    // Runs `action` once, `ms` from now, on the GUI thread; never when `context` is gone by then.
    virtual void after(int ms, QObject* context, std::function<void()> action) = 0;
};

// The real clock: QDateTime and single-shot timers. Stateless; its owner hands it to the stores.
class SystemChatClock final : public ChatClock {
public:
    [[nodiscard]] QDateTime now() const override;
    void after(int ms, QObject* context, std::function<void()> action) override;
};

// One wait on a ChatClock that a coroutine awaits. It rings once: when its time has come, or earlier
// when its owner cuts the wait short (a loop being stopped). Await it with `co_await alarm->wait()`
// right after making it; the alarm deletes itself once it has rung.
//
// The waiting coroutine resumes inside ring() itself, not on a later pass of the event loop: a loop
// that is stopped (or whose owner is destroyed) has ended when stop returns, so nothing is left
// suspended when no event loop runs any more.
class ChatAlarm final : public QObject {
    Q_OBJECT
public:
    // Sets an alarm `ms` from now.
    [[nodiscard]] static ChatAlarm* set(ChatClock& clock, int ms);
    // A poll loop's wait: `ms` from now while its screen shows; otherwise an alarm with no time, which
    // no timer waits on and only `screenBack` (or ring) ends.
    [[nodiscard]] static ChatAlarm* setWhileShown(ChatClock& clock, int ms, bool shown);
    ~ChatAlarm() override;

    // Rings now (a no-op once it has rung).
    void ring();
    [[nodiscard]] bool rung() const { return rung_; }
    // The screen shows again: a wait with no time ends; an alarm with a time keeps it.
    void screenBack();
    // Completes when the alarm rings.
    QCoro::Task<> wait();

Q_SIGNALS:
    void rang();

private:
    struct Awaiter;
    ChatAlarm() = default;
    bool rung_ = false;
    bool timed_ = false;
    std::coroutine_handle<> waiter_;
};

// Sleeps `ms` on the clock. The coroutine resumes on the GUI thread.
QCoro::Task<> sleepOn(ChatClock& clock, int ms);
