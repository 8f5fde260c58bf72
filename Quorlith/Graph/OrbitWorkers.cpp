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

namespace {
std::pair<qsizetype, qsizetype> sliceOf(qsizetype count, int slice, int slices) {
    return {count * slice / slices, count * (slice + 1) / slices};
}
}

void OrbitWorkers::run(qsizetype count, const Job& job) {
    const int slices = threads();
    if (slices == 1 || count < 256) {
        job(0, count, 0);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        count_ = count;
        pending_ = slices - 1;
        ++round_;
    }
    start_.notify_all();
    const auto [begin, end] = sliceOf(count, 0, slices);
    job(begin, end, 0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
}

void OrbitWorkers::serve(int slice) {
    quint64 seen = 0;
    for (;;) {
        const Job* job = nullptr;
        qsizetype count = 0;
        {
            std::unique_lock lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_) return;
            seen = round_;
            job = job_;
            count = count_;
        }
        const auto [begin, end] = sliceOf(count, slice, threads());
        (*job)(begin, end, slice);
        {
            std::lock_guard lock(mutex_);
            --pending_;
        }
        done_.notify_one();
    }
}
