#include "Quorlith/Stores/Work/LiveJobs.h"

#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Work/JobRequests.h"

bool LiveJob::waiting() const { return !endedBy_ && JobMerge::isWaiting(live_); }

LiveJobs::LiveJobs(API api, ChatClock& clock, QObject* parent) : QObject(parent), api_(std::move(api)), clock_(clock) {}

LiveJobs::~LiveJobs() {
    // The loops resume inside ring(): the new generation tells them to end at once.
    ++generation_;
    for (LiveJob* job : std::as_const(jobs_))
        if (job->alarm_) job->alarm_->ring();
}

LiveJob* LiveJobs::job(const QString& id) {
    LiveJob*& job = jobs_[id];
    if (!job) job = new LiveJob(id, this);
    return job;
}

void LiveJobs::follow(const QString& id, const QObject* follower) {
    LiveJob* followed = job(id);
    if (followed->followers_.contains(follower)) return;
    followed->followers_.insert(follower);
    QPointer<LiveJob> guard(followed);
    connect(follower, &QObject::destroyed, followed, [guard, follower] {
        if (guard) guard->followers_.remove(follower);
    });
    if (followed->waiting()) wake(followed);
}

void LiveJobs::unfollow(const QString& id, const QObject* follower) {
    if (LiveJob* followed = jobs_.value(id)) {
        followed->followers_.remove(follower);
        disconnect(follower, &QObject::destroyed, followed, nullptr);
    }
}

void LiveJobs::wake(LiveJob* job) {
    if (!job->looping_) {
        loop(job);
        return;
    }
    // A loop waiting for a follower goes on now; one waiting out its interval keeps its time, unless a
    // read is wanted at once.
    if (!job->alarm_) return;
    if (job->refreshWanted_) job->alarm_->ring();
    else job->alarm_->screenBack();
}

void LiveJobs::stop(const QString& id) {
    LiveJob* stopped = job(id);
    stopped->stopping_ = true;
    Q_EMIT stopped->changed();
    [](QPointer<LiveJobs> self, QPointer<LiveJob> job, API api, QString id) -> QCoro::Task<> {
        if (!id.isEmpty()) {
            // Its sentence is not shown: the record read next tells what became of the run.
            const QString cancel = QStringLiteral("cancel");
            (void)co_await JobRequests::sendAction(api, id, cancel);
        }
        if (!self || !job || !api.open()) co_return;
        job->stopping_ = false;
        job->refreshWanted_ = true;
        Q_EMIT job->changed();
        self->wake(job);
    }(this, stopped, api_, id);
}

QCoro::Task<> LiveJobs::loop(LiveJob* job) {
    QPointer<LiveJobs> self(this);
    QPointer<LiveJob> guard(job);
    const quint64 generation = generation_;
    job->looping_ = true;
    try {
        while (self && guard && generation == self->generation_) {
            const bool wanted = job->refreshWanted_;
            if (!wanted && !job->waiting()) break;
            if (!wanted && job->followers_.isEmpty()) {
                // Nobody shows the job: no timer, until a follower comes back.
                ChatAlarm* alarm = ChatAlarm::setWhileShown(self->clock_, pollMs, false);
                job->alarm_ = alarm;
                co_await alarm->wait();
                continue;
            }
            job->refreshWanted_ = false;
            // A network failure or time-out asks again at the same pace: the card keeps following
            // until it leaves the screen.
            (void)co_await self->refresh(job);
            if (!self || !guard || generation != self->generation_) co_return;
            if (job->refreshWanted_) continue;
            if (!job->waiting()) break;
            ChatAlarm* alarm = ChatAlarm::setWhileShown(self->clock_, pollMs, !job->followers_.isEmpty());
            job->alarm_ = alarm;
            co_await alarm->wait();
        }
    } catch (...) {
        // Nothing in the loop throws outward; a stray failure ends it quietly.
    }
    if (guard) guard->looping_ = false;
}

QCoro::Task<LiveJobs::Outcome> LiveJobs::refresh(LiveJob* job) {
    QPointer<LiveJobs> self(this);
    QPointer<LiveJob> guard(job);
    const API api = api_;
    ++reads_;
    try {
        HomeJobLive answer = co_await JobRequests::readJob(api, job->id_, JobMerge::since(job->steps_));
        if (!self || !guard || !api.open()) co_return Outcome::ended;
        self->apply(job, std::move(answer));
        co_return Outcome::taken;
    } catch (const APIError& error) {
        if (!self || !guard || !api.open()) co_return Outcome::ended;
        switch (error.kind()) {
        case APIError::Kind::network:
        case APIError::Kind::timeout: co_return Outcome::again;
        case APIError::Kind::notFound:
        case APIError::Kind::forbidden:
        case APIError::Kind::badResponse:
        case APIError::Kind::unauthorized:
        case APIError::Kind::noSession:
        case APIError::Kind::notOnServer:
            // Asking again would get the same answer (and a 401 would post its notice every time).
            if (!job->endedBy_ && JobMerge::isWaiting(job->live_)) {
                job->endedBy_ = error.text();
                Q_EMIT job->changed();
            }
            co_return Outcome::ended;
        case APIError::Kind::conflict:
        case APIError::Kind::server: co_return Outcome::later;
        }
        co_return Outcome::later;
    } catch (...) {
        // The token store's failure (a sign-in being renewed, say): tried again later, with the waits
        // of a network failure.
        co_return Outcome::again;
    }
}

void LiveJobs::apply(LiveJob* job, HomeJobLive answer) {
    const bool stepsChanged = JobMerge::mergeSteps(job->steps_, answer.steps);
    const bool recordChanged = JobMerge::takesRecord(job->live_, answer);
    // The service answers again (after a stop, say): what ended the following no longer holds.
    const bool revived = job->endedBy_.has_value();
    job->endedBy_.reset();
    if (recordChanged) job->live_ = std::move(answer);
    if (stepsChanged || recordChanged || revived) Q_EMIT job->changed();
}

#include "moc_LiveJobs.cpp"
