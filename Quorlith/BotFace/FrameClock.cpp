#include "Quorlith/BotFace/FrameClock.h"

#include "Quorlith/BotFace/Layer.h"

#include <algorithm>
#include <numeric>

FrameClock::FrameClock(Time time, QObject* parent) : QObject(parent), time_(std::move(time)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(frameMs);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::fire);
}

void FrameClock::subscribe(QObject* owner, Tick tick, int divider) {
    if (!owner || !tick) return;
    for (auto& sub : subscribers_) {
        if (sub.owner == owner) {
            sub.tick = std::move(tick);
            sub.divider = std::max(1, divider);
            reschedule();
            return;
        }
    }
    subscribers_.push_back({owner, std::move(tick), std::max(1, divider)});
    connect(owner, &QObject::destroyed, this, [this, owner] { unsubscribe(owner); });
    reschedule();
}

void FrameClock::unsubscribe(QObject* owner) {
    subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(),
                                      [&](const Subscriber& sub) { return sub.owner.isNull() || sub.owner == owner; }),
                       subscribers_.end());
    if (owner) disconnect(owner, &QObject::destroyed, this, nullptr);
    reschedule();
}

// The timer wakes the process only on frames some face draws: with every face at a quarter of the
// display's rate it fires 15 times a second, not 60. Frames are counted in display frames either way,
// so a face's divider keeps its meaning whatever else is subscribed.
void FrameClock::reschedule() {
    if (subscribers_.empty()) {
        timer_.stop();
        return;
    }
    int step = 0;
    for (const auto& sub : subscribers_) step = std::gcd(step, sub.divider);
    step_ = std::max(1, step);
    if (timer_.interval() != frameMs * step_) timer_.setInterval(frameMs * step_);
    if (!timer_.isActive()) timer_.start();
}

bool FrameClock::isSubscribed(const QObject* owner) const {
    return std::any_of(subscribers_.begin(), subscribers_.end(),
                       [&](const Subscriber& sub) { return sub.owner == owner; });
}

int FrameClock::subscriberCount() const { return int(subscribers_.size()); }

void FrameClock::tickNow() { fire(); }

double FrameClock::mediaTimeNow() { return mediaTime(); }

void FrameClock::fire() {
    // On to the next display frame that is a whole number of steps, so that after a change of step
    // every divider still lands on its own frames.
    frames_ = (frames_ / quint64(step_) + 1) * quint64(step_);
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
