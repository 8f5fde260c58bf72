#include "Quorlith/BotFace/FrameClock.h"

#include "Quorlith/BotFace/Layer.h"

#include <algorithm>

FrameClock::FrameClock(Time time, QObject* parent) : QObject(parent), time_(std::move(time)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::fire);
}

void FrameClock::subscribe(QObject* owner, Tick tick, int divider) {
    if (!owner || !tick) return;
    for (auto& sub : subscribers_) {
        if (sub.owner == owner) {
            sub.tick = std::move(tick);
            sub.divider = std::max(1, divider);
            return;
        }
    }
    subscribers_.push_back({owner, std::move(tick), std::max(1, divider)});
    connect(owner, &QObject::destroyed, this, [this, owner] { unsubscribe(owner); });
    if (!timer_.isActive()) timer_.start();
}

void FrameClock::unsubscribe(QObject* owner) {
    subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(),
                                      [&](const Subscriber& sub) { return sub.owner.isNull() || sub.owner == owner; }),
                       subscribers_.end());
    if (owner) disconnect(owner, &QObject::destroyed, this, nullptr);
    if (subscribers_.empty()) timer_.stop();
}

bool FrameClock::isSubscribed(const QObject* owner) const {
    return std::any_of(subscribers_.begin(), subscribers_.end(),
                       [&](const Subscriber& sub) { return sub.owner == owner; });
}

int FrameClock::subscriberCount() const { return int(subscribers_.size()); }

void FrameClock::tickNow() { fire(); }

double FrameClock::mediaTimeNow() { return mediaTime(); }

void FrameClock::fire() {
    ++frames_;
    const double now = this->now();
    // A tick may subscribe or unsubscribe faces: walk a copy.
    const auto current = subscribers_;
    for (const auto& sub : current) {
        if (!sub.owner) continue;
        if (frames_ % quint64(sub.divider) != 0) continue;
        if (!isSubscribed(sub.owner)) continue;
        sub.tick(now);
    }
}
