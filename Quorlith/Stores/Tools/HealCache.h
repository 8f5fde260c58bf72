#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/HealRecords.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class ChatClock;

// The account's proposed fixes of failed runs, shared by every view that shows one, so a decision taken
// in one place shows at once wherever the same proposal is shown.
//
// Policies: a load is throttled to one per 15 seconds, counted from when the last load started (the
// moment is taken before the request leaves, so the many inline views of one screen placed together
// send one request; a failed load throttles too); `force` skips the rule. Loads are latest-wins by
// generation. Actions on different proposals run side by side, each holding its id in `busy` while in
// flight; an action's answer replaces the proposal of that id in whatever list is current then and is
// never appended.
class HealCache final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 throttleMs = 15000;
    static constexpr double timeout = 20;

    HealCache(API api, ChatClock& clock, QObject* parent = nullptr);

    [[nodiscard]] const QList<QLHealProposal>& proposals() const { return proposals_; }
    [[nodiscard]] const std::optional<QDateTime>& loadedAt() const { return loadedAt_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const QSet<QString>& busy() const { return busy_; }
    [[nodiscard]] bool isBusy(const QString& id) const { return busy_.contains(id); }

    // Brings the list up to date unless the last load started under 15 seconds ago. Completes when the
    // load it started (if any) has ended.
    QCoro::Task<> load(bool force = false);
    // Sends the decision ("approve" or "dismiss"); the answer's `open`, or nothing when it failed.
    QCoro::Task<std::optional<QString>> act(QString id, bool approve);
    // The proposal shown beside a job: the first whose `jobId` is the job, else the first whose
    // `fixJobId` is; nothing for no job.
    [[nodiscard]] std::optional<QLHealProposal> proposal(const std::optional<QString>& jobID) const;

Q_SIGNALS:
    void changed();

private:
    void setError(std::optional<QString> error);

    API api_;
    ChatClock& clock_;
    QList<QLHealProposal> proposals_;
    std::optional<QDateTime> loadedAt_;
    std::optional<QString> error_;
    QSet<QString> busy_;
    int generation_ = 0;
};
