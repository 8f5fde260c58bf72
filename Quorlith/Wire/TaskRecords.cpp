/*
 * Converts tasks, their logs, runs and approvals between JSON and structs, encodes the bodies for
 * creating and acting on a task, and words run states for display. QLTaskDetail ties the records
 * together: it holds one task, its run if there is one, and the approvals, each decoded by its own
 * fromJson. The hashes follow the same nesting, a task mixing in its log entries and a run its
 * steps. SettledPage reads its items more leniently than the other records, element by element.
 */
#include "Quorlith/Wire/TaskRecords.h"

QLLogEntry QLLogEntry::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // These values fill the members by position, so the order must follow the declaration in the
    // header. With four texts in a row, a swapped pair would compile unnoticed.
    return {r.string(QStringLiteral("at")), r.string(QStringLiteral("by")), r.string(QStringLiteral("kind")),
            r.string(QStringLiteral("text"))};
}

QJsonObject QLLogEntry::toJson() const {
    return JsonWriter().set(QStringLiteral("at"), at).set(QStringLiteral("by"), by).set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("text"), text).object();
}

QLTask QLTask::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLTask t;
    t.id = r.string(QStringLiteral("id"));
    t.title = r.string(QStringLiteral("title"));
    t.notes = r.string(QStringLiteral("notes"));
    t.due = r.optString(QStringLiteral("due"));
    t.priority = r.string(QStringLiteral("priority"));
    t.assigneeId = r.optString(QStringLiteral("assigneeId"));
    t.state = r.string(QStringLiteral("state"));
    t.homeJobId = r.optString(QStringLiteral("homeJobId"));
    t.createdBy = r.string(QStringLiteral("createdBy"));
    t.createdAt = r.string(QStringLiteral("createdAt"));
    t.doneAt = r.optString(QStringLiteral("doneAt"));
    t.log = r.list<QLLogEntry>(QStringLiteral("log"));
    t.runState = r.optString(QStringLiteral("runState"));
    return t;
}

QJsonObject QLTask::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("notes"), notes)
        .set(QStringLiteral("due"), due)
        .set(QStringLiteral("priority"), priority)
        .set(QStringLiteral("assigneeId"), assigneeId)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("homeJobId"), homeJobId)
        .set(QStringLiteral("createdBy"), createdBy)
        .set(QStringLiteral("createdAt"), createdAt)
        .set(QStringLiteral("doneAt"), doneAt)
        .set(QStringLiteral("log"), Json::encodeList(log))
        .set(QStringLiteral("runState"), runState)
        .object();
}

QLTaskList QLTaskList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The answer is an object with the list under "tasks", not a bare array; the braces fill the
    // struct's one member.
    return {r.list<QLTask>(QStringLiteral("tasks"))};
}

QJsonObject QLTaskList::toJson() const { return JsonWriter().set(QStringLiteral("tasks"), Json::encodeList(tasks)).object(); }

QLTaskRunStep QLTaskRunStep::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.integer(QStringLiteral("n")), r.string(QStringLiteral("at")), r.string(QStringLiteral("text"))};
}

QJsonObject QLTaskRunStep::toJson() const {
    return JsonWriter().set(QStringLiteral("n"), QJsonValue(n)).set(QStringLiteral("at"), at).set(QStringLiteral("text"), text).object();
}

QLTaskRun QLTaskRun::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLTaskRun run;
    run.jobId = r.string(QStringLiteral("jobId"));
    run.state = r.string(QStringLiteral("state"));
    run.steps = r.list<QLTaskRunStep>(QStringLiteral("steps"));
    run.output = r.optString(QStringLiteral("output"));
    run.error = r.optString(QStringLiteral("error"));
    run.model = r.optString(QStringLiteral("model"));
    run.startedAt = r.optString(QStringLiteral("startedAt"));
    run.finishedAt = r.optString(QStringLiteral("finishedAt"));
    return run;
}

QJsonObject QLTaskRun::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("jobId"), jobId)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("steps"), Json::encodeList(steps))
        .set(QStringLiteral("output"), output)
        .set(QStringLiteral("error"), error)
        .set(QStringLiteral("model"), model)
        .set(QStringLiteral("startedAt"), startedAt)
        .set(QStringLiteral("finishedAt"), finishedAt)
        .object();
}

QLTaskApproval QLTaskApproval::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("title")), r.string(QStringLiteral("status")),
            r.string(QStringLiteral("createdAt"))};
}

QJsonObject QLTaskApproval::toJson() const {
    return JsonWriter().set(QStringLiteral("id"), id).set(QStringLiteral("title"), title).set(QStringLiteral("status"), status)
        .set(QStringLiteral("createdAt"), createdAt).object();
}

QLTaskDetail QLTaskDetail::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLTaskDetail detail;
    detail.task = r.record<QLTask>(QStringLiteral("task"));
    // The run is optional, while the task above it is required: a task that has no run yet still
    // gives a valid detail.
    detail.run = r.optRecord<QLTaskRun>(QStringLiteral("run"));
    detail.approvals = r.list<QLTaskApproval>(QStringLiteral("approvals"));
    return detail;
}

