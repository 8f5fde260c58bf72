#include "Quorlith/Platform/ContinuousTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

qint64 continuousNowMs() {
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

ContinuousTimer::ContinuousTimer(QObject* parent) : QObject(parent) {
    fd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &ContinuousTimer::fired);
    }
}

ContinuousTimer::~ContinuousTimer() {
    if (fd_ >= 0) {
        delete notifier_;
        ::close(fd_);
    }
}

void ContinuousTimer::start(qint64 ms) {
    stop();
    active_ = true;
    const quint64 generation = generation_;
    if (fd_ < 0 || ms <= 0) {
        // No timer file on this system (or nothing to wait for): an ordinary timer stands in.
        QTimer::singleShot(std::max<qint64>(0, ms), this, [this, generation] {
            if (!active_ || generation != generation_) return;
            active_ = false;
            Q_EMIT timeout();
        });
        return;
    }
    itimerspec timing{};
    timing.it_value.tv_sec = time_t(ms / 1000);
    timing.it_value.tv_nsec = long(ms % 1000) * 1000000;
    ::timerfd_settime(fd_, 0, &timing, nullptr);
}

void ContinuousTimer::stop() {
    active_ = false;
    ++generation_;
    if (fd_ < 0) return;
    itimerspec timing{};
    ::timerfd_settime(fd_, 0, &timing, nullptr);
    quint64 expirations = 0;
    [[maybe_unused]] const auto ignored = ::read(fd_, &expirations, sizeof expirations);
}

void ContinuousTimer::fired() {
    quint64 expirations = 0;
    if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations) return;
    if (!active_) return;
    active_ = false;
    Q_EMIT timeout();
}

#include "moc_ContinuousTimer.cpp"
