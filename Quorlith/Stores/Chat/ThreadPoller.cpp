#include "Quorlith/Stores/Chat/ThreadPoller.h"

#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/Chat/ThreadFeed.h"

namespace {

constexpr int pollWorkingMs = 300;
constexpr int pollLiveMs = 15000;
constexpr int pollIdleMs = 2000;
constexpr qint64 chatListAgeMs = 30000;

}

ThreadPoller::ThreadPoller(AskStore& store) : store_(store) {}

void ThreadPoller::start() {
    stop();
    store_.pollRunning_ = true;
    loop(++generation_);
}

void ThreadPoller::halt() {
    ++generation_;
    if (alarm_) alarm_->ring();
}

void ThreadPoller::foregroundReturned() {
    if (alarm_) alarm_->screenBack();
}

void ThreadPoller::stop() {
    ++generation_;
    store_.pollRunning_ = false;
    if (alarm_) alarm_->ring();
    if (feed_) {
        feed_->stop();
        feed_->deleteLater();
        feed_.clear();
    }
}

int ThreadPoller::intervalMs() const {
    // A reply being written is caught up every 0.3 s, live feed or not; a live feed carries the rest.
    if (store_.hasWorkingMessage()) return pollWorkingMs;
    return store_.eventsLive_ ? pollLiveMs : pollIdleMs;
}

// The poller lives exactly as long as its store: after each co_await the store is checked first, and
// the generation tells a stopped or replaced loop to end.
QCoro::Task<> ThreadPoller::loop(quint64 generation) {
    QPointer<AskStore> self(&store_);
    try {
        feed_ = new ThreadFeed(store_);
        feed_->start();
        while (self && generation == generation_) {
            const bool shown = self->foreground_;
            ChatAlarm* alarm = ChatAlarm::setWhileShown(self->clock_, intervalMs(), shown);
            alarm_ = alarm;
            co_await alarm->wait();
            if (!self || generation != generation_) co_return;
            // Back from the background (or still there): the next catch-up comes after a full interval.
            if (!shown || !self->foreground_) continue;
            co_await self->fetchNewer();
            if (!self || generation != generation_) co_return;
            const std::optional<QDateTime> loadedAt = self->chats_.loadedAt();
            if (!loadedAt || loadedAt->msecsTo(self->clock_.now()) > chatListAgeMs) co_await self->chats_.load();
        }
    } catch (...) {
        // Nothing in the loop throws outward; a stray failure ends the loop quietly.
    }
}
