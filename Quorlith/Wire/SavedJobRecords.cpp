#include "Quorlith/Wire/SavedJobRecords.h"

#include <QHashFunctions>

QLSavedStep QLSavedStep::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLSavedStep s;
    s.n = r.integer(QStringLiteral("n"));
    s.kind = r.string(QStringLiteral("kind"));
    s.title = r.string(QStringLiteral("title"));
    s.tool = r.optString(QStringLiteral("tool"));
    s.prompt = r.optString(QStringLiteral("prompt"));
    return s;
}

QJsonObject QLSavedStep::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("n"), n)
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("tool"), tool)
        .set(QStringLiteral("prompt"), prompt)
        .object();
}

QLStepResult QLStepResult::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLStepResult s;
    s.n = r.integer(QStringLiteral("n"));
    s.title = r.string(QStringLiteral("title"));
    s.kind = r.string(QStringLiteral("kind"));
    s.status = r.string(QStringLiteral("status"));
    s.ms = r.optNumber(QStringLiteral("ms"));
    s.output = r.optString(QStringLiteral("output"));
    s.error = r.optString(QStringLiteral("error"));
    return s;
}

QJsonObject QLStepResult::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("n"), n)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("status"), status)
        .set(QStringLiteral("ms"), ms)
        .set(QStringLiteral("output"), output)
        .set(QStringLiteral("error"), error)
        .object();
}

QLSavedRun QLSavedRun::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLSavedRun run;
    run.id = r.string(QStringLiteral("id"));
    run.at = r.string(QStringLiteral("at"));
    run.trigger = r.string(QStringLiteral("trigger"));
    run.status = r.string(QStringLiteral("status"));
    run.finishedAt = r.optString(QStringLiteral("finishedAt"));
    run.steps = r.list<QLStepResult>(QStringLiteral("steps"));
    run.judgeJobId = r.optString(QStringLiteral("judgeJobId"));
    run.model = r.optString(QStringLiteral("model"));
    run.log = r.strings(QStringLiteral("log"));
    return run;
}

QJsonObject QLSavedRun::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("at"), at)
        .set(QStringLiteral("trigger"), trigger)
        .set(QStringLiteral("status"), status)
        .set(QStringLiteral("finishedAt"), finishedAt)
        .set(QStringLiteral("steps"), Json::encodeList(steps))
        .set(QStringLiteral("judgeJobId"), judgeJobId)
        .set(QStringLiteral("model"), model)
        .set(QStringLiteral("log"), QJsonArray::fromStringList(log))
        .object();
}

QLSavedJob QLSavedJob::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLSavedJob job;
    job.id = r.string(QStringLiteral("id"));
    job.name = r.string(QStringLiteral("name"));
    job.request = r.string(QStringLiteral("request"));
    job.cron = r.string(QStringLiteral("cron"));
    job.cadence = r.string(QStringLiteral("cadence"));
    job.enabled = r.boolean(QStringLiteral("enabled"));
    job.steps = r.list<QLSavedStep>(QStringLiteral("steps"));
    job.nextRunAt = r.optString(QStringLiteral("nextRunAt"));
    job.lastRunAt = r.optString(QStringLiteral("lastRunAt"));
    job.lastStatus = r.optString(QStringLiteral("lastStatus"));
    job.runs = r.list<QLSavedRun>(QStringLiteral("runs"));
    return job;
}

QJsonObject QLSavedJob::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("request"), request)
        .set(QStringLiteral("cron"), cron)
        .set(QStringLiteral("cadence"), cadence)
        .set(QStringLiteral("enabled"), enabled)
        .set(QStringLiteral("steps"), Json::encodeList(steps))
        .set(QStringLiteral("nextRunAt"), nextRunAt)
        .set(QStringLiteral("lastRunAt"), lastRunAt)
        .set(QStringLiteral("lastStatus"), lastStatus)
        .set(QStringLiteral("runs"), Json::encodeList(runs))
        .object();
}

QLSavedList QLSavedList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.list<QLSavedJob>(QStringLiteral("jobs"))};
}

QJsonObject QLSavedList::toJson() const { return JsonWriter().set(QStringLiteral("jobs"), Json::encodeList(jobs)).object(); }

QString stepStatusWords(const QString& status) {
    if (status == QLatin1String("ok")) return QStringLiteral("Passed");
    if (status == QLatin1String("failed")) return QStringLiteral("Failed");
    if (status == QLatin1String("waiting_judgment")) return QStringLiteral("Waiting on the judgment step");
    if (status == QLatin1String("waiting")) return QStringLiteral("Waiting");
    if (status == QLatin1String("skipped")) return QStringLiteral("Skipped");
    // Every run of characters between white space: its first character raised, the rest lowered.
    QString words = status.toLower();
    bool start = true;
    for (QChar& c : words) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return words;
}

namespace {
size_t hashOpt(const std::optional<QString>& v, size_t seed) { return v ? qHash(*v, seed) : qHash(-1, seed); }
size_t hashOpt(const std::optional<double>& v, size_t seed) { return v ? qHash(*v, seed) : qHash(-1, seed); }
}  // namespace

size_t qHash(const QLSavedStep& s, size_t seed) noexcept {
    seed = qHashMulti(seed, s.n, s.kind, s.title);
    return hashOpt(s.prompt, hashOpt(s.tool, seed));
}

size_t qHash(const QLStepResult& s, size_t seed) noexcept {
    seed = qHashMulti(seed, s.n, s.title, s.kind, s.status);
    return hashOpt(s.error, hashOpt(s.output, hashOpt(s.ms, seed)));
}

size_t qHash(const QLSavedRun& r, size_t seed) noexcept {
    seed = qHashMulti(seed, r.id, r.at, r.trigger, r.status);
    seed = hashOpt(r.finishedAt, seed);
    seed = qHashRange(r.steps.begin(), r.steps.end(), seed);
    seed = hashOpt(r.model, hashOpt(r.judgeJobId, seed));
    return qHashRange(r.log.begin(), r.log.end(), seed);
}

size_t qHash(const QLSavedJob& j, size_t seed) noexcept {
    seed = qHashMulti(seed, j.id, j.name, j.request, j.cron, j.cadence, j.enabled);
    seed = qHashRange(j.steps.begin(), j.steps.end(), seed);
    seed = hashOpt(j.lastStatus, hashOpt(j.lastRunAt, hashOpt(j.nextRunAt, seed)));
    return qHashRange(j.runs.begin(), j.runs.end(), seed);
}
