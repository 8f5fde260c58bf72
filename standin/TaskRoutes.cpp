// The owner's tasks: the list, making a task, a task's page (its run with steps and output, its
// approvals, its history) and the actions on it. The demo has a to-do for every list the Inbox shows,
// a run that works, one that failed, one that finished, and one task whose "done" the service refuses.
// The admin switch makes the tasks answer as a service without them does.

#include "Http.h"
#include "Options.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <memory>

namespace {

// What the task routes keep per business, guarded by the store's mutex like everything else.
struct TaskBook {
    // Tells a book that has its samples from one the hash has just created; bookOf relies on it to
    // seed only once.
    bool seeded = false;
    bool off = false;  // the admin switch: tasks are not on this server
    // In the order the list is sent: new tasks go to the front, so a position is not a lasting
    // handle and look-ups go by id.
    QList<QJsonObject> tasks;
    // A task points here through its "homeJobId"; the two must match for the task's page to show a
    // run.
    QHash<QString, QJsonObject> runs;       // job id -> run
    QHash<QString, QJsonArray> approvals;   // task id -> its approvals
    // Starts above the sample ids t-1 to t-11, so the first task made by request is t-100 and
    // cannot clash with them.
    int nextId = 100;
};
using TaskBooks = QHash<QString, TaskBook>;

// Shared by seed, which makes the task, and by the "done" action, which refuses it, so the two
// cannot drift apart.
const QString refusedId = QStringLiteral("t-11");

// Counts in calendar days from the local date: 0 is today and -3 is three days ago.
QString day(int fromToday) { return QDate::currentDate().addDays(fromToday).toString(QStringLiteral("yyyy-MM-dd")); }

QJsonObject logLine(const QString& at, const QString& by, const QString& kind, const QString& text) {
    return {{QStringLiteral("at"), at}, {QStringLiteral("by"), by}, {QStringLiteral("kind"), kind}, {QStringLiteral("text"), text}};
}

// Builds the shape that all tasks here share. A missing due day or assignee leaves its key out
// instead of sending null. With an assignee the task counts as made by "ops", otherwise by "you";
// callers that need something else overwrite the key afterwards. The first log entry carries the
// same age as the task.
QJsonObject task(const QString& id, const QString& title, const QString& state, std::optional<int> dueIn,
                 std::optional<QString> assignee, int ageMinutes, const QString& notes = {}) {
    QJsonObject t{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("notes"), notes},
                  {QStringLiteral("priority"), QStringLiteral("normal")},
                  {QStringLiteral("state"), state},
                  {QStringLiteral("createdBy"), assignee ? QStringLiteral("ops") : QStringLiteral("you")},
                  {QStringLiteral("createdAt"), Http::isoMinutesAgo(ageMinutes)},
                  {QStringLiteral("log"), QJsonArray{logLine(Http::isoMinutesAgo(ageMinutes), QStringLiteral("you"),
                                                             QStringLiteral("created"), QStringLiteral("Made the task"))}}};
    if (dueIn) t.insert(QStringLiteral("due"), day(*dueIn));
    if (assignee) t.insert(QStringLiteral("assigneeId"), *assignee);
    return t;
}

QJsonObject step(int n, int minutesAgo, const QString& text) {
    return {{QStringLiteral("n"), n}, {QStringLiteral("at"), Http::isoMinutesAgo(minutesAgo)}, {QStringLiteral("text"), text}};
}

