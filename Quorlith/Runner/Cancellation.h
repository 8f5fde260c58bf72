#pragma once

#include <QObject>

#include <memory>

// The stop of a long-lived task (a loop of the runner and everything it awaits): waits end at once and
// requests are aborted. Lives on the GUI thread; `cancelled` is emitted once.
class Cancellation final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] bool isCancelled() const { return cancelled_; }
    void cancel() {
        if (cancelled_) return;
        cancelled_ = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool cancelled_ = false;
};

using CancelToken = std::shared_ptr<Cancellation>;

// Whether the token (if any) was cancelled.
[[nodiscard]] inline bool isCancelled(const CancelToken& token) { return token && token->isCancelled(); }
