#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <vector>

class QWidget;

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

    // Faces in a window nobody uses hold still: a window rests once it has not been the active
    // window for `restDelay` seconds on this clock (counted from the clock's start for a window never
    // active). `restChanged` comes when a window may have begun or ended resting.
    static constexpr double restDelay = 10;
    [[nodiscard]] bool windowRests(const QWindow* window) const;
    // Looks at the windows again on this clock's time: the clock's rest timer calls it when the next
    // window is due to rest, and a test that moves its own clock calls it.
    void checkRest();
    // Whether a window is still to rest (the rest timer runs for it).
    [[nodiscard]] bool isWaitingToRest() const { return restTimer_.isActive(); }

Q_SIGNALS:
    void restChanged();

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

    void activeWindowChanged(QWindow* window);
    void scheduleRest();
    struct LeftWindow {
        QPointer<QWindow> window;
        double at;  // when it stopped being the active window
    };
    QPointer<QWindow> active_;
    std::vector<LeftWindow> left_;
    double start_ = 0;
    QTimer restTimer_;
};

// Whether one face rests: its window rests (see FrameClock) and the pointer is not over the face.
// Follows the pointer over the face's host (the nearest ancestor that takes the mouse, as the face
// layers pass the mouse through) and the clock's rest changes, and says `changed` when the answer
// may have changed.
class FaceRest final : public QObject {
    Q_OBJECT
public:
    FaceRest(FrameClock& clock, QWidget* face);
    [[nodiscard]] bool resting() const;
    // Finds the face's host again (after the face moved to another parent).
    void rewatch();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameClock& clock_;
    QWidget* face_;
    QPointer<QWidget> host_;
    bool hovered_ = false;
};
