/*
 * Builds and sends the requests for running work, and works out how an answer joins what a
 * follower already holds. In one poll, the held steps give the cursor, the read asks with it, the
 * merge rules take in the answer, and the state decides whether to ask again. No state is kept
 * here between calls: the caller owns the held steps and record.
 */
#include "Quorlith/Stores/Work/JobRequests.h"

#include <QJsonObject>
#include <QMap>

namespace JobRequests {

namespace {
const QString jobsPath = QStringLiteral("/api/world/home-jobs/");
const QString opsTasksPath = QStringLiteral("/api/world/ops-tasks");
}

QString jobPath(const QString& jobId, qint64 since) {
    return jobsPath + API::encodePathSegment(jobId) + QStringLiteral("?since=") + QString::number(std::max<qint64>(0, since));
}

QCoro::Task<HomeJobLive> readJob(API api, QString jobId, qint64 since) {
    co_return co_await api.get<HomeJobLive>(jobPath(jobId, since), timeoutSeconds);
}

QCoro::Task<OpsTasksView> readOpsTasks(API api) {
    co_return co_await api.get<OpsTasksView>(opsTasksPath, timeoutSeconds);
}

QCoro::Task<std::optional<QString>> sendAction(API api, QString jobId, QString action) {
    std::optional<QString> failed;
    // Built before the await: GCC 12 miscompiles a braced initializer list inside a co_await expression.
    QJsonObject body;
    body.insert(QStringLiteral("action"), action);
    const QString path = jobsPath + API::encodePathSegment(jobId);
    // Failures end here as text, so a caller awaiting this needs no catch of its own.
    try {
        (void)co_await api.request<JSONValue>(QStringLiteral("POST"), path, QJsonValue(body), timeoutSeconds);
    } catch (const Failure& failure) {
        failed = failure.text();
    } catch (...) {
        failed = Fallback::serverFailed;
    }
    co_return failed;
}

}  // namespace JobRequests

namespace JobMerge {

// Relies on the ascending order mergeSteps leaves, so the last step has the highest number: 7
// gives 6, and 0 gives 0, not -1.
qint64 since(const QList<Step>& held) { return held.isEmpty() ? 0 : std::max<qint64>(0, held.last().n - 1); }

bool mergeSteps(QList<Step>& held, const QList<Step>& answer) {
    // Keyed by number: of two held steps with one number the later wins, and so does the answer's.
    QMap<qint64, Step> byNumber;
    for (const Step& step : std::as_const(held)) byNumber.insert(step.n, step);
    for (const Step& step : answer) byNumber.insert(step.n, step);
    // QMap yields its values by ascending key: held 1, 2, 3 with answer 3, 4 becomes 1, 2, 3, 4,
    // with the answer's 3.
    QList<Step> merged = byNumber.values();
    if (merged == held) return false;
    held = std::move(merged);
    return true;
}

bool takesRecord(const std::optional<HomeJobLive>& held, const HomeJobLive& answer) {
    if (!held) return true;
    return held->state != answer.state || held->thinking != answer.thinking || held->tasks != answer.tasks ||
           held->error != answer.error;
}

bool isWaiting(const std::optional<HomeJobLive>& live) {
    // Any other state, even an unfamiliar one, ends the waiting.
    return !live || live->state == QLatin1String("queued") || live->state == QLatin1String("claimed");
}

}  // namespace JobMerge
