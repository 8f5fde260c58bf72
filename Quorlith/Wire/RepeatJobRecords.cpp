#include "Quorlith/Wire/RepeatJobRecords.h"

#include "Quorlith/Wire/Json.h"

#include <QJsonArray>

namespace {
void putOptional(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
}  // namespace

QLSavedStep QLSavedStep::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.integer(QStringLiteral("n")), r.string(QStringLiteral("kind")), r.string(QStringLiteral("title"))};
}

QJsonObject QLSavedStep::toJson() const {
    return {{QStringLiteral("n"), n}, {QStringLiteral("kind"), kind}, {QStringLiteral("title"), title}};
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
    QJsonObject o{{QStringLiteral("n"), n}, {QStringLiteral("title"), title}, {QStringLiteral("kind"), kind},
                  {QStringLiteral("status"), status}};
    if (ms) o.insert(QStringLiteral("ms"), *ms);
    putOptional(o, "output", output);
    putOptional(o, "error", error);
    return o;
}

QLSavedRun QLSavedRun::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLSavedRun run;
    run.id = r.string(QStringLiteral("id"));
    run.at = r.string(QStringLiteral("at"));
    run.trigger = r.string(QStringLiteral("trigger"));
    run.status = r.string(QStringLiteral("status"));
    run.steps = r.list<QLStepResult>(QStringLiteral("steps"));
    run.judgeJobId = r.optString(QStringLiteral("judgeJobId"));
    run.model = r.optString(QStringLiteral("model"));
    run.log = r.strings(QStringLiteral("log"));
    return run;
}

QJsonObject QLSavedRun::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("at"), at}, {QStringLiteral("trigger"), trigger},
                  {QStringLiteral("status"), status}, {QStringLiteral("steps"), Json::encodeList(steps)},
                  {QStringLiteral("log"), QJsonArray::fromStringList(log)}};
    putOptional(o, "judgeJobId", judgeJobId);
    putOptional(o, "model", model);
    return o;
}

QLSavedJob QLSavedJob::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLSavedJob job;
    job.id = r.string(QStringLiteral("id"));
    job.name = r.string(QStringLiteral("name"));
    job.request = r.string(QStringLiteral("request"));
    job.cadence = r.string(QStringLiteral("cadence"));
    job.enabled = r.boolean(QStringLiteral("enabled"));
    job.steps = r.list<QLSavedStep>(QStringLiteral("steps"));
    job.nextRunAt = r.optString(QStringLiteral("nextRunAt"));
    job.lastStatus = r.optString(QStringLiteral("lastStatus"));
    job.runs = r.list<QLSavedRun>(QStringLiteral("runs"));
    return job;
}

QJsonObject QLSavedJob::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},           {QStringLiteral("name"), name},
                  {QStringLiteral("request"), request}, {QStringLiteral("cadence"), cadence},
                  {QStringLiteral("enabled"), enabled}, {QStringLiteral("steps"), Json::encodeList(steps)},
                  {QStringLiteral("runs"), Json::encodeList(runs)}};
    putOptional(o, "nextRunAt", nextRunAt);
    putOptional(o, "lastStatus", lastStatus);
    return o;
}

QLSavedList QLSavedList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.list<QLSavedJob>(QStringLiteral("jobs"))};
}

QString stepStatusWords(const QString& status) {
    if (status == QLatin1String("ok")) return QStringLiteral("Passed");
    if (status == QLatin1String("failed")) return QStringLiteral("Failed");
    if (status == QLatin1String("waiting_judgment")) return QStringLiteral("Waiting on the judgment step");
    if (status == QLatin1String("waiting")) return QStringLiteral("Waiting");
    if (status == QLatin1String("skipped")) return QStringLiteral("Skipped");
    // Capitalised as a word processor would: the first letter of each word up, the rest down.
    QString words = status.toLower();
    bool start = true;
    for (QChar& c : words) {
        if (start && c.isLetter()) c = c.toUpper();
        start = c.isSpace();
    }
    return words;
}

SkillsList::Skill SkillsList::Skill::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name")), r.optString(QStringLiteral("when"))};
}

SkillsList SkillsList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.list<Skill>(QStringLiteral("skills"))};
}
