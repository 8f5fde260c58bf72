#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ChatAlarm;
class ChatClock;

// What is known of one job being followed: its last accepted live record and every step received so
// far (unique by number, in order), whether a stop is under way, and what ended the following when the
// service refused to say more. `changed` comes only when one of those differs, so a poll that brings
// nothing new redraws nothing.
class LiveJob final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] const QString& id() const { return id_; }
    [[nodiscard]] const std::optional<HomeJobLive>& live() const { return live_; }
    [[nodiscard]] const QList<HomeJobLive::Step>& steps() const { return steps_; }
    [[nodiscard]] bool stopping() const { return stopping_; }
    // The sentence of the failure that ended the following (a job that is gone, a refused read): the
    // job then reads as stopped. Nothing while the service answers.
    [[nodiscard]] const std::optional<QString>& endedBy() const { return endedBy_; }
    // Still to be followed: no record yet, or "queued" or "claimed", and not ended by a failure.
    [[nodiscard]] bool waiting() const;
    [[nodiscard]] int followers() const { return int(followers_.size()); }

Q_SIGNALS:
    void changed();

private:
    friend class LiveJobs;
    explicit LiveJob(QString id, QObject* parent) : QObject(parent), id_(std::move(id)) {}

    QString id_;
    std::optional<HomeJobLive> live_;
    QList<HomeJobLive::Step> steps_;
    bool stopping_ = false;
    std::optional<QString> endedBy_;
    QSet<const QObject*> followers_;
    bool looping_ = false;
    bool refreshWanted_ = false;  // one read asked for by a stop, followed or not
    QPointer<ChatAlarm> alarm_;
};

// The followers of the account's running jobs: one per job, whatever number of live cards
// show it. A job is read while at least one shown view follows it and it is waiting, every 1.5 s, one
// request at a time; with nobody following, or the window in the background, no request is sent and no
// timer runs. A read the service refuses for good (the job is gone, not allowed, unreadable, the
// sign-in ended) ends the following; after a network failure or a time-out it asks again 1.5 s later,
// for as long as the job is shown.
//
// Stopping a run belongs here too, so it runs to its end when the card that asked goes away: the cancel
// post, then one read of the record whatever the post gave.
class LiveJobs final : public QObject {
    Q_OBJECT
public:
    static constexpr int pollMs = 1500;

    LiveJobs(API api, ChatClock& clock, QObject* parent = nullptr);
    ~LiveJobs() override;

    // The job's follower, made on first ask; lives as long as the account.
    [[nodiscard]] LiveJob* job(const QString& id);
    // `follower` shows the job now, or no longer. A follower that is destroyed stops following.
    void follow(const QString& id, const QObject* follower);
    void unfollow(const QString& id, const QObject* follower);
    // Asks the service to cancel the job (nothing is posted for an empty id), then reads it once more.
    void stop(const QString& id);
    // Requests sent for job records, for the figures.
    [[nodiscard]] int reads() const { return reads_; }

private:
    enum class Outcome { taken, again, later, ended };
    void wake(LiveJob* job);
    QCoro::Task<> loop(LiveJob* job);
    QCoro::Task<Outcome> refresh(LiveJob* job);
    void apply(LiveJob* job, HomeJobLive answer);

    API api_;
    ChatClock& clock_;
    QHash<QString, LiveJob*> jobs_;
    quint64 generation_ = 0;
    int reads_ = 0;
};
