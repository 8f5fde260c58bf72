#pragma once

#include "Quorlith/Runner/Completion.h"

#include <QMutex>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <vector>

// The in-order queue of one job's progress posts: each queued send starts only when the one queued
// before it has finished, so the service receives them in the order they were made; the caller never
// waits. enqueue() is safe from any thread; the sends run on the GUI thread.
class OrderedSends final : public QObject {
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<>()>;

    void enqueue(Send send);
    // Ends when every send queued before this call has finished (at once when there is none).
    QCoro::Task<> waitForLast();

private:
    static QCoro::Task<> drain(QPointer<OrderedSends> self);
    void settleWaiters();

    QMutex lock_;
    std::deque<Send> queue_;
    bool draining_ = false;
    quint64 queued_ = 0;
    quint64 finished_ = 0;
    std::vector<std::pair<quint64, Completion<bool>>> waiters_;
};
