/*
 * Timed waits for coroutines: the clock's one-shot timer rings an alarm, whose signal resumes the
 * waiter and which then deletes itself.
 */
#include "Quorlith/Chat/ChatClock.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {

class SystemClock final : public ChatClock {
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    void after(int ms, QObject* context, std::function<void()> action) override {
        // A delay of -5 becomes 0; a context destroyed earlier cancels the action.
        QTimer::singleShot(std::max(0, ms), context, std::move(action));
    }
};

}

ChatClock& ChatClock::system() {
    static SystemClock clock;
    return clock;
}

ChatAlarm* ChatAlarm::set(ChatClock& clock, int ms) {
    auto* alarm = new ChatAlarm;
    clock.after(ms, alarm, [alarm] { alarm->ring(); });
    return alarm;
}

void ChatAlarm::ring() {
    if (rung_) return;
    // Set before the signal, so a second ring, even from a slot, does nothing.
    rung_ = true;
    Q_EMIT rang();
    deleteLater();
}

QCoro::Task<> ChatAlarm::wait() {
    // The signal comes only once: awaiting it after the ring would never resume.
    if (rung_) co_return;
    co_await qCoro(this, &ChatAlarm::rang);
}

QCoro::Task<> sleepOn(ChatClock& clock, int ms) {
    ChatAlarm* alarm = ChatAlarm::set(clock, ms);
    co_await alarm->wait();
}
