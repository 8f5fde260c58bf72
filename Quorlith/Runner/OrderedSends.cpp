#include "Quorlith/Runner/OrderedSends.h"

#include <QPointer>

#include <algorithm>
#include <limits>

void OrderedSends::enqueue(Send send, QString key, bool final) {
    bool start = false;
    {
        QMutexLocker locker(&lock_);
        // The newer state of the same thing makes a waiting passing one pointless.
        if (!key.isEmpty())
            std::erase_if(queue_, [&](const Queued& queued) { return !queued.final && queued.key == key; });
        queue_.push_back(Queued{++queued_, std::move(send), std::move(key), final});
        std::size_t passing = std::count_if(queue_.begin(), queue_.end(), [](const Queued& queued) { return !queued.final; });
        for (auto it = queue_.begin(); passing > passingCap && it != queue_.end();) {
            if (it->final) {
                ++it;
                continue;
            }
            it = queue_.erase(it);
            --passing;
        }
        start = !draining_;
        draining_ = true;
    }
    // A drop never settles a waiter here: the send going out (or queued) before it still has to finish,
    // and the drain settles waiters on the GUI thread after each send.
    if (start)
        QMetaObject::invokeMethod(this, [this] { drain(this); }, Qt::QueuedConnection);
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
