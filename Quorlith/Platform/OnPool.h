#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// Runs `work` on the application's pool, which the application waits for as it ends (so nothing it
// does outlives the process), and gives its result as a future a coroutine can co_await. `work` gets
// copies of what it needs: it runs on another thread.
template <class Work>
[[nodiscard]] QFuture<std::invoke_result_t<Work&>> onPool(Work work) {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<Result>) work();
        else promise->addResult(work());
        promise->finish();
    });
    return future;
}
