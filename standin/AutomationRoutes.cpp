// Repeat jobs, skills and routines on a schedule. Each workspace starts with three repeat jobs (one
// paused, one whose judgment step failed with the job that read it) and three routines (one paused,
// one blocked). A new repeat job keeps the cron it was sent with; "run" adds a manual run, "pause" and
// "resume" flip it, "delete" answers 204. The demo's controls (admin key): GET /standin/saved-jobs lists
// the jobs made with their crons, POST /standin/saved-jobs/off {"off": true} makes the saved-jobs
// routes answer 404 as a service without them would.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

#include <memory>

namespace {

// The automation state of one workspace. Jobs and routines are kept as JSON in nearly the shape
// they are sent, so handlers copy an object out, change the copy and store it back.
struct AutomationBook {
    // Set once by seed. It is a flag rather than a test for empty lists, so a workspace whose jobs
    // were all deleted does not get the starting ones back.
    bool seeded = false;
    // Makes the user routes for saved jobs answer 404; the jobs themselves stay stored and show
    // again once it is cleared.
    bool savedJobsOff = false;
    QJsonArray jobs;
    QJsonArray made;  // the bodies of new repeat jobs, as sent
    QJsonArray routines;
    // One counter numbers both new jobs and manual runs. In a fresh book, creating a job gives
    // "sj-new-1" and running it then gives "run-2".
    int next = 1;
};
using AutomationBooks = QHash<QString, AutomationBook>;

// Builds one entry of a job's run history. The time is given as minutes before now, so 0 means
// just now. The judgeJobId key is left out when empty, so its presence marks a run that points to
// another job.
QJsonObject run(const QString& id, const QString& trigger, const QString& status, int minutesAgo, const QJsonArray& steps,
                const QStringList& log, const QString& judgeJobId = {}) {
    QJsonObject r{{QStringLiteral("id"), id},
                  {QStringLiteral("at"), Http::isoMinutesAgo(minutesAgo)},
                  {QStringLiteral("trigger"), trigger},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("steps"), steps},
                  {QStringLiteral("model"), QStringLiteral("Claude Sonnet")},
                  {QStringLiteral("log"), QJsonArray::fromStringList(log)}};
    if (!judgeJobId.isEmpty()) r.insert(QStringLiteral("judgeJobId"), judgeJobId);
    return r;
}

// A planned step: what a job will do, without an outcome. The function named result below builds
// the same three fields plus status and duration for a step that was run.
QJsonObject step(int n, const QString& kind, const QString& title) {
    return {{QStringLiteral("n"), n}, {QStringLiteral("kind"), kind}, {QStringLiteral("title"), title}};
}

QJsonObject result(int n, const QString& kind, const QString& title, const QString& status, double ms, const QString& output = {},
                   const QString& error = {}) {
    QJsonObject r{{QStringLiteral("n"), n}, {QStringLiteral("kind"), kind}, {QStringLiteral("title"), title},
                  {QStringLiteral("status"), status}, {QStringLiteral("ms"), ms}};
    // Empty output or error is left out instead of being sent as an empty string, so a reader can
    // test for the key.
    if (!output.isEmpty()) r.insert(QStringLiteral("output"), output);
    if (!error.isEmpty()) r.insert(QStringLiteral("error"), error);
    return r;
}