QJsonObject QLTaskDetail::toJson() const {
    return JsonWriter().set(QStringLiteral("task"), task.toJson()).set(QStringLiteral("run"), run)
        .set(QStringLiteral("approvals"), Json::encodeList(approvals)).object();
}

QJsonObject TaskNewBody::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("notes"), notes)
        .set(QStringLiteral("due"), due)
        .set(QStringLiteral("priority"), priority)
        .set(QStringLiteral("assigneeId"), assigneeId)
        .object();
}

// Nothing here ties text or assigneeId to the action, so the caller has to fill in what the chosen
// action needs.
QJsonObject TaskActBody::toJson() const {
    return JsonWriter().set(QStringLiteral("action"), action).set(QStringLiteral("text"), text)
        .set(QStringLiteral("assigneeId"), assigneeId).object();
}

// Lowers the whole text first, then raises the first character after each white space: "in REVIEW"
// becomes "in review", then "In Review". Lowering has to come first, or it would undo the
// capitals. White space is kept as it is, and an empty text comes back empty.
QString capitalizedWords(const QString& text) {
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
        } else {
            // Any character that is not white space ends the start of a word, even one without an
            // upper case. "2nd try" gives "2nd Try": the 2 uses up the start, so the n stays
            // small.
            if (start) c = c.toUpper();
            start = false;
        }
    }
    return out;
}

// The comparisons are exact and case-sensitive. A state outside the five is still shown, through
// capitalizedWords: "timed out" gives "Timed Out", and "DONE" misses the "done" case and gives
// "Done" instead of "Agent finished". An underscore is not white space, so "on_hold" gives
// "On_hold".
QString runStateText(const QString& state) {
    if (state == QLatin1String("queued")) return QStringLiteral("Waiting to start");
    if (state == QLatin1String("claimed")) return QStringLiteral("Running");
    if (state == QLatin1String("done")) return QStringLiteral("Agent finished");
    if (state == QLatin1String("failed")) return QStringLiteral("Run failed");
    if (state == QLatin1String("canceled")) return QStringLiteral("Run stopped");
    return capitalizedWords(state);
}

namespace {

// An absent optional hashes apart from a present empty text.
size_t hashOptional(const std::optional<QString>& text, size_t seed) noexcept {
    // The flag is what separates the two cases, because value_or turns an absent text into an
    // empty one.
    return qHashMulti(seed, text.has_value(), text.value_or(QString()));
}

}  // namespace

size_t qHash(const QLLogEntry& entry, size_t seed) noexcept { return qHashMulti(seed, entry.at, entry.by, entry.kind, entry.text); }

size_t qHash(const QLTask& task, size_t seed) noexcept {
    seed = qHashMulti(seed, task.id, task.title, task.notes, task.priority, task.state, task.createdBy, task.createdAt);
    // The list holds addresses, so no optional is copied. Each result seeds the next call, which
    // makes the position count: the same text in due or in doneAt leads to different seeds.
    for (const std::optional<QString>* text : {&task.due, &task.assigneeId, &task.homeJobId, &task.doneAt, &task.runState})
        seed = hashOptional(*text, seed);
    // Mixes in the log entries in order through their own qHash. An empty log returns the seed
    // unchanged.
    return qHashRange(task.log.cbegin(), task.log.cend(), seed);
}

size_t qHash(const QLTaskRunStep& step, size_t seed) noexcept { return qHashMulti(seed, step.n, step.at, step.text); }

size_t qHash(const QLTaskRun& run, size_t seed) noexcept {
    // qHashMulti takes single values, so the steps are first reduced to one number, using
    // qHashRange's default seed, and that number is mixed in with the two texts. The order of the
    // steps affects it.
    seed = qHashMulti(seed, run.jobId, run.state, qHashRange(run.steps.cbegin(), run.steps.cend()));
    for (const std::optional<QString>* text : {&run.output, &run.error, &run.model, &run.startedAt, &run.finishedAt})
        seed = hashOptional(*text, seed);
    return seed;
}

size_t qHash(const QLTaskApproval& approval, size_t seed) noexcept {
    return qHashMulti(seed, approval.id, approval.title, approval.status, approval.createdAt);
}

SettledPage::Page SettledPage::Page::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optInteger(QStringLiteral("limit")), r.optString(QStringLiteral("next"))};
}

SettledPage SettledPage::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    SettledPage page;
    const QJsonValue items = r.value(QStringLiteral("items"));
    // Anything but an array, such as null, skips this step and leaves items as constructed, so the
    // page information below is still read. Elements are decoded one at a time as
    // Lenient<Approval>, and compacted turns that result into the list the page keeps.
    if (items.isArray()) page.items = compacted(Json::decodeElements<Lenient<Approval>>(items.toArray()));
    page.page = r.looseRecord<Page>(QStringLiteral("page"));
    return page;
}
