#pragma once

#include "Quorlith/Runner/Cancellation.h"

#include <QtGlobal>
#include <qcoro/qcorotask.h>

// The clock of the runner's waits: the heartbeat minute, the back-off of the claims, the keep-alive,
// the result retries and the throttle of partial answers. The system's clock counts while the computer
// sleeps; tests put a clock of their own in its place and move it by hand.
class RunnerClock {
public:
    virtual ~RunnerClock() = default;

    // Milliseconds on this clock. Safe from any thread.
    [[nodiscard]] virtual qint64 nowMs() const = 0;
    // Ends `seconds` from now, or earlier when the cancellation fires (a cancelled wait is no error).
    // On the GUI thread.
    virtual QCoro::Task<> sleep(double seconds, CancelToken cancel) = 0;
};

// The real clock: the boot-time clock with timers that keep counting through a sleep. Stateless; its
// owner hands it to the runner.
class SystemRunnerClock final : public RunnerClock {
public:
    [[nodiscard]] qint64 nowMs() const override;
    QCoro::Task<> sleep(double seconds, CancelToken cancel) override;
};
