#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The reads and the one action post of running work: a job's live record with its steps, the
// workspace's task lists, and "cancel" or "retry" of a job. Every caller (the live card's follower, the
// run view, Home, the computers view, the running-now rows) sends the same requests through these.
namespace JobRequests {

inline constexpr double timeoutSeconds = 20;

// "/api/world/home-jobs/<id>?since=<n>": the id is one encoded segment, the number never below 0.
[[nodiscard]] QString jobPath(const QString& jobId, qint64 since);
// The job's live record; a network failure or a time-out is sent once more at once. Throws APIError.
QCoro::Task<HomeJobLive> readJob(API api, QString jobId, qint64 since);
// The workspace's tasks by state, repeated once like every read. Throws APIError.
QCoro::Task<OpsTasksView> readOpsTasks(API api);
// POST {"action": action} for the job; sent once. Nothing on success, else the failure's sentence.
QCoro::Task<std::optional<QString>> sendAction(API api, QString jobId, QString action);

}  // namespace JobRequests

// How a follower of a job takes in one answer: the cursor it asks with and the merge of steps by number.
// One rule serves the live card and the run view, so a step that changes (its status, its output) is
// shown with its new values wherever it is followed.
namespace JobMerge {

using Step = HomeJobLive::Step;

// The number after "?since=": one below the last held step, so that step is asked for again; 0 at least.
[[nodiscard]] qint64 since(const QList<Step>& held);
// The held steps with the answer's merged in by `n` (an answer's step replaces the held one with its
// number), ordered by `n`. Returns whether anything differs from `held`, which is written only then.
bool mergeSteps(QList<Step>& held, const QList<Step>& answer);
// Whether an answer replaces the held record: there is none yet, or the state, the thinking word, the
// sub-tasks or the error differ. Other fields alone (title, cursor, times, proof, session) do not.
[[nodiscard]] bool takesRecord(const std::optional<HomeJobLive>& held, const HomeJobLive& answer);
// Whether a job is still to be followed: no record yet, or "queued" or "claimed".
[[nodiscard]] bool isWaiting(const std::optional<HomeJobLive>& live);

}  // namespace JobMerge
