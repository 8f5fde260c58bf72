#include "Quorlith/Runner/OrderedSends.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <limits>

void OrderedSends::enqueue(Send send, QString key, bool final) {
    bool start = false;
    {
        QMutexLocker locker(&lock_);
        queue_.push_back(Queued{++queued_, std::move(send), std::move(key), final});
        trimPassing();
        start = !draining_;
        draining_ = true;
    }
    // A drop never settles a waiter here: the send going out (or queued) before it still has to finish,
    // and the drain settles waiters on the GUI thread after each send.
    if (start)
        QMetaObject::invokeMethod(this, [this] { drain(this); }, Qt::QueuedConnection);
}

void OrderedSends::trimPassing() {
    std::size_t passing = std::size_t(std::count_if(queue_.begin(), queue_.end(), [](const Queued& queued) { return !queued.final; }));
    if (passing <= passingCap) return;
    // First what a later send already says better (the same key queued after it), then the oldest.
    std::vector<bool> superseded(queue_.size(), false);
    QSet<QString> later;
    for (std::size_t i = queue_.size(); i-- > 0;) {
        const Queued& queued = queue_[i];
        if (queued.key.isEmpty()) continue;
        superseded[i] = !queued.final && later.contains(queued.key);
        later.insert(queued.key);
    }
    std::vector<bool> drop(queue_.size(), false);
    for (std::size_t i = 0; i < queue_.size() && passing > passingCap; ++i) {
        if (!superseded[i]) continue;
        drop[i] = true;
        --passing;
    }
    for (std::size_t i = 0; i < queue_.size() && passing > passingCap; ++i) {
        if (queue_[i].final || drop[i]) continue;
        drop[i] = true;
        --passing;
    }
    std::deque<Queued> kept;
    for (std::size_t i = 0; i < queue_.size(); ++i)
        if (!drop[i]) kept.push_back(std::move(queue_[i]));
    queue_ = std::move(kept);
}

std::size_t OrderedSends::waiting() {
    QMutexLocker locker(&lock_);
    return queue_.size();
}

bool OrderedSends::doneUpTo(quint64 last) const {
    quint64 lowest = std::numeric_limits<quint64>::max();
    if (goingOut_) lowest = *goingOut_;
    else if (!queue_.empty()) lowest = queue_.front().number;
    return lowest > last;
}

QCoro::Task<> OrderedSends::waitForLast() {
    Completion<bool> done;
    {
        QMutexLocker locker(&lock_);
        if (doneUpTo(queued_)) co_return;
        waiters_.emplace_back(queued_, done);
    }
    co_await done;
}

QCoro::Task<> OrderedSends::drain(QPointer<OrderedSends> self) {
    while (self) {
        Send next;
        {
            QMutexLocker locker(&self->lock_);
            if (self->queue_.empty()) {
                self->draining_ = false;
                break;
            }
            next = std::move(self->queue_.front().send);
            self->goingOut_ = self->queue_.front().number;
            self->queue_.pop_front();
        }
        try {
            co_await next();
        } catch (...) {
            // A send that failed is not sent again; the next one goes on.
        }
        if (!self) co_return;
        {
            QMutexLocker locker(&self->lock_);
            self->goingOut_.reset();
        }
        self->settleWaiters();
    }
}

void OrderedSends::settleWaiters() {
    std::vector<Completion<bool>> ready;
    {
        QMutexLocker locker(&lock_);
        for (auto it = waiters_.begin(); it != waiters_.end();) {
            if (doneUpTo(it->first)) {
                ready.push_back(it->second);
                it = waiters_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Completion<bool>& done : ready) done.complete(true);
}

#include "moc_OrderedSends.cpp"