// Appends without looking at what is there, so calling it twice on a book would double the
// samples. The flag is set here so that bookOf leaves the book alone afterwards.
void seed(TaskBook& book) {
    book.seeded = true;
    QList<QJsonObject>& t = book.tasks;
    t.append(task(QStringLiteral("t-1"), QStringLiteral("Call the roaster about the late beans"), QStringLiteral("open"), {}, {}, 50,
                  QStringLiteral("Ask whether Thursday still works for the delivery.")));
    // The 0 means due today; the {} in the line above means no due day at all.
    t.append(task(QStringLiteral("t-2"), QStringLiteral("Restock oat milk"), QStringLiteral("open"), 0, {}, 300));
    QJsonObject overdue = task(QStringLiteral("t-3"), QStringLiteral("Renew the food hygiene certificate"), QStringLiteral("open"), -3, {}, 9000);
    overdue.insert(QStringLiteral("priority"), QStringLiteral("high"));
    t.append(overdue);
    t.append(task(QStringLiteral("t-4"), QStringLiteral("Order new takeaway cups"), QStringLiteral("open"), 1, {}, 700));
    t.append(task(QStringLiteral("t-5"), QStringLiteral("Plan the autumn menu"), QStringLiteral("open"), 7, {}, 2000));
    t.append(task(QStringLiteral("t-6"), QStringLiteral("Compare card terminal fees"), QStringLiteral("open"), {}, QStringLiteral("research"), 400));

    QJsonObject working = task(QStringLiteral("t-7"), QStringLiteral("Reconcile last week's card payments"), QStringLiteral("working"), {},
                               QStringLiteral("finance"), 120);
    // The job id ties the task to the run stored below. "runState" on the task repeats the run's
    // state, so the list can show it without the run; change both together.
    working.insert(QStringLiteral("homeJobId"), QStringLiteral("job-t7"));
    working.insert(QStringLiteral("runState"), QStringLiteral("claimed"));
    t.append(working);
    book.runs.insert(QStringLiteral("job-t7"),
                     {{QStringLiteral("jobId"), QStringLiteral("job-t7")}, {QStringLiteral("state"), QStringLiteral("claimed")},
                      {QStringLiteral("steps"), QJsonArray{step(1, 110, QStringLiteral("Read the card statements")),
                                                           step(2, 60, QStringLiteral("Matched 41 of 44 payments to orders"))}},
                      {QStringLiteral("model"), QStringLiteral("claude-sonnet-4-5")},
                      {QStringLiteral("startedAt"), Http::isoMinutesAgo(115)}});

    QJsonObject needsYou = task(QStringLiteral("t-8"), QStringLiteral("Pick the photo for the newsletter"), QStringLiteral("needs_you"), 2,
                                QStringLiteral("writer"), 240, QStringLiteral("Three shots of the new cardamom buns."));
    t.append(needsYou);
    // Keyed by the task's id, not by a job id as the runs are.
    book.approvals.insert(QStringLiteral("t-8"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("apr-2006")},
                                                 {QStringLiteral("title"), QStringLiteral("Post the new pastry on the shop's page")},
                                                 {QStringLiteral("status"), QStringLiteral("pending")},
                                                 {QStringLiteral("createdAt"), Http::isoMinutesAgo(3)}}});

    QJsonObject done = task(QStringLiteral("t-9"), QStringLiteral("Send the October VAT return"), QStringLiteral("done"), -1,
                            QStringLiteral("finance"), 4000);
    // The ages are minutes: 26 * 60 is 26 hours ago, the same moment at which the run below
    // finishes. The run starts at 27 hours, and its second step falls 20 minutes before the end.
    done.insert(QStringLiteral("doneAt"), Http::isoMinutesAgo(26 * 60));
    done.insert(QStringLiteral("homeJobId"), QStringLiteral("job-t9"));
    done.insert(QStringLiteral("runState"), QStringLiteral("done"));
    t.append(done);
    book.runs.insert(QStringLiteral("job-t9"),
                     {{QStringLiteral("jobId"), QStringLiteral("job-t9")}, {QStringLiteral("state"), QStringLiteral("done")},
                      {QStringLiteral("steps"), QJsonArray{step(1, 27 * 60, QStringLiteral("Collected October's sales and costs")),
                                                           step(2, 26 * 60 + 20, QStringLiteral("Filed the return"))}},
                      {QStringLiteral("output"), QStringLiteral("## VAT return filed\n\n- Sales: **EUR 18,240**\n- VAT due: **EUR 1,276.80**\n\n"
                                                                "The payment leaves on the 20th.")},
                      {QStringLiteral("model"), QStringLiteral("claude-sonnet-4-5")},
                      {QStringLiteral("startedAt"), Http::isoMinutesAgo(27 * 60)},
                      {QStringLiteral("finishedAt"), Http::isoMinutesAgo(26 * 60)}});

    // A failed run does not close its task: the state stays open and only "runState" says failed.
    // The run carries "error" where the finished one carries "output".
    QJsonObject failed = task(QStringLiteral("t-10"), QStringLiteral("Update the opening hours online"), QStringLiteral("open"), 0,
                              QStringLiteral("writer"), 500);
    failed.insert(QStringLiteral("homeJobId"), QStringLiteral("job-t10"));
    failed.insert(QStringLiteral("runState"), QStringLiteral("failed"));
    t.append(failed);
    book.runs.insert(QStringLiteral("job-t10"),
                     {{QStringLiteral("jobId"), QStringLiteral("job-t10")}, {QStringLiteral("state"), QStringLiteral("failed")},
                      {QStringLiteral("steps"), QJsonArray{step(1, 400, QStringLiteral("Opened the map listing"))}},
                      {QStringLiteral("error"), QStringLiteral("The map listing asked for a sign-in code.")},
                      {QStringLiteral("startedAt"), Http::isoMinutesAgo(401)},
                      {QStringLiteral("finishedAt"), Http::isoMinutesAgo(399)}});

    t.append(task(refusedId, QStringLiteral("Sign off the espresso machine repair"), QStringLiteral("open"), {}, {}, 30));
}