// Fills a book on its first use and returns at once on later calls, so bookOf can call it on each
// request. The times are relative to that first use, not to program start.
void seed(AutomationBook& book) {
    if (book.seeded) return;
    book.seeded = true;
    const QJsonArray inboxSteps{step(1, QStringLiteral("code"), QStringLiteral("Read new emails")),
                                step(2, QStringLiteral("judge"), QStringLiteral("Pick what matters"))};
    // The runs are listed newest first: run-2 lies 600 minutes back, which is 10 hours, and run-1
    // lies 2000 minutes back. The handler for "run" keeps this order by prepending. The next run
    // is simply 14 hours after seeding and is not worked out from the cron.
    book.jobs.append(QJsonObject{
        {QStringLiteral("id"), QStringLiteral("sj-inbox")},
        {QStringLiteral("name"), QStringLiteral("Morning inbox check")},
        {QStringLiteral("request"), QStringLiteral("Read new emails and tell me what matters.")},
        {QStringLiteral("cadence"), QStringLiteral("Every weekday at 8 AM")},
        {QStringLiteral("cron"), QStringLiteral("0 8 * * 1-5")},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("steps"), inboxSteps},
        {QStringLiteral("nextRunAt"), Http::isoAt(Http::nowMs() + 14LL * 3600 * 1000)},
        {QStringLiteral("lastStatus"), QStringLiteral("failed")},
        {QStringLiteral("runs"),
         QJsonArray{run(QStringLiteral("run-2"), QStringLiteral("schedule"), QStringLiteral("failed"), 600,
                        QJsonArray{result(1, QStringLiteral("code"), QStringLiteral("Read new emails"), QStringLiteral("ok"), 812.6,
                                          QStringLiteral("14 new emails")),
                                   result(2, QStringLiteral("judge"), QStringLiteral("Pick what matters"), QStringLiteral("failed"), 4210,
                                          {}, QStringLiteral("The model could not be reached."))},
                        {QStringLiteral("Started on schedule"), QStringLiteral("Read 14 emails"), QStringLiteral("Judgment failed")},
                        QStringLiteral("job-judge-1")),
                    run(QStringLiteral("run-1"), QStringLiteral("manual"), QStringLiteral("ok"), 2000,
                        QJsonArray{result(1, QStringLiteral("code"), QStringLiteral("Read new emails"), QStringLiteral("ok"), 640),
                                   result(2, QStringLiteral("judge"), QStringLiteral("Pick what matters"), QStringLiteral("ok"), 3100,
                                          QStringLiteral("Two emails need you: the supplier invoice and a new lead."))},
                        {QStringLiteral("Started by hand"), QStringLiteral("Done")})}}});
    // The paused example. It still carries a next run, three days after seeding, so a reader must
    // look at "enabled" as well as at the time.
    book.jobs.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("sj-report")},
                                 {QStringLiteral("name"), QStringLiteral("Weekly sales report")},
                                 {QStringLiteral("request"), QStringLiteral("Sum up the week's sales.")},
                                 {QStringLiteral("cadence"), QStringLiteral("Every Monday at 9 AM")},
                                 {QStringLiteral("cron"), QStringLiteral("0 9 * * 1")},
                                 {QStringLiteral("enabled"), false},
                                 {QStringLiteral("steps"), QJsonArray{step(1, QStringLiteral("code"), QStringLiteral("Read the orders"))}},
                                 {QStringLiteral("nextRunAt"), Http::isoAt(Http::nowMs() + 3LL * 24 * 3600 * 1000)},
                                 {QStringLiteral("lastStatus"), QStringLiteral("ok")},
                                 {QStringLiteral("runs"), QJsonArray{}}});
    // Covers two cases the others lack: an empty request text and a last status that is neither ok
    // nor failed.
    book.jobs.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("sj-reviews")},
                                 {QStringLiteral("name"), QStringLiteral("Answer new reviews")},
                                 {QStringLiteral("request"), QString()},
                                 {QStringLiteral("cadence"), QStringLiteral("Every day at 6 PM")},
                                 {QStringLiteral("cron"), QStringLiteral("0 18 * * *")},
                                 {QStringLiteral("enabled"), true},
                                 {QStringLiteral("steps"), QJsonArray{step(1, QStringLiteral("judge"), QStringLiteral("Draft the answers"))}},
                                 {QStringLiteral("nextRunAt"), Http::isoAt(Http::nowMs() + 5LL * 3600 * 1000)},
                                 {QStringLiteral("lastStatus"), QStringLiteral("waiting_judgment")},
                                 {QStringLiteral("runs"), QJsonArray{}}});
    // The three routines differ in which optional keys they carry: the paused one has neither tone
    // nor nextLine, and the blocked one adds a problem and a reason. The "hourly" key is an
    // internal mark that routinesNow strips before sending; while it is present, the stored
    // nextLine is replaced on each read.
    book.routines = QJsonArray{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("rt-leads")},
                    {QStringLiteral("name"), QStringLiteral("Follow up new leads")},
                    {QStringLiteral("cadence"), QStringLiteral("Every hour")},
                    {QStringLiteral("enabled"), true},
                    {QStringLiteral("tone"), QStringLiteral("good")},
                    {QStringLiteral("nextLine"), QStringLiteral("Next at 3 PM")},
                    {QStringLiteral("hourly"), true}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("rt-backup")},
                    {QStringLiteral("name"), QStringLiteral("Back up the shop")},
                    {QStringLiteral("cadence"), QStringLiteral("Every night")},
                    {QStringLiteral("enabled"), false}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("rt-post")},
                    {QStringLiteral("name"), QStringLiteral("Post the weekly offer")},
                    {QStringLiteral("cadence"), QStringLiteral("Every Friday")},
                    {QStringLiteral("enabled"), true},
                    {QStringLiteral("tone"), QStringLiteral("bad")},
                    {QStringLiteral("problem"), QStringLiteral("The social account is signed out.")},
                    {QStringLiteral("blocked"), QStringLiteral("Waiting for a sign-in")}}};
}

