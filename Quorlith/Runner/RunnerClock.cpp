#include "Quorlith/Runner/RunnerClock.h"

#include "Quorlith/Platform/ContinuousTimer.h"
#include "Quorlith/Runner/Completion.h"

#include <cmath>

qint64 SystemRunnerClock::nowMs() const { return continuousNowMs(); }

QCoro::Task<> SystemRunnerClock::sleep(double seconds, CancelToken cancel) {
    if (isCancelled(cancel)) co_return;
    Completion<bool> done;
    auto* timer = new ContinuousTimer;
    QObject::connect(timer, &ContinuousTimer::timeout, timer, [done] { done.complete(true); });
    if (cancel) QObject::connect(cancel.get(), &Cancellation::cancelled, timer, [done] { done.complete(false); });
    const double ms = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
    timer->start(qint64(std::min(ms, 86400000.0)));
    co_await done;
    timer->deleteLater();
}
