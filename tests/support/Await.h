#pragma once

#include "Quorlith/Platform/Failure.h"
#include "tests/support/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// What a task ended with: its value, or the exception it threw, or neither when the watchdog fired.
template <class T>
struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool finished = false;

    [[nodiscard]] bool ok() const { return finished && !error; }
    // The error as E, or null when it is something else (or there is none).
    template <class E>
    [[nodiscard]] std::optional<E> errorAs() const {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
    // The user's sentence of the error ("" when none or not a Failure).
    [[nodiscard]] QString errorText() const {
        if (!error) return {};
        try {
            std::rethrow_exception(error);
        } catch (const Failure& failure) {
            return failure.text();
        } catch (...) {
            return {};
        }
    }
};

// Runs the event loop until the task ends (or the watchdog fires) and catches whatever it throws:
// QCoro::waitFor hangs on a throwing task in this QCoro version.
template <class T>
Outcome<T> await(QCoro::Task<T> task, int watchdogMs = QLTest::waitMs) {
    auto outcome = std::make_shared<Outcome<T>>();
    QEventLoop loop;
    [](QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out, QPointer<QEventLoop> loop) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                out->value = true;
            } else {
                out->value = co_await std::move(task);
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->finished = true;
        if (loop) loop->quit();
    }(std::move(task), outcome, &loop);
    if (!outcome->finished) {
        QTimer::singleShot(watchdogMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *outcome;
}

// Most test files await void tasks: that form is compiled once, in Await.cpp.
extern template Outcome<void> await<void>(QCoro::Task<void> task, int watchdogMs);

// Spins the event loop until the condition holds or the watchdog fires; returns the condition.
template <class F>
bool waitUntil(F condition, int watchdogMs = QLTest::waitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > watchdogMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