// An hourly routine's next run is the next whole hour, worded as it is asked for.
QJsonArray routinesNow(const AutomationBook& book) {
    QJsonArray routines;
    // Cuts the current time down to the whole hour and adds 3600 seconds: 14:35 becomes 14:00,
    // then 15:00, worded "Next at 3 PM". Working on a date and time instead of a bare time carries
    // 23:20 over to midnight of the next day.
    const QDateTime next = QDateTime(QDate::currentDate(), QTime(QTime::currentTime().hour(), 0)).addSecs(3600);
    for (const QJsonValue& value : book.routines) {
        QJsonObject routine = value.toObject();
        // Reads the mark and removes it in one go. This works on a copy, so the book keeps the
        // mark for the next request. Routines without it read as false and keep their own
        // nextLine. The English locale fixes the AM/PM wording whatever the system language is.
        if (routine.take(QStringLiteral("hourly")).toBool())
            routine.insert(QStringLiteral("nextLine"), QString(QStringLiteral("Next at ") + QLocale(QLocale::English).toString(next.time(), QStringLiteral("h AP"))));
        routines.append(routine);
    }
    return routines;
}

// The way handlers reach a workspace's state: the book is created on first access, then seeded.
// The reference points into the hash, and adding a book for another workspace may move the
// entries, so use it within the request and do not store it.
AutomationBook& bookOf(AutomationBooks& books, const Workspace& ws) {
    AutomationBook& book = books[ws.businessId];
    seed(book);
    return book;
}

// The job as the client reads it: without the stand-in's own "cron".
}  // namespace

