#include "Quorlith/Graph/OrbitWorkers.h"

#include <algorithm>
#include <pthread.h>

OrbitWorkers::OrbitWorkers(int helpers) {
    for (int i = 0; i < helpers; ++i)
        helpers_.emplace_back([this, slice = i + 1] {
            pthread_setname_np(pthread_self(), "orbit.sim.pool");
            serve(slice);
        });
}

OrbitWorkers::~OrbitWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (auto& thread : helpers_) thread.join();
}

int OrbitWorkers::suggestedHelpers() {
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 0, 3);
}

void OrbitWorkers::work(const Job& job, qsizetype count, qsizetype grain, int slice) {
    for (;;) {
        const qsizetype begin = next_.fetch_add(grain, std::memory_order_relaxed);
        if (begin >= count) return;
        job(begin, std::min(count, begin + grain), slice);
    }
}

void OrbitWorkers::run(qsizetype count, const Job& job, qsizetype minGrain) {
    const int slices = threads();
    if (slices == 1 || count < 4 * minGrain) {
        job(0, count, 0);
        return;
    }
    // About sixteen chunks a thread: small enough that a late thread's share is soon taken by the
    // others, large enough that the counter is touched rarely.
    const qsizetype grain = std::max<qsizetype>(minGrain, count / (16 * slices));
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        count_ = count;
        grain_ = grain;
        next_.store(0, std::memory_order_relaxed);
        open_ = true;
        inside_ = 0;
        ++round_;
    }
    start_.notify_all();
    work(job, count, grain, 0);
    // Every chunk is taken; the helpers that took one are still inside. One that wakes from now on
    // finds the round closed and leaves the job alone.
    std::unique_lock lock(mutex_);
    open_ = false;
    done_.wait(lock, [this] { return inside_ == 0; });
    job_ = nullptr;
}

void OrbitWorkers::serve(int slice) {
    quint64 seen = 0;
    for (;;) {
        const Job* job = nullptr;
        qsizetype count = 0, grain = 1;
        {
            std::unique_lock lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_) return;
            seen = round_;
            if (!open_) continue;
            ++inside_;
            job = job_;
            count = count_;
            grain = grain_;
        }
        work(*job, count, grain, slice);
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            last = --inside_ == 0;
        }
        if (last) done_.notify_one();
    }
}
