/*
 * Loads the proposal list and posts approve or dismiss decisions, both as coroutines that may
 * outlive the cache. Each copies the API and takes a QPointer before it suspends, then tests that
 * pointer before it touches a member again. A load swaps the whole list, an action swaps one entry
 * of it, and both write the same error text.
 */
#include "Quorlith/Stores/Tools/HealCache.h"

#include "Quorlith/Service/APIError.h"
#include "Quorlith/Stores/Chat/ChatClock.h"

#include <QPointer>

HealCache::HealCache(API api, ChatClock& clock, QObject* parent) : QObject(parent), api_(std::move(api)), clock_(clock) {}

void HealCache::setError(std::optional<QString> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT changed();
}

QCoro::Task<> HealCache::load(bool force) {
    const QDateTime now = clock_.now();
    // With the 15000 ms throttle, a call 14999 ms after the last start returns here and one at
    // 15000 ms goes on.
    if (!force && loadedAt_ && loadedAt_->msecsTo(now) < throttleMs) co_return;
    loadedAt_ = now;
    // If load 1 still waits when a forced load 2 starts, the counter becomes 2 and load 1's list
    // or failure is dropped.
    const int generation = ++generation_;
    QPointer<HealCache> self(this);
    API api = api_;
    try {
        QLHealList answer = co_await api.get<QLHealList>(QStringLiteral("/api/world/heal"), timeout);
        if (!self || generation != self->generation_) co_return;
        if (!(self->proposals_ == answer.proposals)) {
            self->proposals_ = std::move(answer.proposals);
            Q_EMIT self->changed();
        }
        self->setError(std::nullopt);
    } catch (const Failure& failure) {
        if (self && generation == self->generation_) self->setError(failure.text());
    } catch (const std::exception& failure) {
        if (self && generation == self->generation_) self->setError(QString::fromUtf8(failure.what()));
    }
}

// The id is taken by value because it is used again after the request, when a caller's string may
// be gone.
QCoro::Task<std::optional<QString>> HealCache::act(QString id, bool approve) {
    busy_.insert(id);
    Q_EMIT changed();
    QPointer<HealCache> self(this);
    API api = api_;
    QJsonObject body;
    body.insert(QStringLiteral("action"), approve ? QStringLiteral("approve") : QStringLiteral("dismiss"));
    std::optional<QString> open;
    try {
        QLHealProposal answer = co_await api.request<QLHealProposal>(
            QStringLiteral("POST"), QStringLiteral("/api/world/heal/") + API::encodePathSegment(id), QJsonValue(body), timeout);
        // With the cache gone there is no list or busy set left to update, but the caller still
        // gets the answer.
        if (!self) co_return answer.open;
        for (QLHealProposal& proposal : self->proposals_) {
            if (proposal.id == id) {
                proposal = answer;
                break;
            }
        }
        // Written directly instead of through setError(), so that the one changed() below
        // announces the proposal, the error and the end of busy together.
        self->error_.reset();
        open = answer.open;
    } catch (const Failure& failure) {
        if (!self) co_return std::nullopt;
        self->error_ = failure.text();
    } catch (const std::exception& failure) {
        if (!self) co_return std::nullopt;
        self->error_ = QString::fromUtf8(failure.what());
    }
    self->busy_.remove(id);
    Q_EMIT self->changed();
    co_return open;
}

std::optional<QLHealProposal> HealCache::proposal(const std::optional<QString>& jobID) const {
    if (!jobID) return std::nullopt;
    // Two passes, so a jobId match late in the list still wins over a fixJobId match near its
    // start.
    for (const QLHealProposal& p : proposals_)
        if (p.jobId == *jobID) return p;
    for (const QLHealProposal& p : proposals_)
        if (p.fixJobId && *p.fixJobId == *jobID) return p;
    return std::nullopt;
}