void addAutomationRoutes(Router& router, Services& services) {
    (void)services;
    // The handlers outlive this function, so each one that needs the books captures a copy of this
    // shared pointer. They all see the same state, which lasts as long as any handler holds it.
    auto books = std::make_shared<AutomationBooks>();

    // Sends the stored jobs whole, with their cron and run history. The book is fetched, and so
    // seeded, before the off switch is tested.
    router.add("GET", QStringLiteral("/api/world/saved-jobs"), Guard::User, [books](Call& call) {
        AutomationBook& book = bookOf(*books, *call.workspace);
        if (book.savedJobsOff) return Http::sendError(call.res, 404, QStringLiteral("Not found."));
        QJsonArray jobs;
        for (const QJsonValue& job : std::as_const(book.jobs)) jobs.append(job);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("jobs"), jobs}});
    });

    // Checks the body, then the switch, then the fields, and changes the book only after all three
    // pass, so a refused request leaves no job and uses up no number.
    router.add("POST", QStringLiteral("/api/world/saved-jobs"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        AutomationBook& book = bookOf(*books, *call.workspace);
        if (book.savedJobsOff) return Http::sendError(call.res, 404, QStringLiteral("Not found."));
        const QString name = body->value(QStringLiteral("name")).toString().trimmed();
        const QString cron = body->value(QStringLiteral("cron")).toString();
        // Counts the fields of the cron without reading them: "0 8 * * 1-5" has five and passes,
        // "0 8 * *" has four and gets a 400. Repeated spaces do not count as fields. The name was
        // trimmed above, so one made of blanks is refused too.
        if (name.isEmpty() || cron.split(u' ', Qt::SkipEmptyParts).size() != 5)
            return Http::sendError(call.res, 400, QStringLiteral("A repeat job needs a name and a cron."));
        QJsonArray steps;
        // Steps are numbered afresh from 1 in the order sent; a number in the body is ignored. A
        // missing or malformed list gives a job without steps.
        int n = 1;
        for (const QJsonValue& s : body->value(QStringLiteral("steps")).toArray())
            steps.append(step(n++, s.toObject().value(QStringLiteral("kind")).toString(), s.toObject().value(QStringLiteral("title")).toString()));
        // The cadence is worded from the cron, for example "On cron 0 9 * * 1 (UTC)", and not
        // taken from the body. A new job starts enabled with an empty history, and has no
        // nextRunAt or lastStatus key, unlike the seeded ones.
        const QJsonObject job{{QStringLiteral("id"), QString(QStringLiteral("sj-new-") + QString::number(book.next++))},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("request"), body->value(QStringLiteral("request")).toString()},
                              {QStringLiteral("cadence"), QString(QStringLiteral("On cron ") + cron + QStringLiteral(" (UTC)"))},
                              {QStringLiteral("cron"), cron},
                              {QStringLiteral("enabled"), true},
                              {QStringLiteral("steps"), steps},
                              {QStringLiteral("runs"), QJsonArray{}}};
        book.jobs.append(job);
        // Keeps the body untouched beside the cleaned job, so the admin listing can show exactly
        // what the client sent, including fields the job does not use.
        book.made.append(*body);
        Http::sendJson(call.res, 200, job);
    });

    // Finds the job by id and applies one action to a copy. Pause, resume and run share the
    // write-back and the answer at the end of the loop body; delete and an unknown action return
    // early.
    router.add("POST", QStringLiteral("/api/world/saved-jobs/:id"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        AutomationBook& book = bookOf(*books, *call.workspace);
        if (book.savedJobsOff) return Http::sendError(call.res, 404, QStringLiteral("Not found."));
        const QString id = call.param("id");
        const QString action = body->value(QStringLiteral("action")).toString();
        // Goes by index because the match is replaced or removed in place.
        for (qsizetype i = 0; i < book.jobs.size(); ++i) {
            QJsonObject job = book.jobs[i].toObject();
            if (job.value(QStringLiteral("id")).toString() != id) continue;
            if (action == QLatin1String("delete")) {
                // Must be followed by the return: after the removal, index i refers to the next
                // job or to none, and writing the copy back would overwrite it.
                book.jobs.removeAt(i);
                call.res.status = 204;
                return;
            }
            if (action == QLatin1String("pause") || action == QLatin1String("resume")) {
                // One expression serves both actions: true for "resume", false for "pause".
                // Repeating an action changes nothing.
                job.insert(QStringLiteral("enabled"), action == QLatin1String("resume"));
            } else if (action == QLatin1String("run")) {
                // Nothing is executed: each planned step is turned into a result with status ok
                // and the same fixed duration. The enabled flag is not consulted, so a paused job
                // can be run by hand and stays paused.
                QJsonArray results;
                for (const QJsonValue& s : job.value(QStringLiteral("steps")).toArray()) {
                    const QJsonObject st = s.toObject();
                    results.append(result(st.value(QStringLiteral("n")).toInt(), st.value(QStringLiteral("kind")).toString(),
                                          st.value(QStringLiteral("title")).toString(), QStringLiteral("ok"), 420.5));
                }
                QJsonArray runs = job.value(QStringLiteral("runs")).toArray();
                // Put in front to keep the history newest first.
                runs.prepend(run(QString(QStringLiteral("run-") + QString::number(book.next++)), QStringLiteral("manual"), QStringLiteral("ok"), 0,
                                 results, {QStringLiteral("Started by hand"), QStringLiteral("Done")}));
                job.insert(QStringLiteral("runs"), runs);
                // Replaces the earlier outcome, so running the inbox job changes its last status
                // from failed to ok.
                job.insert(QStringLiteral("lastStatus"), QStringLiteral("ok"));
            } else {
                // Reached only when the id matched, so an unknown id gets a 404 whatever the
                // action says.
                return Http::sendError(call.res, 400, QStringLiteral("Unknown action."));
            }
            // The changes above were made to a copy and would be lost without this line.
            book.jobs[i] = job;
            return Http::sendJson(call.res, 200, job);
        }
        Http::sendError(call.res, 404, QStringLiteral("No such repeat job."));
    });

    // A fixed list that needs no book, so it is the same for all workspaces. The second skill has
    // no "when", which shows that the key is optional.
    router.add("GET", QStringLiteral("/api/world/skills"), Guard::User, [](Call& call) {
        const QJsonArray skills{
            QJsonObject{{QStringLiteral("id"), QStringLiteral("sk-quote")}, {QStringLiteral("name"), QStringLiteral("Write a quote")},
                        {QStringLiteral("when"), QStringLiteral("When a customer asks for a price")}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("sk-reorder")}, {QStringLiteral("name"), QStringLiteral("Reorder stock")}}};
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("skills"), skills}});
    });

    // Goes through routinesNow instead of sending the stored list, so the hourly line is fresh on
    // each read and the internal mark stays out of the answer.
    router.add("GET", QStringLiteral("/api/world/schedules"), Guard::User, [books](Call& call) {
        Http::sendJson(call.res, 200,
                       QJsonObject{{QStringLiteral("state"), QStringLiteral("ok")}, {QStringLiteral("jobs"), routinesNow(bookOf(*books, *call.workspace))}});
    });

    // Follows the same find, copy and write-back pattern as the repeat jobs, but has no delete.
    // The saved-jobs switch is not tested, so routines keep answering while it is on.
    router.add("POST", QStringLiteral("/api/world/schedules/:id"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        AutomationBook& book = bookOf(*books, *call.workspace);
        const QString action = body->value(QStringLiteral("action")).toString();
        for (qsizetype i = 0; i < book.routines.size(); ++i) {
            QJsonObject routine = book.routines[i].toObject();
            if (routine.value(QStringLiteral("id")).toString() != call.param("id")) continue;
            if (action == QLatin1String("pause") || action == QLatin1String("resume"))
                routine.insert(QStringLiteral("enabled"), action == QLatin1String("resume"));
            else if (action == QLatin1String("run")) {
                // Both lines are needed: with the hourly mark left in place, routinesNow would
                // replace "Ran just now" with the next whole hour on the following read. From then
                // on the routine keeps this text.
                routine.insert(QStringLiteral("nextLine"), QStringLiteral("Ran just now"));
                routine.remove(QStringLiteral("hourly"));
            }
            else
                return Http::sendError(call.res, 400, QStringLiteral("Unknown action."));
            book.routines[i] = routine;
            // Answers with a bare confirmation and not the routine, so a client has to read the
            // list again to see the change.
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
        }
        Http::sendError(call.res, 404, QStringLiteral("No such routine."));
    });

    // Ignores the off switch, so the jobs can be inspected while the user routes answer 404. The
    // two lists can differ: "jobs" holds what exists now, the seeded ones included, while "made"
    // keeps the body of a new job even after that job is deleted.
    router.add("GET", QStringLiteral("/standin/saved-jobs"), Guard::Admin, [books](Call& call) {
        AutomationBook& book = bookOf(*books, *call.workspace);
        QJsonArray crons;
        for (const QJsonValue& job : std::as_const(book.jobs))
            crons.append(QJsonObject{{QStringLiteral("name"), job.toObject().value(QStringLiteral("name"))},
                                     {QStringLiteral("cron"), job.toObject().value(QStringLiteral("cron"))}});
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("made"), book.made}, {QStringLiteral("jobs"), crons}});
    });

    router.add("POST", QStringLiteral("/standin/saved-jobs/off"), Guard::Admin, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        AutomationBook& book = bookOf(*books, *call.workspace);
        // Acts on the caller's workspace alone. A missing or non-boolean "off" reads as false and
        // so turns the routes back on; the answer repeats the value that was stored.
        book.savedJobsOff = body->value(QStringLiteral("off")).toBool();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("off"), book.savedJobsOff}});
    });
}
