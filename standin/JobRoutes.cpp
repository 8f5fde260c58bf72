/*
 * Plays scripted jobs over time, and answers reads, cancels and retries of jobs from one record in
 * the store. Starting a played job resets its record, raises its round number and hands a list of
 * timed changes to the Director. Each change finds the job again by id and round, so a cancel,
 * delete or retry makes the remaining ones fall away. Steps are keyed by their number n, and a
 * reader can send back the highest it has seen to get newer ones. The last change of a script ends
 * the job and writes the outcome into the chat reply.
 */
#include "Director.h"
#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <QJsonArray>
#include <QJsonObject>

#include <limits>
#include <optional>

// The live record of a job as the chat's live cards read it, the owner's cancel and retry, and the
// jobs the stand-in plays itself: a run with steps of every kind at a reading pace, so a card has
// something to follow without a computer connected.

namespace {

// The three states in which a job has ended. Played changes are dropped in them, a cancel leaves
// them alone, and a retry needs one of them, other than "done".
bool finished(const Job& job) {
    return job.state == QLatin1String("done") || job.state == QLatin1String("failed") || job.state == QLatin1String("canceled");
}

// The service's live record: a job being worked on reads "claimed" until it ends, whatever the
// computer's own posts called it.
QJsonObject liveJson(const Job& job, int since) {
    QJsonArray steps;
    // The cursor covers all steps, also those left out below, so it does not fall back when
    // nothing is new. With steps 1 to 5 and since = 3, steps 4 and 5 go out with cursor 5; with
    // since = 5 the list is empty and the cursor is still 5.
    int cursor = 0;
    for (const QJsonValue& value : job.steps) {
        const int n = value.toObject().value(QStringLiteral("n")).toInt();
        cursor = std::max(cursor, n);
        if (n > since) steps.append(value);
    }
    QJsonObject json{{QStringLiteral("id"), job.id},
                     {QStringLiteral("kind"), QStringLiteral("machine.task")},
                     {QStringLiteral("title"), job.title},
                     {QStringLiteral("state"), job.state == QLatin1String("running") ? QStringLiteral("claimed") : job.state},
                     {QStringLiteral("cursor"), cursor},
                     {QStringLiteral("steps"), steps}};
    // An empty text means the job has no such value, and its key is left out instead of sent as
    // "". The same goes for tasks and session below.
    const auto put = [&json](const char* key, const QString& value) {
        if (!value.isEmpty()) json.insert(QLatin1String(key), value);
    };
    put("error", job.error);
    put("claimedAt", job.claimedAt);
    put("finishedAt", job.finishedAt);
    put("thinking", job.thinking);
    if (!job.tasks.isEmpty()) json.insert(QStringLiteral("tasks"), job.tasks);
    if (!job.session.isEmpty()) json.insert(QStringLiteral("session"), job.session);
    return json;
}

// kind and status may be null, and the key is then missing: tidyBeats uses this for steps 4 and
// 10. The time is that of the call, so a step built anew to replace an older one gets a new time.
QJsonObject step(int n, const QString& text, const char* kind, const char* status) {
    QJsonObject made{{QStringLiteral("n"), n}, {QStringLiteral("at"), Http::isoNow()}, {QStringLiteral("text"), text}};
    if (kind) made.insert(QStringLiteral("kind"), QLatin1String(kind));
    if (status) made.insert(QStringLiteral("status"), QLatin1String(status));
    return made;
}

// The 25 KB of output a price check prints: one line per item of the menu.
QString priceCheckOutput() {
    QString out;
    const QStringList items{QStringLiteral("flat white"), QStringLiteral("oat latte"), QStringLiteral("cold brew"),
                            QStringLiteral("Huila filter"), QStringLiteral("almond croissant"), QStringLiteral("chai")};
    // Stops after the first line that reaches 25 * 1024 = 25600 characters, so the last line is
    // whole and the text may run slightly over. For i = 13 the item is 13 % 6 = 1, "oat latte",
    // and the price is $4.30: 3 + 13 % 4 gives 4, and 13 % 10 * 10 gives 30. The cents are padded
    // to two digits, so 0 becomes "00". %3 fills both prices, so they agree.
    for (int i = 0; out.size() < 25 * 1024; ++i)
        out += QStringLiteral("%1 %2: till %3, menu %3 ok\n")
                   .arg(i + 1, 4)
                   .arg(items.at(i % items.size()))
                   .arg(QStringLiteral("$%1.%2").arg(3 + i % 4).arg(i % 10 * 10, 2, 10, QLatin1Char('0')));
    return out;
}

// One beat of a played job: what it changes, and when (from the start, before the pace).
struct PlayBeat {
    int atMs;
    std::function<void(Workspace&, Job&)> change;
};

// Puts the whole object in place of the step with the same n, or at the end if there is none.
// Nothing of the old step survives, so a caller has to give again the fields it wants kept, such
// as tool and input. finishStep is the one that keeps them.
void setStep(Job& job, const QJsonObject& changed) {
    const int n = changed.value(QStringLiteral("n")).toInt();
    for (qsizetype i = 0; i < job.steps.size(); ++i) {
        if (job.steps.at(i).toObject().value(QStringLiteral("n")).toInt() != n) continue;
        job.steps[i] = changed;
        return;
    }
    job.steps.append(changed);
}

// Marks step n done after `ms`, keeping what it said.
void finishStep(Job& job, int n, int ms) {
    for (qsizetype i = 0; i < job.steps.size(); ++i) {
        // held is a copy, so the change counts only once it is written back. An n that no step has
        // changes nothing.
        QJsonObject held = job.steps.at(i).toObject();
        if (held.value(QStringLiteral("n")).toInt() != n) continue;
        held.insert(QStringLiteral("status"), QStringLiteral("done"));
        held.insert(QStringLiteral("durationMs"), ms);
        job.steps[i] = held;
    }
}

void endReply(Workspace& ws, const Job& job, const QString& words, const QString& state) {
    Message* reply = job.replyId.isEmpty() ? nullptr : ws.message(job.replyId);
    // Writes only into a reply that is still being worked on, so one that has already ended, or is
    // gone, stays as it is.
    if (!reply || reply->state != QLatin1String("working")) return;
    // replyIntro is the reply's text from before the job. Building from it, not from the current
    // body, keeps the outcome from being added to an earlier one.
    reply->setBody(job.replyIntro.isEmpty() ? words : job.replyIntro + QStringLiteral("\n\n") + words);
    Director::finishReply(ws, *reply, state);
}

QList<PlayBeat> tidyBeats() {
    // The hunk header has to fit the lines: five unchanged plus one removed make the old 6, five
    // unchanged plus three added make the new 8. The same 3 and 1 stand as "added" and "removed"
    // in step 6 below.
    const QString patch = QStringLiteral(
        "--- a/menu/menu.md\n+++ b/menu/menu.md\n@@ -1,6 +1,8 @@\n # Harbor & Pine menu\n \n-Oat latte $4.50\n"
        "+Oat latte $4.80\n+Oat flat white $4.60\n Flat white $4.20\n \n+Winter blend (from Monday)\n Cold brew $4.40\n");
    QList<PlayBeat> beats;
    beats.append({400, [](Workspace&, Job& job) {
                      job.thinking = QStringLiteral("Planning the tidy-up");
                      setStep(job, step(1, QStringLiteral("Planning the tidy-up"), "think", "done"));
                  }});
    // This beat comes almost 30 seconds after the first, so for that time the job shows its
    // planning alone. The times have to rise in the order of the list, since later beats finish
    // steps that earlier ones began.
    beats.append({30000, [](Workspace&, Job& job) {
                      QJsonObject read = step(2, QStringLiteral("Read the menu"), "read", "running");
                      read.insert(QStringLiteral("files"), QJsonArray{QStringLiteral("menu/menu.md")});
                      read.insert(QStringLiteral("tool"), QStringLiteral("Read"));
                      setStep(job, read);
                      job.session = QJsonObject{{QStringLiteral("id"), QStringLiteral("sess-7f3a21")},
                                                {QStringLiteral("title"), QStringLiteral("Tidy the menu files")},
                                                {QStringLiteral("folder"), QStringLiteral("/home/avery/quorlith/jobs/tidy-menu")},
                                                {QStringLiteral("project"), QStringLiteral("menu")}};
                  }});
    beats.append({31200, [](Workspace&, Job& job) {
                      // The duration is a fixed number, not measured, so it stays the same at any
                      // pace.
                      finishStep(job, 2, 1100);
                      QJsonObject read = step(3, QStringLiteral("Read the price list and the roast notes"), "read", "running");
                      read.insert(QStringLiteral("files"), QJsonArray{QStringLiteral("menu/prices.csv"), QStringLiteral("menu/roasts.md")});
                      setStep(job, read);
                  }});
    beats.append({32400, [](Workspace&, Job& job) {
                      finishStep(job, 3, 1150);
                      setStep(job, step(4, QStringLiteral("Looked at last week's specials"), nullptr, "running"));
                  }});
    beats.append({33600, [](Workspace&, Job& job) {
                      finishStep(job, 4, 900);
                      QJsonObject search = step(5, QStringLiteral("Searched the recipes for oat milk"), "search", "running");
                      search.insert(QStringLiteral("tool"), QStringLiteral("Grep"));
                      search.insert(QStringLiteral("input"), QStringLiteral("grep -ri \"oat\" recipes/"));
                      setStep(job, search);
                  }});
    // patch is captured by value: the beat runs long after this function has returned.
    beats.append({34800, [patch](Workspace&, Job& job) {
                      finishStep(job, 5, 640);
                      QJsonObject edit = step(6, QStringLiteral("Edited the menu"), "edit", "running");
                      edit.insert(QStringLiteral("tool"), QStringLiteral("Edit"));
                      edit.insert(QStringLiteral("diff"), QJsonObject{{QStringLiteral("path"), QStringLiteral("menu/menu.md")},
                                                                      {QStringLiteral("added"), 3},
                                                                      {QStringLiteral("removed"), 1},
                                                                      {QStringLiteral("patch"), patch}});
                      setStep(job, edit);
                  }});
    beats.append({36000, [](Workspace&, Job& job) {
                      finishStep(job, 6, 1210);
                      job.tasks = QJsonArray{QJsonObject{{QStringLiteral("n"), 1},
                                                         {QStringLiteral("title"), QStringLiteral("Check the prices with Ledger")},
                                                         {QStringLiteral("state"), QStringLiteral("running")},
                                                         {QStringLiteral("steps"), 1}}};
                      // Steps 7 and 8 run at the same time. Step 7 belongs to the task above: its
                      // parent, 1, is that task's n.
                      QJsonObject child = step(7, QStringLiteral("Read the supplier price list"), "read", "running");
                      child.insert(QStringLiteral("parent"), 1);
                      setStep(job, child);
                      QJsonObject bash = step(8, QStringLiteral("Ran the price check"), "bash", "running");
                      bash.insert(QStringLiteral("tool"), QStringLiteral("Bash"));
                      bash.insert(QStringLiteral("input"), QStringLiteral("npm run check-prices -- --menu menu/menu.md"));
                      setStep(job, bash);
                  }});
    beats.append({37600, [](Workspace&, Job& job) {
                      finishStep(job, 7, 1400);
                      // Step 8 is built anew because it now carries output, and setStep keeps
                      // nothing of the old one; without tool and input here they would vanish from
                      // the record.
                      QJsonObject bash = step(8, QStringLiteral("Ran the price check"), "bash", "done");
                      bash.insert(QStringLiteral("tool"), QStringLiteral("Bash"));
                      bash.insert(QStringLiteral("input"), QStringLiteral("npm run check-prices -- --menu menu/menu.md"));
                      bash.insert(QStringLiteral("output"), priceCheckOutput());
                      bash.insert(QStringLiteral("durationMs"), 1480);
                      setStep(job, bash);
                      job.tasks = QJsonArray{QJsonObject{{QStringLiteral("n"), 1},
                                                         {QStringLiteral("title"), QStringLiteral("Check the prices with Ledger")},
                                                         {QStringLiteral("state"), QStringLiteral("done")},
                                                         {QStringLiteral("steps"), 1}}};
                      QJsonObject drive = step(9, QString(), "mcp", "running");
                      drive.insert(QStringLiteral("tool"), QStringLiteral("mcp__shared_drive__search"));
                      drive.insert(QStringLiteral("input"), QStringLiteral("{\"query\": \"menu photos\"}"));
                      setStep(job, drive);
                  }});
    beats.append({38800, [](Workspace&, Job& job) {
                      finishStep(job, 9, 820);
                      setStep(job, step(10, QStringLiteral("Working\u2026"), nullptr, nullptr));
                  }});
    beats.append({39600, [](Workspace&, Job& job) {
                      QJsonObject screen = step(11, QStringLiteral("Checked the till's menu screen"), "computer", "running");
                      screen.insert(QStringLiteral("tool"), QStringLiteral("computer"));
                      setStep(job, screen);
                  }});
    beats.append({41000, [](Workspace& ws, Job& job) {
                      finishStep(job, 11, 1300);
                      job.thinking.clear();
                      // From here on finished() holds, so a beat listed after this one would be
                      // dropped: this has to be the last.
                      job.state = QStringLiteral("done");
                      job.finishedAt = Http::isoNow();
                      endReply(ws, job,
                               QStringLiteral("Done: the oat drinks now cost $4.80 on the menu and the till, the winter blend "
                                              "is listed from Monday, and every other price matched."),
                               QStringLiteral("done"));
                  }});
    return beats;
}

// This run ends in failure: its second step turns from "running" to "error", and the job gets an
// error text beside the words in the reply. A retry plays it again from the start and fails the
// same way.
QList<PlayBeat> auditBeats() {
    QList<PlayBeat> beats;
    beats.append({400, [](Workspace&, Job& job) { job.thinking = QStringLiteral("Looking for the till logs"); }});
    beats.append({2400, [](Workspace&, Job& job) {
                      QJsonObject read = step(1, QStringLiteral("Read the till's export folder"), "read", "running");
                      read.insert(QStringLiteral("files"), QJsonArray{QStringLiteral("till/export-0312.csv")});
                      setStep(job, read);
                  }});
    beats.append({3800, [](Workspace&, Job& job) {
                      finishStep(job, 1, 1200);
                      QJsonObject bash = step(2, QStringLiteral("Ran the log reader"), "bash", "running");
                      bash.insert(QStringLiteral("input"), QStringLiteral("tillctl logs --since 7d"));
                      setStep(job, bash);
                  }});
    beats.append({5200, [](Workspace& ws, Job& job) {
                      QJsonObject bash = step(2, QStringLiteral("Ran the log reader"), "bash", "error");
                      bash.insert(QStringLiteral("input"), QStringLiteral("tillctl logs --since 7d"));
                      bash.insert(QStringLiteral("output"), QStringLiteral("tillctl: /var/log/till: permission denied\n"));
                      bash.insert(QStringLiteral("durationMs"), 310);
                      setStep(job, bash);
                      job.thinking.clear();
                      job.state = QStringLiteral("failed");
                      job.error = QStringLiteral("The till's logs could not be opened: permission denied on /var/log/till.");
                      job.finishedAt = Http::isoNow();
                      endReply(ws, job, QStringLiteral("I could not finish the audit."), QStringLiteral("failed"));
                  }});
    return beats;
}

void play(Director& director, const QString& business, const QString& jobId, int round, const QList<PlayBeat>& beats) {
    for (const PlayBeat& beat : beats) {
        // The ids and the change are copied, because the list of beats is a temporary of the
        // caller and a Job pointer could dangle by the time the beat runs: the job list may have
        // grown or lost the job.
        director.after(beat.atMs, [business, jobId, round, change = beat.change](Store& store) {
            Workspace* ws = store.workspace(business);
            Job* job = ws ? ws->job(jobId) : nullptr;
            // A stopped, removed or retried job drops the rest of its play.
            if (!job || job->playRound != round || finished(*job)) return;
            change(*ws, *job);
            store.notify();
        });
    }
}

// Used for a first play and for a retry, so it clears what an earlier run left. The id, the title
// and the reply's intro stay.
void startPlay(Director& director, const QString& business, Job& job) {
    job.state = QStringLiteral("claimed");
    job.claimedAt = Http::isoNow();
    job.finishedAt.clear();
    job.error.clear();
    job.thinking.clear();
    job.steps = {};
    job.tasks = {};
    job.session = {};
    job.stopRequested = false;
    // No computer renews it, and none may take it: its lease never lapses.
    job.leaseUntilMs = std::numeric_limits<qint64>::max();
    // Raised before the beats are planned, so they carry the new round. If a job is canceled at 35
    // seconds and retried, the old beat for 36 seconds finds a higher playRound and does nothing.
    // Without it, two plays would write into one record.
    ++job.playRound;
    play(director, business, job.id, job.playRound, job.played == QLatin1String("audit") ? auditBeats() : tidyBeats());
}

}  // namespace

