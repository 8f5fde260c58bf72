/*
 * Turns a timer callback into something a coroutine can await: the clock's timer calls ring(),
 * which resumes the handle that Awaiter stored in the alarm.
 */
#include "Quorlith/Stores/Chat/ChatClock.h"

#include <QTimer>
#include <utility>

QDateTime SystemChatClock::now() const { return QDateTime::currentDateTimeUtc(); }

void SystemChatClock::after(int ms, QObject* context, std::function<void()> action) {
    QTimer::singleShot(std::max(0, ms), context, std::move(action));
}

ChatAlarm* ChatAlarm::set(ChatClock& clock, int ms) {
    auto* alarm = new ChatAlarm;
    alarm->timed_ = true;
    // The alarm is also the timer's context, so deleting it early drops the callback that holds
    // its raw pointer.
    clock.after(ms, alarm, [alarm] { alarm->ring(); });
    return alarm;
}

ChatAlarm* ChatAlarm::setWhileShown(ChatClock& clock, int ms, bool shown) {
    return shown ? set(clock, ms) : new ChatAlarm;
}

void ChatAlarm::screenBack() {
    if (!timed_) ring();
}

struct ChatAlarm::Awaiter {
    ChatAlarm* alarm;
    [[nodiscard]] bool await_ready() const noexcept { return alarm->rung_; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { alarm->waiter_ = waiter; }
    void await_resume() const noexcept {}
};

ChatAlarm::~ChatAlarm() {
    // Gone without ringing (its owner deleted it): the wait still ends.
    if (std::coroutine_handle<> waiter = std::exchange(waiter_, {})) waiter.resume();
}

void ChatAlarm::ring() {
    if (rung_) return;
    // Set before anything else runs, so a nested ring() returns at once and a later wait() does
    // not suspend.
    rung_ = true;
    Q_EMIT rang();
    deleteLater();
    // The handle is cleared before resuming, so the destructor cannot resume it a second time.
    if (std::coroutine_handle<> waiter = std::exchange(waiter_, {})) waiter.resume();
}

QCoro::Task<> ChatAlarm::wait() { co_await Awaiter{this}; }

QCoro::Task<> sleepOn(ChatClock& clock, int ms) {
    ChatAlarm* alarm = ChatAlarm::set(clock, ms);
    co_await alarm->wait();
}

#include "moc_ChatClock.cpp"
