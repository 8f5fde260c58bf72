/*
 * Sends the pause, resume, cancel and steer requests for a run and turns the outcome into an
 * optional sentence, where no value means it went through. Pause and resume first settle on a
 * routine id, either the one given or one looked up by title with an extra GET, and then go
 * through `post`. The coroutines take their parameters by value, because they can still be
 * suspended after the caller's own variables are gone. Nothing is kept between calls.
 */
#include "Quorlith/Stores/Automations/RunActions.h"

#include "Quorlith/Stores/Work/JobRequests.h"

#include <QUuid>

namespace RunActions {

QString routinePath(const QString& id) { return routinesPath + u'/' + API::encodePathSegment(id); }

namespace {
// An empty text would still be a set optional, which callers read as a failure with nothing to
// show, so a general sentence takes its place.
QString problemText(const Failure& error) {
    return error.text().isEmpty() ? QStringLiteral("That did not go through. Try again.") : error.text();
}
}  // namespace

QCoro::Task<std::optional<QString>> post(API api, QString scheduleId, QString action) {
    std::optional<QString> failure;
    try {
        const double limit = action == QLatin1String("run") ? runTimeout : timeout;
        const QJsonObject body{{QStringLiteral("action"), action}};
        // The content of the answer is not looked at: only a thrown Failure counts as not done.
        co_await api.request<JSONValue>(QStringLiteral("POST"), routinePath(scheduleId), QJsonValue(body), limit);
    } catch (const Failure& error) {
        failure = problemText(error);
    }
    co_return failure;
}

QCoro::Task<std::optional<QString>> findRoutineID(API api, QString title) {
    // " Daily Report " becomes "daily report". A blank key has to stop here, because every name
    // contains the empty string and the loose search below would match the first named routine.
    const QString key = title.trimmed().toLower();
    if (key.isEmpty()) co_return std::nullopt;
    std::optional<SchedulesView> view;
    try {
        view = co_await api.get<SchedulesView>(routinesPath, timeout);
    } catch (const Failure&) {
        co_return std::nullopt;
    }
    QList<ScheduleJob> entries;
    // A missing list counts as empty and an entry without a value is skipped, so the remaining
    // routines can still be found.
    for (const Lenient<ScheduleJob>& entry : view->jobs.value_or(QList<Lenient<ScheduleJob>>{}))
        if (entry.value) entries.append(*entry.value);
    // An exact id or name first, in the service's order; only then a name inside the title or the title
    // inside a name.
    for (const ScheduleJob& job : std::as_const(entries))
        if (job.id.toLower() == key || job.name.toLower() == key) co_return job.id;
    // With the key "daily report", a routine named "Report" matches because the key contains it,
    // and "Daily report (EU)" because it contains the key. List order decides between them, not
    // how close the match is.
    for (const ScheduleJob& job : std::as_const(entries)) {
        // A routine without a name is inside every title: it is never a match by name.
        const QString name = job.name.toLower();
        if (!name.isEmpty() && (name.contains(key) || key.contains(name))) co_return job.id;
    }
    co_return std::nullopt;
}

namespace {
// The routine named by id, else the one found by the run's title; none when neither is there.
QCoro::Task<std::optional<QString>> routineFor(API api, std::optional<QString> routineId, QString title) {
    // A given id is used as it stands, without a request; an empty one counts as missing and leads
    // to the title search.
    if (routineId && !routineId->isEmpty()) co_return routineId;
    co_return co_await findRoutineID(std::move(api), std::move(title));
}
}  // namespace

QCoro::Task<std::optional<QString>> pause(API api, std::optional<QString> routineId, QString jobId, QString title) {
    const std::optional<QString> id = co_await routineFor(api, std::move(routineId), std::move(title));
    if (id) co_return co_await post(api, *id, QStringLiteral("pause"));
    // A run that belongs to no routine is stopped for good.
    if (!jobId.isEmpty()) co_return co_await JobRequests::sendAction(api, jobId, QStringLiteral("cancel"));
    co_return std::optional<QString>(QStringLiteral("This run cannot be paused from here."));
}

QCoro::Task<std::optional<QString>> resume(API api, std::optional<QString> routineId, QString title) {
    // Unlike pause, this has no job to fall back on: without a routine nothing is posted.
    const std::optional<QString> id = co_await routineFor(api, std::move(routineId), std::move(title));
    if (!id) co_return std::optional<QString>(QStringLiteral("This run cannot be resumed from here."));
    co_return co_await post(api, *id, QStringLiteral("resume"));
}

QJsonObject steerBody(const QString& title, const QString& note, const QString& clientId) {
    return {{QStringLiteral("message"), QString(QStringLiteral("About the run \"") + title + QStringLiteral("\": ") + note)},
            {QStringLiteral("clientId"), clientId}};
}

QCoro::Task<std::optional<QString>> sendSteer(API api, QString title, QString note) {
    std::optional<QString> failure;
    try {
        // Each call makes a new client id, so sending the same note twice gives two different ids.
        const QJsonObject body = steerBody(title, note.trimmed(), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        co_await api.request<JSONValue>(QStringLiteral("POST"), steerPath, QJsonValue(body), steerTimeout);
    } catch (const Failure& error) {
        failure = error.text();
    }
    co_return failure;
}

}  // namespace RunActions
