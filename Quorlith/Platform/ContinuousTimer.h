#pragma once

#include <QObject>
#include <QtGlobal>

class QSocketNotifier;

// Milliseconds on the clock that goes on counting while the computer sleeps (the boot-time clock), so a
// wait of a minute is over a minute after it began even when the lid was closed in between.
[[nodiscard]] qint64 continuousNowMs();

// A single-shot timer on that clock, firing on the thread that made it (a timer file descriptor watched
// by the event loop). A plain QTimer stands still during suspend on this platform.
class ContinuousTimer final : public QObject {
    Q_OBJECT
public:
    explicit ContinuousTimer(QObject* parent = nullptr);
    ~ContinuousTimer() override;

    // Fires `timeout` once, `ms` milliseconds from now (at once for 0 or less). Restarts a running timer.
    void start(qint64 ms);
    void stop();
    [[nodiscard]] bool isActive() const { return active_; }

Q_SIGNALS:
    void timeout();

private:
    void fired();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool active_ = false;
    quint64 generation_ = 0;  // a stale fallback shot of an earlier start is ignored
};
