#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QList>
#include <QObject>
#include <QSet>

class ChatClock;

// One watcher of GET /api/world/approvals for every inline approval on screen: while anyone watches,
// the list is loaded, and loaded again 4 s after each load ends, so N approvals on screen cost one
// request every 4 s, not N. A failed load changes nothing and says nothing; the next pass tries again.
// `loadNow` adds one load at once (a card was decided on); loads may overlap, and an answer is told
// unless a load that left after it was answered first (an older list would undo the newer one).
class ApprovalsPoller final : public QObject {
    Q_OBJECT
public:
    ApprovalsPoller(API api, ChatClock& clock, QObject* parent = nullptr);

    // A watcher comes or goes (by its own address); the loop runs while there is one.
    void watch(const QObject* watcher);
    void unwatch(const QObject* watcher);
    [[nodiscard]] bool running() const { return !watchers_.isEmpty(); }
    // A load of the loop is under way (the next one is set 4 s after it ends).
    [[nodiscard]] bool loading() const { return loopLoading_; }
    void loadNow();

    static constexpr int intervalMs = 4000;

Q_SIGNALS:
    // A load's answer: the approvals the service lists, in its order.
    void loaded(const QList<Approval>& approvals);

private:
    void load(bool fromLoop);
    void scheduleNext();

    API api_;
    ChatClock& clock_;
    QSet<const QObject*> watchers_;
    bool loopLoading_ = false;
    ReadOrder reads_;
    bool scheduled_ = false;
    quint64 loop_ = 0;  // the loop's generation: a stop and a restart leave no second loop running
};
