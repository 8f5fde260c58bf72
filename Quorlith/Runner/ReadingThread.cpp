#include "Quorlith/Runner/ReadingThread.h"

ReadingThread::ReadingThread(std::function<void()> stop, QObject* parent) : QThread(parent), stop_(std::move(stop)) {
    setObjectName(QStringLiteral("tool output"));
}

ReadingThread::~ReadingThread() {
    if (isRunning() && stop_) stop_();
    join();
}

void ReadingThread::begin(std::function<void()> loop) {
    if (isRunning()) return;
    // Written before start(), which orders it before anything the new thread does.
    loop_ = std::move(loop);
    start();
}

void ReadingThread::join() { wait(); }

void ReadingThread::run() {
    const std::function<void()> loop = std::exchange(loop_, nullptr);
    if (loop) loop();
}

#include "moc_ReadingThread.cpp"
