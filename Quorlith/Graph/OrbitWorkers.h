#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that share one loop with the thread that asks: `run` cuts [0, count) into small chunks
// that every thread takes in turn from one counter (the caller too), and returns when every chunk is
// done. On a busy machine a helper the scheduler leaves waiting holds up no share of the work: the
// others take its chunks, and the caller never waits for a helper that did not start. The orbit
// layout's repulsion pass runs on it; with no helpers it runs on the caller alone.
class OrbitWorkers final {
public:
    // `helpers` threads besides the caller (0: none).
    explicit OrbitWorkers(int helpers);
    ~OrbitWorkers();
    OrbitWorkers(const OrbitWorkers&) = delete;
    OrbitWorkers& operator=(const OrbitWorkers&) = delete;

    // Calls job(begin, end, slice) for each chunk; `slice` names the thread that runs it (0 the caller,
    // below `threads()`), so a job can keep scratch space per thread.
    using Job = std::function<void(qsizetype begin, qsizetype end, int slice)>;
    // `minGrain`: the fewest items a chunk holds (items that are large pieces of work want a small one);
    // fewer than four chunks' worth runs on the calling thread alone.
    void run(qsizetype count, const Job& job, qsizetype minGrain = 64);
    [[nodiscard]] int threads() const { return int(helpers_.size()) + 1; }
    // A number of helpers that suits this machine (cores beyond two, at most 3).
    [[nodiscard]] static int suggestedHelpers();

private:
    void serve(int slice);
    void work(const Job& job, qsizetype count, qsizetype grain, int slice);

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const Job* job_ = nullptr;
    qsizetype count_ = 0;
    qsizetype grain_ = 1;
    std::atomic<qsizetype> next_{0};
    quint64 round_ = 0;
    // Whether helpers may still join the round, and how many joined and have not yet left.
    bool open_ = false;
    int inside_ = 0;
    bool stopping_ = false;
};
