#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that share one loop with the thread that asks: `run` cuts [0, count) into one slice per
// thread (the caller takes the first) and returns when every slice is done. The orbit layout's
// repulsion pass runs on it; with no helpers it runs on the caller alone.
class OrbitWorkers final {
public:
    // `helpers` threads besides the caller (0: none).
    explicit OrbitWorkers(int helpers);
    ~OrbitWorkers();
    OrbitWorkers(const OrbitWorkers&) = delete;
    OrbitWorkers& operator=(const OrbitWorkers&) = delete;

    // Calls job(begin, end, slice) for each slice; slice 0 is the caller's.
    using Job = std::function<void(qsizetype begin, qsizetype end, int slice)>;
    void run(qsizetype count, const Job& job);
    [[nodiscard]] int threads() const { return int(helpers_.size()) + 1; }
    // A number of helpers that suits this machine (cores beyond two, at most 3).
    [[nodiscard]] static int suggestedHelpers();

private:
    void serve(int slice);

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const Job* job_ = nullptr;
    qsizetype count_ = 0;
    quint64 round_ = 0;
    int pending_ = 0;
    bool stopping_ = false;
};
