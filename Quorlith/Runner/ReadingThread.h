#pragma once

#include <QThread>

#include <functional>

// The thread one program run's output is read on: its pipes are polled there, its lines split and parsed
// and its progress posts built there, so however much a tool prints, the GUI thread only takes the
// finished posts. One per run; the run joins it when the program has ended. The GUI thread owns this
// object; only the handed loop runs on the thread, and it touches nothing of this object.
class ReadingThread final : public QThread {
    Q_OBJECT
public:
    // `stop` ends the program being read when this object goes while the loop still runs, so that the
    // destructor's join ends.
    explicit ReadingThread(std::function<void()> stop, QObject* parent = nullptr);
    ~ReadingThread() override;

    // Runs `loop` on this thread; a second call while one runs is ignored.
    void begin(std::function<void()> loop);
    // Waits for the loop to return and the thread to end.
    void join();

protected:
    void run() override;

private:
    std::function<void()> loop_;
    const std::function<void()> stop_;
};
