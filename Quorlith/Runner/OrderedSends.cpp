#include "Quorlith/Runner/OrderedSends.h"

#include <QPointer>

void OrderedSends::enqueue(Send send) {
    bool start = false;
    {
        QMutexLocker locker(&lock_);
        queue_.push_back(std::move(send));
        ++queued_;
        start = !draining_;
        draining_ = true;
    }
    if (start)
        QMetaObject::invokeMethod(this, [this] { drain(this); }, Qt::QueuedConnection);
}

QCoro::Task<> OrderedSends::waitForLast() {
    Completion<bool> done;
    {
        QMutexLocker locker(&lock_);
        if (finished_ >= queued_) co_return;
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
            next = std::move(self->queue_.front());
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
            ++self->finished_;
        }
        self->settleWaiters();
    }
}

void OrderedSends::settleWaiters() {
    std::vector<Completion<bool>> ready;
    {
        QMutexLocker locker(&lock_);
        for (auto it = waiters_.begin(); it != waiters_.end();) {
            if (it->first <= finished_) {
                ready.push_back(it->second);
                it = waiters_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Completion<bool>& done : ready) done.complete(true);
}
