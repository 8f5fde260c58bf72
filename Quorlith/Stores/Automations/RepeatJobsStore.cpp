/*
 * Fetches the list of repeat jobs and posts actions on them, reporting through the one `changed`
 * signal. Both coroutines hold a QPointer to the store and test it after their co_await, since the
 * store may be destroyed while a request is out. A Failure does not leave them: its text goes into
 * error_, and a later success that is applied clears it.
 */
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"

#include <QPointer>

RepeatJobsStore::RepeatJobsStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

// The result points into jobs_, so it holds only until the list is next replaced or edited; do not
// keep it across a co_await. Null when no job has the id.
const QLSavedJob* RepeatJobsStore::job(const QString& id) const {
    for (const QLSavedJob& job : jobs_)
        if (job.id == id) return &job;
    return nullptr;
}

void RepeatJobsStore::setSteerDraft(const QString& jobId, const QString& text) {
    if (text.isEmpty()) steerDrafts_.remove(jobId);
    else steerDrafts_.insert(jobId, text);
}

QString RepeatJobsStore::jobPath(const QString& id) { return listPath + u'/' + API::encodePathSegment(id); }

void RepeatJobsStore::setError(std::optional<QString> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT changed();
}

QCoro::Task<> RepeatJobsStore::load() {
    QPointer<RepeatJobsStore> self(this);
    // If load 1 answers after load 2 has begun, generation_ is 2, so load 1 returns without
    // touching the list, the error or loaded_.
    const quint64 generation = ++generation_;
    std::optional<QString> failure;
    std::optional<QLSavedList> answer;
    try {
        answer = co_await api_.get<QLSavedList>(listPath, timeout);
    } catch (const Failure& error) {
        failure = error.text();
    }
    if (!self || generation != generation_) co_return;
    const bool wasLoaded = loaded_;
    loaded_ = true;
    if (answer) {
        const bool same = jobs_ == answer->jobs;
        jobs_ = std::move(answer->jobs);
        // The first finished load signals even when the list is equal, say empty before and after,
        // because loaded() has just turned true.
        if (!same || !wasLoaded) Q_EMIT changed();
        setError(std::nullopt);
    } else {
        if (!wasLoaded) Q_EMIT changed();
        setError(failure);
    }
}

QCoro::Task<> RepeatJobsStore::sendAction(QString jobId, QString action) {
    QPointer<RepeatJobsStore> self(this);
    busy_.insert(jobId);
    Q_EMIT changed();
    const bool deleting = action == QLatin1String("delete");
    std::optional<QString> failure;
    std::optional<QLSavedJob> answer;
    try {
        const QJsonObject body{{QStringLiteral("action"), action}};
        const double limit = action == QLatin1String("run") ? runTimeout : timeout;
        // Every action answers with the job; a delete's must read as one too, though it is not used.
        answer = co_await api_.request<QLSavedJob>(QStringLiteral("POST"), jobPath(jobId), body, limit);
    } catch (const Failure& error) {
        failure = error.text();
    }
    if (!self) co_return;
    if (!failure) {
        if (deleting) {
            jobs_.removeIf([&](const QLSavedJob& job) { return job.id == jobId; });
        } else {
            for (QLSavedJob& job : jobs_) {
                if (job.id != jobId) continue;
                // The break must follow the move: a second match would receive a moved-from job.
                // When no id matches, the answer is dropped and not added to the list.
                job = std::move(*answer);
                break;
            }
        }
        // Set directly and not through setError, so the list, the error and the busy mark change
        // under the single signal at the end.
        error_.reset();
    } else {
        error_ = failure;
    }
    busy_.remove(jobId);
    Q_EMIT changed();
}

#include "moc_RepeatJobsStore.cpp"
