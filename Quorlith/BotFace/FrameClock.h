#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

// The one display-frame timer every moving face shares. A face subscribes while it can be seen and
// moves, and unsubscribes when it is hidden, scrolled away or paused, so faces nobody sees cost
// nothing; with no subscriber the timer stops.
class FrameClock final : public QObject {
    Q_OBJECT
public:
    using Tick = std::function<void(double now)>;
    // Seconds on a monotonic clock; the faces' layers and bakes are timed on it.
    using Time = std::function<double()>;

    // `time` replaces the media clock (a test's own clock, a recording); none means mediaTime().
    explicit FrameClock(Time time = {}, QObject* parent = nullptr);

    // The time the faces are drawn at now.
    [[nodiscard]] double now() const { return time_ ? time_() : mediaTimeNow(); }

    // Calls `tick` on every frame (every `divider`-th frame: 2 runs a face at half rate) until
    // unsubscribed or until `owner` is destroyed. Subscribing again replaces the earlier entry.
    void subscribe(QObject* owner, Tick tick, int divider = 1);
    void unsubscribe(QObject* owner);
    // A subscriber that has nothing new to draw before `time` (on this clock) takes no frame until
    // then; when every subscriber sleeps, so does the timer. Any later subscribe or `wake` ends it.
    void sleepUntil(QObject* owner, double time);
    void wake(QObject* owner);
    [[nodiscard]] bool isAsleep(const QObject* owner) const;
    [[nodiscard]] bool isSubscribed(const QObject* owner) const;
    [[nodiscard]] int subscriberCount() const;
    [[nodiscard]] bool isRunning() const { return timer_.isActive(); }
    [[nodiscard]] int intervalMs() const { return timer_.interval(); }
    // Display frames counted so far (the timer may skip frames no face draws).
    [[nodiscard]] quint64 frameCount() const { return frames_; }

    // Runs the next frame any face draws at once (tests and benchmarks).
    void tickNow();

private:
    static constexpr int frameMs = 16;
    static double mediaTimeNow();
    void fire();
    void reschedule();

    struct Subscriber {
        QPointer<QObject> owner;
        Tick tick;
        int divider = 1;
        double due;        // asleep until then; minus infinity when awake
        quint64 last = 0;  // the display frame it last took
    };
    // The most display frames the timer sleeps at once, so that a clock that does not move with
    // the timer (a test's, a recording) is still looked at now and then.
    static constexpr int maxSleepFrames = 120;
    Time time_;
    QTimer timer_;
    std::vector<Subscriber> subscribers_;
    quint64 frames_ = 0;
    int pending_ = 1;  // display frames to the next timer shot
    bool firing_ = false;
};