// Made-up to-dos after the demo's own, for figures at a measured size: every list of the Inbox gets
// its share (open, working, needing the owner, done; some due, some with a bot).
void fill(TaskBook& book, int count) {
    // "open" stands three times among six, so about half of the made-up tasks are open. The words
    // also number six, so both lists move in step: task 3 is "Pay the supplier 3" and is working.
    const QStringList states{QStringLiteral("open"), QStringLiteral("open"), QStringLiteral("open"), QStringLiteral("working"),
                             QStringLiteral("needs_you"), QStringLiteral("done")};
    const QStringList words{QStringLiteral("Call"), QStringLiteral("Order"), QStringLiteral("Check"), QStringLiteral("Pay"),
                            QStringLiteral("Plan"), QStringLiteral("Write")};
    const QStringList bots{QStringLiteral("finance"), QStringLiteral("research"), QStringLiteral("writer")};
    for (int i = 0; i < count; ++i) {
        // The "t-fill-" prefix keeps these ids apart from the samples and from the numbered new
        // tasks. Each one is a minute older than the one before.
        QJsonObject made = task(QStringLiteral("t-fill-%1").arg(i), QStringLiteral("%1 the supplier %2").arg(words.at(i % words.size())).arg(i),
                                states.at(i % states.size()), std::nullopt, std::nullopt, 60 + i);
        // Every third task gets a due day from -3 to 7, so some are overdue: task 1 gives -2, task
        // 4 gives 1 and task 10 gives 7.
        if (i % 3 == 1) made.insert(QStringLiteral("due"), day(i % 11 - 3));
        // Every fourth task gets a bot, and dividing by 4 first makes the bots take turns: task 2
        // goes to finance, 6 to research, 10 to writer and 14 to finance again.
        if (i % 4 == 2) made.insert(QStringLiteral("assigneeId"), bots.at(i / 4 % bots.size()));
        book.tasks.append(made);
    }
}

// Creates and seeds the book the first time a business is seen. The reference points into the
// hash, so use it within the request and do not keep it: adding another business may move the
// entries.
TaskBook& bookOf(TaskBooks& books, const Workspace& ws) {
    TaskBook& book = books[ws.businessId];
    if (!book.seeded) seed(book);
    return book;
}

int indexOf(const TaskBook& book, const QString& id) {
    for (int i = 0; i < book.tasks.size(); ++i)
        if (book.tasks.at(i).value(QStringLiteral("id")).toString() == id) return i;
    return -1;
}

// True means the 404 has been sent and the caller must return at once. The extra code lets a
// client tell "no tasks on this server" from the plain 404 for a single missing task.
bool sendOff(Call& call, const TaskBook& book) {
    if (!book.off) return false;
    Http::sendError(call.res, 404, QStringLiteral("This is not available on this server."),
                    {{QStringLiteral("code"), QStringLiteral("not_on_server")}});
    return true;
}