void startPlayedJob(Director& director, Workspace& workspace, Message& reply, const QString& business, const QJsonObject& data) {
    Job job;
    job.id = workspace.newId(QStringLiteral("job-"));
    job.title = data.value(QStringLiteral("title")).toString();
    job.prompt = data.value(QStringLiteral("prompt")).toString();
    // Must not be empty: cancel and retry tell a played job from a computer's by this field.
    job.played = data.value(QStringLiteral("played")).toString();
    job.machineId = QStringLiteral("standin-played");
    job.replyId = reply.id;
    job.replyIntro = reply.body;
    job.createdAt = Http::isoNow();
    startPlay(director, business, job);
    // The list takes a copy, so startPlay has to fill the record first; changes to the local job
    // from here on would not reach the store. The beats find the copy by its id.
    workspace.jobs.append(job);
    reply.jobId = job.id;
    reply.step.clear();
    reply.stepTool = {};
    workspace.touch(reply);
}

// The two failed runs the ops list names ("job-t10", "job-sync-1") ended before the stand-in started, so
// no job of the workspace holds them: their records are read back as they ended, a few steps and the
// service's words for what went wrong, and nothing more happens to them.
static std::optional<Job> pastFailedRun(const QString& id) {
    struct Past {
        const char* id;
        const char* title;
        const char* error;
        int minutesAgo;
    };
    static constexpr Past runs[] = {
        {"job-t10", "Update the opening hours online", "The website's editor asked for a sign-in the bot does not have.", 90},
        {"job-sync-1", "Copy new orders to the books", "The books refused two orders with a closed tax period.", 240},
    };
    for (const Past& run : runs) {
        if (id != QLatin1String(run.id)) continue;
        Job job;
        job.id = id;
        job.title = QLatin1String(run.title);
        job.state = QStringLiteral("failed");
        job.error = QLatin1String(run.error);
        // The times are counted back on each read: "job-t10" began 93 minutes ago and failed 90
        // minutes ago, whenever it is asked for.
        job.claimedAt = Http::isoMinutesAgo(run.minutesAgo + 3);
        job.finishedAt = Http::isoMinutesAgo(run.minutesAgo);
        QJsonObject read = step(1, QStringLiteral("Read the task"), "read", "done");
        read.insert(QStringLiteral("at"), job.claimedAt);
        QJsonObject failed = step(2, job.title, "computer", "error");
        failed.insert(QStringLiteral("at"), job.finishedAt);
        job.steps = QJsonArray{read, failed};
        return job;
    }
    return std::nullopt;
}

