#pragma once

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// A value handed over once, from any thread, to the coroutine that awaits it on the GUI thread. The
// awaiting coroutine is resumed through the GUI thread's event loop, never inside the caller of
// complete(), so the one who completes can hold locks or be deep in a callback. Copies share one state;
// a second complete() is ignored.
template <class T>
class Completion {
public:
    Completion() : state_(std::make_shared<State>()) {}

    // Returns whether this call was the one that completed it.
    bool complete(T value) const {
        std::coroutine_handle<> waiter;
        {
            QMutexLocker locker(&state_->lock);
            if (state_->value) return false;
            state_->value.emplace(std::move(value));
            waiter = std::exchange(state_->waiter, nullptr);
        }
        if (waiter) resume(waiter);
        return true;
    }
    [[nodiscard]] bool isComplete() const {
        QMutexLocker locker(&state_->lock);
        return state_->value.has_value();
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<typename Completion::State> state;
            bool await_ready() const {
                QMutexLocker locker(&state->lock);
                return state->value.has_value();
            }
            bool await_suspend(std::coroutine_handle<> handle) {
                QMutexLocker locker(&state->lock);
                if (state->value) return false;
                state->waiter = handle;
                return true;
            }
            T await_resume() {
                QMutexLocker locker(&state->lock);
                return *state->value;
            }
        };
        return Awaiter{state_};
    }

private:
    struct State {
        QMutex lock;
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

    static void resume(std::coroutine_handle<> waiter) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> state_;
};
