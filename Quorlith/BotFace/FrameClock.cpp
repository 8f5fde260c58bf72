#include "Quorlith/BotFace/FrameClock.h"

#include "Quorlith/BotFace/Layer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double awake = -std::numeric_limits<double>::infinity();
// How late a sleeping face may be woken: its picture then changes up to this much after it could have,
// which nobody sees in motion that moves by a quarter pixel at a time, and faces whose times fall
// within it of each other (or of an awake face's frame) share one wake-up of the process and one
// repaint of the window.
constexpr double sleeperSlack = 0.05;
}

FrameClock::FrameClock(Time time, QObject* parent) : QObject(parent), time_(std::move(time)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(frameMs);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::fire);
    start_ = now();
    restTimer_.setSingleShot(true);
    restTimer_.setTimerType(Qt::CoarseTimer);
    connect(&restTimer_, &QTimer::timeout, this, &FrameClock::checkRest);
    if (qGuiApp) {
        active_ = QGuiApplication::focusWindow();
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FrameClock::activeWindowChanged);
    }
    scheduleRest();
}

void FrameClock::subscribe(QObject* owner, Tick tick, int divider) {
    if (!owner || !tick) return;
    for (auto& sub : subscribers_) {
        if (sub.owner == owner) {
            sub.tick = std::move(tick);
            sub.divider = std::max(1, divider);
            sub.due = awake;
            reschedule();
            return;
        }
    }
    subscribers_.push_back({owner, std::move(tick), std::max(1, divider), awake, frames_});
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

void FrameClock::sleepUntil(QObject* owner, double time) {
    for (auto& sub : subscribers_) {
        if (sub.owner != owner) continue;
        if (sub.due == time) return;
        sub.due = time;
        reschedule();
        return;
    }
}

void FrameClock::wake(QObject* owner) { sleepUntil(owner, awake); }

bool FrameClock::isAsleep(const QObject* owner) const {
    return std::any_of(subscribers_.begin(), subscribers_.end(),
                       [&](const Subscriber& sub) { return sub.owner == owner && sub.due > now(); });
}

// The timer wakes the process only on frames some face draws: with every face at a quarter of the
// display's rate it fires 15 times a second, not 60, and while faces sleep (nothing they show can
// change before a known time) it sleeps through to the first frame one of them must have. Frames are
// counted in display frames either way: an awake face takes every `divider`-th frame after its last.
void FrameClock::reschedule() {
    if (firing_) return;  // the frame in progress reschedules once it is done
    if (subscribers_.empty()) {
        timer_.stop();
        return;
    }
    const double frameSeconds = frameMs / 1000.0;
    const double now = this->now();
    quint64 next = frames_ + quint64(maxSleepFrames);
    for (const auto& sub : subscribers_) {
        quint64 at = 0;
        if (sub.due == awake) {
            at = std::max(frames_ + 1, sub.last + quint64(sub.divider));
        } else {
            // Woken on the last frame its slack allows, unless another face's frame comes first. A
            // short sleep never takes frames faster than the face's own pace.
            const double ahead = (sub.due + sleeperSlack - now) / frameSeconds;
            at = std::max(frames_ + quint64(std::clamp(std::ceil(ahead), 1.0, double(maxSleepFrames))),
                          sub.last + quint64(sub.divider));
        }
        next = std::min(next, at);
    }
    pending_ = int(next - frames_);
    const int interval = frameMs * pending_;
    if (timer_.interval() != interval || !timer_.isActive()) timer_.start(interval);
}

bool FrameClock::isSubscribed(const QObject* owner) const {
    return std::any_of(subscribers_.begin(), subscribers_.end(),
                       [&](const Subscriber& sub) { return sub.owner == owner; });
}

int FrameClock::subscriberCount() const { return int(subscribers_.size()); }

void FrameClock::tickNow() { fire(); }

double FrameClock::mediaTimeNow() { return mediaTime(); }

void FrameClock::fire() {
    // On to the display frame the timer was set for.
    frames_ += quint64(pending_);
    const double now = this->now();
    firing_ = true;
    // A tick may subscribe or unsubscribe faces: walk a copy.
    const auto current = subscribers_;
    for (const auto& sub : current) {
        if (!sub.owner) continue;
        // A sleeper whose time has come takes this frame (if its pace allows one now), whether the
        // frame was set for it or for another face; one whose time is still to come skips it.
        if (sub.due > now) continue;
        if (frames_ < sub.last + quint64(sub.divider)) continue;
        auto live = std::find_if(subscribers_.begin(), subscribers_.end(), [&](const Subscriber& s) { return s.owner == sub.owner; });
        if (live == subscribers_.end()) continue;
        live->due = awake;
        live->last = frames_;
        sub.tick(now);
    }
    firing_ = false;
    reschedule();
}

// ---------------------------------------------------------------------------------------------
// Rest

bool FrameClock::windowRests(const QWindow* window) const {
    if (!window || window == active_) return false;
    double since = start_;
    for (const auto& left : left_)
        if (left.window == window) since = left.at;
    return now() - since >= restDelay;
}

void FrameClock::activeWindowChanged(QWindow* window) {
    const double now = this->now();
    left_.erase(std::remove_if(left_.begin(), left_.end(),
                               [&](const LeftWindow& left) { return left.window.isNull() || left.window == window; }),
                left_.end());
    if (active_ && active_ != window) left_.push_back({active_, now});
    active_ = window;
    scheduleRest();
    Q_EMIT restChanged();
}

void FrameClock::checkRest() {
    scheduleRest();
    Q_EMIT restChanged();
}

// The timer is set for the next window due to rest and for nothing else: once every window that
// is not active rests, no timer of the faces runs at all.
void FrameClock::scheduleRest() {
    const double now = this->now();
    double next = std::numeric_limits<double>::infinity();
    if (now - start_ < restDelay) next = start_ + restDelay;
    for (const auto& left : left_)
        if (left.window && now - left.at < restDelay) next = std::min(next, left.at + restDelay);
    if (!std::isfinite(next)) {
        restTimer_.stop();
        return;
    }
    // A little late rather than early: a check a moment before the deadline would find nothing due.
    restTimer_.start(int(std::ceil((next - now) * 1000)) + 20);
}

FaceRest::FaceRest(FrameClock& clock, QWidget* face) : QObject(face), clock_(clock), face_(face) {
    connect(&clock_, &FrameClock::restChanged, this, &FaceRest::changed);
    rewatch();
}

bool FaceRest::resting() const {
    if (hovered_) return false;
    const QWidget* top = face_->window();
    return clock_.windowRests(top ? top->windowHandle() : nullptr);
}

void FaceRest::rewatch() {
    QWidget* host = face_;
    while (host && host->testAttribute(Qt::WA_TransparentForMouseEvents) && host->parentWidget())
        host = host->parentWidget();
    if (host == host_) return;
    if (host_) host_->removeEventFilter(this);
    host_ = host;
    hovered_ = host_ && host_->underMouse();
    if (host_) host_->installEventFilter(this);
}

bool FaceRest::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const bool hovered = event->type() == QEvent::Enter;
        if (hovered != hovered_) {
            hovered_ = hovered;
            Q_EMIT changed();
        }
    }
    return QObject::eventFilter(watched, event);
}
