#include "Quorlith/Wire/JobRecords.h"

#include "Quorlith/Wire/RecordHash.h"

HomeJobLive::Step::Diff HomeJobLive::Step::Diff::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("path")), r.optInteger(QStringLiteral("added")),
            r.optInteger(QStringLiteral("removed")), r.optString(QStringLiteral("patch"))};
}

HomeJobLive::Step HomeJobLive::Step::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    Step s;
    s.n = r.integer(QStringLiteral("n"));
    s.at = r.string(QStringLiteral("at"));
    s.text = r.string(QStringLiteral("text"));
    s.kind = r.optString(QStringLiteral("kind"));
    s.tool = r.optString(QStringLiteral("tool"));
    s.status = r.optString(QStringLiteral("status"));
    s.input = r.optString(QStringLiteral("input"));
    s.output = r.optString(QStringLiteral("output"));
    s.files = r.optStrings(QStringLiteral("files"));
    s.diff = r.optRecord<Diff>(QStringLiteral("diff"));
    s.durationMs = r.optInteger(QStringLiteral("durationMs"));
    s.parent = r.optInteger(QStringLiteral("parent"));
    return s;
}

HomeJobLive::Proof HomeJobLive::Proof::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("kind")), r.string(QStringLiteral("label")), r.optString(QStringLiteral("url")),
            r.optString(QStringLiteral("detail"))};
}

HomeJobLive::Session HomeJobLive::Session::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("id")), r.optString(QStringLiteral("title")),
            r.optString(QStringLiteral("folder")), r.optString(QStringLiteral("project"))};
}

HomeJobLive::SubTask HomeJobLive::SubTask::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.integer(QStringLiteral("n")), r.string(QStringLiteral("title")), r.optString(QStringLiteral("state")),
            r.optInteger(QStringLiteral("steps"))};
}

HomeJobLive HomeJobLive::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    HomeJobLive job;
    job.id = r.string(QStringLiteral("id"));
    job.kind = r.string(QStringLiteral("kind"));
    job.title = r.string(QStringLiteral("title"));
    job.state = r.string(QStringLiteral("state"));
    job.steps = r.list<Step>(QStringLiteral("steps"));
    job.cursor = r.integer(QStringLiteral("cursor"));
    job.error = r.optString(QStringLiteral("error"));
    job.claimedAt = r.optString(QStringLiteral("claimedAt"));
    job.finishedAt = r.optString(QStringLiteral("finishedAt"));
    job.proof = r.optList<Proof>(QStringLiteral("proof"));
    job.thinking = r.optString(QStringLiteral("thinking"));
    job.tasks = r.optList<SubTask>(QStringLiteral("tasks"));
    job.session = r.optRecord<Session>(QStringLiteral("session"));
    return job;
}

OpsTaskItem OpsTaskItem::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    OpsTaskItem i;
    i.id = r.string(QStringLiteral("id"));
    i.group = r.string(QStringLiteral("group"));
    i.source = r.string(QStringLiteral("source"));
    i.title = r.string(QStringLiteral("title"));
    i.kindWords = r.string(QStringLiteral("kindWords"));
    i.state = r.string(QStringLiteral("state"));
    i.step = r.optString(QStringLiteral("step"));
    i.startedAt = r.optString(QStringLiteral("startedAt"));
    i.finishedAt = r.optString(QStringLiteral("finishedAt"));
    i.receipt = r.optString(QStringLiteral("receipt"));
    i.approvalId = r.optString(QStringLiteral("approvalId"));
    i.homeJobId = r.optString(QStringLiteral("homeJobId"));
    i.routineId = r.optString(QStringLiteral("routineId"));
    i.faceId = r.optBool(QStringLiteral("faceId"));
    return i;
}

QJsonObject OpsTaskItem::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("group"), group)
        .set(QStringLiteral("source"), source)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("kindWords"), kindWords)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("step"), step)
        .set(QStringLiteral("startedAt"), startedAt)
        .set(QStringLiteral("finishedAt"), finishedAt)
        .set(QStringLiteral("receipt"), receipt)
        .set(QStringLiteral("approvalId"), approvalId)
        .set(QStringLiteral("homeJobId"), homeJobId)
        .set(QStringLiteral("routineId"), routineId)
        .set(QStringLiteral("faceId"), faceId)
        .object();
}

