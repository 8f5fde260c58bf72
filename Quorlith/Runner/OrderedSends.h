#pragma once

#include "Quorlith/Runner/Completion.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// The in-order queue of one job's progress posts: each queued send starts only when the one queued
// before it has finished, so the service receives them in the order they were made; the caller never
// waits. enqueue() is safe from any thread; the sends run on the GUI thread.
//
// A slow service must not let the queue grow without end, yet nothing final may be lost. Sends that only
// report a passing state (a step still running) are dropped while they wait whenever more than
// `passingCap` of them wait: first those whose key a later queued send carries (the same step's newer
// state), then the oldest. Final sends (no passing state) always go out.
class OrderedSends final : public QObject {
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<>()>;

    // The most passing sends that may wait at once.
    static constexpr std::size_t passingCap = 64;

    // `key` names what the send reports (empty: nothing a later send stands in for); `final` is false
    // for a passing state that may be dropped past the cap.
    void enqueue(Send send, QString key = {}, bool final = true);
    // Ends when every send queued before this call has finished or was dropped (at once when there is none).
    QCoro::Task<> waitForLast();

    // How many sends wait now, the one going out not counted.
    [[nodiscard]] std::size_t waiting();

private:
    struct Queued {
        quint64 number = 0;
        Send send;
        QString key;
        bool final = true;
    };

    static QCoro::Task<> drain(QPointer<OrderedSends> self);
    // Drops waiting passing sends beyond the cap. Called with lock_ held.
    void trimPassing();
    void settleWaiters();
    // Whether every send numbered up to `last` has finished or was dropped. Called with lock_ held.
    [[nodiscard]] bool doneUpTo(quint64 last) const;

    QMutex lock_;
    std::deque<Queued> queue_;
    bool draining_ = false;
    quint64 queued_ = 0;                // the number of the send queued last
    std::optional<quint64> goingOut_;   // the number of the send on its way
    std::vector<std::pair<quint64, Completion<bool>>> waiters_;
};