void addJobRoutes(Router& router, Services& services) {
    Store& store = services.store;
    Director& director = services.director;

    router.add("GET", QStringLiteral("/api/world/home-jobs/:id"), Guard::User, [](Call& call) {
        bool numeric = false;
        // Text that is no number gives 0 and so the whole record; a negative number is raised to 0
        // too.
        const int since = std::max(0, call.query("since").toInt(&numeric));
        const Job* job = call.workspace->job(call.param("id"));
        if (!job) {
            if (const std::optional<Job> past = pastFailedRun(call.param("id")))
                return Http::sendJson(call.res, 200, liveJson(*past, numeric ? since : 0));
            return Http::sendError(call.res, 404, QStringLiteral("No such job."));
        }
        Http::sendJson(call.res, 200, liveJson(*job, numeric ? since : 0));
    });

    // The owner's cancel of a job not yet finished, and a retry of one that ended.
    router.add("POST", QStringLiteral("/api/world/home-jobs/:id"), Guard::User, [&store, &director](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        Job* job = ws.job(call.param("id"));
        if (!job) return Http::sendError(call.res, 404, QStringLiteral("No such job."));
        const QString action = body->value(QStringLiteral("action")).toString();
        if (action == QLatin1String("cancel")) {
            // Canceling a job that has ended changes nothing and still answers 200 with its state,
            // so a cancel may be sent twice.
            if (!finished(*job)) {
                job->stopRequested = true;
                // A played job or one still queued ends now; a computer hears of it at its next post.
                if (!job->played.isEmpty() || job->state == QLatin1String("queued")) {
                    job->state = QStringLiteral("canceled");
                    job->thinking.clear();
                    job->finishedAt = Http::isoNow();
                    endReply(ws, *job, QStringLiteral("Stopped before it finished."), QStringLiteral("stopped"));
                }
                store.notify();
            }
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("state"), job->state}});
        }
        if (action == QLatin1String("retry")) {
            // "done" is refused although it counts as finished, so what can be retried is "failed"
            // and "canceled".
            if (!finished(*job) || job->state == QLatin1String("done"))
                return Http::sendError(call.res, 409, QStringLiteral("Only a stopped or failed job can be tried again."));
            if (!job->played.isEmpty()) {
                startPlay(director, ws.businessId, *job);
            } else {
                // Back in the queue with no computer named and the stop request taken off; a flag
                // left on would still ask for a stop in the new run.
                job->state = QStringLiteral("queued");
                job->machineId.clear();
                job->stopRequested = false;
                job->finishedAt.clear();
            }
            store.notify();
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("state"), job->state}});
        }
        Http::sendError(call.res, 400, QStringLiteral("The action must be \"cancel\" or \"retry\"."));
    });

    // The demo's control: a job that is gone, so its cards hear 404.
    router.add("DELETE", QStringLiteral("/standin/jobs/:id"), Guard::Admin, [&store](Call& call) {
        QList<Job>& jobs = call.workspace->jobs;
        const QString id = call.param("id");
        // The size before and after tells whether a job was removed. Beats still planned for it
        // find no job and do nothing. The runs of pastFailedRun are not in this list, so deleting
        // one answers 404.
        const qsizetype before = jobs.size();
        jobs.removeIf([&id](const Job& job) { return job.id == id; });
        if (jobs.size() == before) return Http::sendError(call.res, 404, QStringLiteral("No such job."));
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("deleted"), id}});
    });
}