OpsTasksView OpsTasksView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.list<OpsTaskItem>(QStringLiteral("working")), r.list<OpsTaskItem>(QStringLiteral("needsYou")),
            r.list<OpsTaskItem>(QStringLiteral("done")), r.integer(QStringLiteral("needsYouCount"))};
}

QJsonObject OpsTasksView::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("working"), Json::encodeList(working))
        .set(QStringLiteral("needsYou"), Json::encodeList(needsYou))
        .set(QStringLiteral("done"), Json::encodeList(done))
        .set(QStringLiteral("needsYouCount"), needsYouCount)
        .object();
}

ScheduleJob ScheduleJob::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ScheduleJob j;
    j.id = r.string(QStringLiteral("id"));
    j.name = r.string(QStringLiteral("name"));
    j.cadence = r.optString(QStringLiteral("cadence"));
    j.enabled = r.optBool(QStringLiteral("enabled"));
    j.stateWord = r.optString(QStringLiteral("stateWord"));
    j.tone = r.optString(QStringLiteral("tone"));
    j.lastLine = r.optString(QStringLiteral("lastLine"));
    j.nextLine = r.optString(QStringLiteral("nextLine"));
    j.problem = r.optString(QStringLiteral("problem"));
    j.blocked = r.optString(QStringLiteral("blocked"));
    return j;
}

SchedulesView SchedulesView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("state")), r.optList<Lenient<ScheduleJob>>(QStringLiteral("jobs"))};
}

size_t qHash(const HomeJobLive::Step::Diff& d, size_t seed) noexcept {
    return qHashOptional(d.patch, qHashOptional(d.removed, qHashOptional(d.added, qHashOptional(d.path, seed))));
}

size_t qHash(const HomeJobLive::Step& s, size_t seed) noexcept {
    seed = qHashMulti(seed, s.n, s.at, s.text);
    seed = qHashOptional(s.input, qHashOptional(s.status, qHashOptional(s.tool, qHashOptional(s.kind, seed))));
    seed = qHashOptional(s.diff, qHashOptional(s.files, qHashOptional(s.output, seed)));
    return qHashOptional(s.parent, qHashOptional(s.durationMs, seed));
}

size_t qHash(const HomeJobLive::Proof& p, size_t seed) noexcept {
    return qHashOptional(p.detail, qHashOptional(p.url, qHashMulti(seed, p.kind, p.label)));
}

size_t qHash(const HomeJobLive::Session& s, size_t seed) noexcept {
    return qHashOptional(s.project, qHashOptional(s.folder, qHashOptional(s.title, qHashOptional(s.id, seed))));
}

size_t qHash(const HomeJobLive::SubTask& t, size_t seed) noexcept {
    return qHashOptional(t.steps, qHashOptional(t.state, qHashMulti(seed, t.n, t.title)));
}

size_t qHash(const ScheduleJob& j, size_t seed) noexcept {
    seed = qHashMulti(seed, j.id, j.name);
    seed = qHashOptional(j.tone, qHashOptional(j.stateWord, qHashOptional(j.enabled, qHashOptional(j.cadence, seed))));
    return qHashOptional(j.blocked, qHashOptional(j.problem, qHashOptional(j.nextLine, qHashOptional(j.lastLine, seed))));
}

size_t qHash(const OpsTaskItem& i, size_t seed) noexcept {
    seed = qHashMulti(seed, i.id, i.group, i.source, i.title, i.kindWords, i.state);
    seed = qHashOptional(i.receipt, qHashOptional(i.finishedAt, qHashOptional(i.startedAt, qHashOptional(i.step, seed))));
    return qHashOptional(i.faceId, qHashOptional(i.routineId, qHashOptional(i.homeJobId, qHashOptional(i.approvalId, seed))));
}
