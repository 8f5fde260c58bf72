#include "Quorlith/Stores/Chat/ApprovalsPoller.h"

#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Wire/Json.h"

#include <QPointer>

ApprovalsPoller::ApprovalsPoller(API api, ChatClock& clock, QObject* parent)
    : QObject(parent), api_(std::move(api)), clock_(clock) {}

void ApprovalsPoller::watch(const QObject* watcher) {
    const bool wasRunning = running();
    const bool fresh = !watchers_.contains(watcher);
    watchers_.insert(watcher);
    if (!wasRunning) {
        ++loop_;
        scheduled_ = false;
        load(true);
    } else if (fresh && !loopLoading_) {
        // A view that comes on screen loads at once, not at the running loop's next pass; one that
        // comes while the loop's read is out takes that read's answer.
        load(false);
    }
}

void ApprovalsPoller::unwatch(const QObject* watcher) {
    watchers_.remove(watcher);
    if (!running()) ++loop_;
}

void ApprovalsPoller::loadNow() { load(false); }

void ApprovalsPoller::load(bool fromLoop) {
    if (fromLoop) loopLoading_ = true;
    [](QPointer<ApprovalsPoller> self, API api, bool fromLoop, quint64 loop, quint64 read) -> QCoro::Task<> {
        std::optional<QList<Approval>> answer;
        try {
            auto list = co_await api.get<LenientList<Approval>>(QStringLiteral("/api/world/approvals"), 20);
            answer = std::move(list.items);
        } catch (...) {
            // Silent: what is shown stays, the next pass tries again.
        }
        if (!self) co_return;
        if (answer && self->reads_.land(read)) Q_EMIT self->loaded(*answer);
        if (fromLoop && loop == self->loop_) {
            self->loopLoading_ = false;
            self->scheduleNext();
        }
    }(this, api_, fromLoop, loop_, reads_.leave());
}

void ApprovalsPoller::scheduleNext() {
    if (!running() || scheduled_) return;
    scheduled_ = true;
    const quint64 loop = loop_;
    clock_.after(intervalMs, this, [this, loop] {
        if (loop != loop_) return;
        scheduled_ = false;
        if (running()) load(true);
    });
}

#include "moc_ApprovalsPoller.cpp"