// Both checks are needed: the pattern turns down "2025-2-3", and the date check turns down
// "2025-02-30", which has the right form but is no real day.
bool isDay(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return form.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

// The array taken out of the object is a copy, so it has to be put back for the new entry to
// count. Entries are added at the end, oldest first.
void appendLog(QJsonObject& task, const QString& kind, const QString& text) {
    QJsonArray log = task.value(QStringLiteral("log")).toArray();
    log.append(logLine(Http::isoNow(), QStringLiteral("you"), kind, text));
    task.insert(QStringLiteral("log"), log);
}

}  // namespace

void addTaskRoutes(Router& router, Services& services) {
    // Each handler holds its own share of the books, so they live as long as the routes do.
    auto books = std::make_shared<TaskBooks>();
    // Only the default business gets the extra tasks. This runs during set-up and not inside a
    // guarded route, so it takes the lock itself.
    if (const int extra = services.options.demoSize.tasks; extra > 0) {
        std::lock_guard lock(services.store.mutex);
        TaskBook& book = (*books)[services.store.defaultBusiness];
        // Seeding first puts the samples ahead of the made-up tasks and sets the flag, so the
        // first request does not seed again.
        seed(book);
        fill(book, extra);
    }

    router.add("GET", QStringLiteral("/api/world/tasks"), Guard::User, [books](Call& call) {
        TaskBook& book = bookOf(*books, *call.workspace);
        if (sendOff(call, book)) return;
        QJsonArray list;
        for (const QJsonObject& t : book.tasks) list.append(t);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("tasks"), list}});
    });

    router.add("POST", QStringLiteral("/api/world/tasks"), Guard::User, [books](Call& call) {
        TaskBook& book = bookOf(*books, *call.workspace);
        if (sendOff(call, book)) return;
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString title = body->value(QStringLiteral("title")).toString();
        const QString priority = body->value(QStringLiteral("priority")).toString();
        // Notes must be present as text but may be empty. A missing priority reads as empty text
        // and is refused, so there is no silent default.
        if (title.trimmed().isEmpty() || !body->value(QStringLiteral("notes")).isString() ||
            !QStringList{QStringLiteral("low"), QStringLiteral("normal"), QStringLiteral("high")}.contains(priority))
            return Http::sendError(call.res, 400, QStringLiteral("A task needs a title, notes and a priority."));
        // A "due" key that is present but null is refused as well; a task without a due day has to
        // leave the key out.
        if (body->contains(QStringLiteral("due")) && !isDay(body->value(QStringLiteral("due")).toString()))
            return Http::sendError(call.res, 400, QStringLiteral("That is not a day."));
        const QString assignee = body->value(QStringLiteral("assigneeId")).toString();
        if (body->contains(QStringLiteral("assigneeId")) && !call.workspace->agent(assignee))
            return Http::sendError(call.res, 400, QStringLiteral("There is no such bot."));
        // The number is taken only after all the checks, so a refused request does not use one up.
        // The due day stays empty here because the request gives a date, not a count of days from
        // today.
        QJsonObject made = task(QStringLiteral("t-%1").arg(book.nextId++), title, QStringLiteral("open"), {},
                                assignee.isEmpty() ? std::nullopt : std::optional<QString>(assignee), 0,
                                body->value(QStringLiteral("notes")).toString());
        // These replace what task() filled in: "normal", and "ops" for a task that goes straight
        // to a bot.
        made.insert(QStringLiteral("priority"), priority);
        made.insert(QStringLiteral("createdBy"), QStringLiteral("you"));
        if (body->contains(QStringLiteral("due"))) made.insert(QStringLiteral("due"), body->value(QStringLiteral("due")));
        book.tasks.prepend(made);
        Http::sendJson(call.res, 200, made);
    });

    router.add("GET", QStringLiteral("/api/world/tasks/:id"), Guard::User, [books](Call& call) {
        TaskBook& book = bookOf(*books, *call.workspace);
        if (sendOff(call, book)) return;
        const int index = indexOf(book, call.param("id"));
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("This task is not here any more."));
        const QJsonObject& t = book.tasks.at(index);
        // A task without approvals gets an empty array, so the key is present either way; "run"
        // below is added only when the book holds one.
        QJsonObject detail{{QStringLiteral("task"), t}, {QStringLiteral("approvals"), book.approvals.value(t.value(QStringLiteral("id")).toString())}};
        const QString job = t.value(QStringLiteral("homeJobId")).toString();
        if (book.runs.contains(job)) detail.insert(QStringLiteral("run"), book.runs.value(job));
        Http::sendJson(call.res, 200, detail);
    });

    router.add("POST", QStringLiteral("/api/world/tasks/:id"), Guard::User, [books](Call& call) {
        TaskBook& book = bookOf(*books, *call.workspace);
        if (sendOff(call, book)) return;
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const int index = indexOf(book, call.param("id"));
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("This task is not here any more."));
        // A copy: the branches below change only this, and it goes back into the book at the end.
        // A refusal halfway through therefore leaves the kept task as it was.
        QJsonObject t = book.tasks.at(index);
        const QString action = body->value(QStringLiteral("action")).toString();
        if (action == QLatin1String("done")) {
            if (call.param("id") == refusedId)
                return Http::sendError(call.res, 409, QStringLiteral("The technician has not signed the repair off yet."));
            t.insert(QStringLiteral("state"), QStringLiteral("done"));
            t.insert(QStringLiteral("doneAt"), Http::isoNow());
            // The action's name doubles as the kind of the log entry, so a new action also adds a
            // new kind to the history.
            appendLog(t, action, QStringLiteral("Marked done"));
        } else if (action == QLatin1String("reopen")) {
            t.insert(QStringLiteral("state"), QStringLiteral("open"));
            // Without this an open task would still carry the time it was finished.
            t.remove(QStringLiteral("doneAt"));
            appendLog(t, action, QStringLiteral("Reopened"));
        } else if (action == QLatin1String("cancel")) {
            t.insert(QStringLiteral("state"), QStringLiteral("canceled"));
            appendLog(t, action, QStringLiteral("Canceled"));
        } else if (action == QLatin1String("reassign")) {
            const QString assignee = body->value(QStringLiteral("assigneeId")).toString();
            const std::optional<QJsonObject> bot = call.workspace->agent(assignee);
            // Checked before anything is written, so an unknown bot leaves the present assignee in
            // place.
            if (!bot) return Http::sendError(call.res, 400, QStringLiteral("There is no such bot."));
            t.insert(QStringLiteral("assigneeId"), assignee);
            appendLog(t, action, QStringLiteral("Handed to %1").arg(call.workspace->agentName(assignee)));
        } else if (action == QLatin1String("comment")) {
            const QString text = body->value(QStringLiteral("text")).toString();
            // Trimming serves only this check; the comment is logged exactly as it was sent.
            if (text.trimmed().isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("A comment needs words."));
            appendLog(t, action, text);
        } else {
            return Http::sendError(call.res, 400, QStringLiteral("That is not something a task can do."));
        }
        // The only place where an action reaches the book; all the refusals above return before
        // it.
        book.tasks[index] = t;
        Http::sendJson(call.res, 200, t);
    });

    // The demo's controls (admin key): the tasks as kept, and the switch that takes them off the server.
    router.add("GET", QStringLiteral("/standin/tasks"), Guard::Admin, [books](Call& call) {
        // There is no sendOff here, so the tasks can still be read while the switch has them off
        // for the owner.
        TaskBook& book = bookOf(*books, *call.workspace);
        QJsonArray list;
        for (const QJsonObject& t : book.tasks) list.append(t);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("tasks"), list}, {QStringLiteral("off"), book.off}});
    });
    router.add("POST", QStringLiteral("/standin/tasks/off"), Guard::Admin, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        TaskBook& book = bookOf(*books, *call.workspace);
        // A missing value or one that is not a boolean reads as false and turns the tasks on. The
        // switch touches nothing else in the book, so the tasks come back as they were, and it
        // applies to this one business only.
        book.off = body->value(QStringLiteral("off")).toBool();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("off"), book.off}});
    });
}
