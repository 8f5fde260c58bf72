// The job queue of the workspace's computers: connecting a computer (user token), the runner's own
// routes (machine token: heartbeat, claim with a long poll, a job's progress and result, local models,
// provider keys, usage, self-revoke) and the demo's admin routes that queue jobs.

#include "Director.h"
#include "Http.h"
#include "Options.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <chrono>
#include <memory>

namespace {

// Five minutes without an accepted post about a job, and its computer loses it.
constexpr qint64 leaseMs = 5 * 60 * 1000;
// Counts computers that are not revoked, so revoking one makes room for another.
constexpr int maxMachines = 5;
constexpr int maxClaimWaitMs = 25000;

// These three states are final. Whatever else a job can be (queued, claimed, running) still counts
// as open, so a new end state has to be added here too.
bool finished(const Job& job) {
    return job.state == QLatin1String("done") || job.state == QLatin1String("failed") || job.state == QLatin1String("canceled");
}

// A claimed job whose computer stopped renewing goes back to the queue.
void requeueLapsed(Workspace& ws) {
    // Nothing runs this on a timer: a lapsed job stays with its computer until a claim or a revoke
    // calls it. Clearing the machine lets another computer take the job, even one that was first
    // queued for this computer alone.
    const qint64 now = Http::nowMs();
    for (Job& job : ws.jobs) {
        if (finished(job) || job.state == QLatin1String("queued") || job.leaseUntilMs > now) continue;
        job.state = QStringLiteral("queued");
        job.machineId.clear();
    }
}

// Takes the first match in list order. A job with a machine set is offered to that computer only;
// one without is open to all. The pointer leads into the workspace's job list, so it must not be
// kept across a change to that list.
Job* nextJob(Workspace& ws, const Machine& machine) {
    for (Job& job : ws.jobs)
        if (job.state == QLatin1String("queued") && !job.stopRequested && (job.machineId.isEmpty() || job.machineId == machine.id))
            return &job;
    return nullptr;
}

// The chat reply that follows a job, while it is still working.
Message* followingReply(Workspace& ws, const Job& job) {
    // Null covers a job without a reply, a reply that is gone and a reply already finished, so
    // late posts can't overwrite a finished answer. Callers have to check for it.
    Message* reply = job.replyId.isEmpty() ? nullptr : ws.message(job.replyId);
    return reply && reply->state == QLatin1String("working") ? reply : nullptr;
}

// Only builds the job: the caller sets a machine if it wants one and appends the job to the
// workspace. Fields that are missing or of the wrong type get the default, so an empty object
// gives the complete demo job with a limit of two minutes.
Job makeJob(Workspace& ws, const QJsonObject& fields) {
    Job job;
    job.id = ws.newId(QStringLiteral("job-"));
    job.title = fields.value(QStringLiteral("title")).toString(QStringLiteral("Report the largest files in Downloads"));
    job.prompt = fields.value(QStringLiteral("prompt"))
                     .toString(QStringLiteral("List the ten largest files in the Downloads folder with their sizes. "
                                              "Do not change anything."));
    job.engine = fields.value(QStringLiteral("engine")).toString(QStringLiteral("cli:claude-code"));
    job.model = fields.value(QStringLiteral("model")).toString();
    job.timeoutMs = fields.value(QStringLiteral("timeoutMs")).toInt(120000);
    job.toolset = fields.value(QStringLiteral("toolset")).toString(QStringLiteral("read"));
    job.input = fields.value(QStringLiteral("input")).toObject(
        {{QStringLiteral("permissionMode"), QStringLiteral("recon")}, {QStringLiteral("contextProfile"), QStringLiteral("work")}});
    job.createdAt = Http::isoNow();
    return job;
}

QString providerName(const QString& provider) {
    static const QHash<QString, QString> names{{QStringLiteral("openai"), QStringLiteral("OpenAI")},
                                               {QStringLiteral("anthropic"), QStringLiteral("Anthropic")},
                                               {QStringLiteral("google"), QStringLiteral("Google")},
                                               {QStringLiteral("xai"), QStringLiteral("xAI")},
                                               {QStringLiteral("openrouter"), QStringLiteral("OpenRouter")},
                                               {QStringLiteral("mistral"), QStringLiteral("Mistral")}};
    // An empty name has to leave here, since at(0) below needs a character; it comes back empty.
    // An unknown provider just gets a capital: "acme" becomes "Acme".
    if (names.contains(provider) || provider.isEmpty()) return names.value(provider);
    return provider.at(0).toUpper() + provider.mid(1);
}

// The reply's text: what the bot said before the job, then what the job wrote.
QString replyText(const Job& job, const QString& words) {
    // The text is put together from the stored intro each time, so a newer partial answer replaces
    // the older one and the intro is never doubled.
    return job.replyIntro.isEmpty() ? words : job.replyIntro + QStringLiteral("\n\n") + words;
}

// Expects a job that is not finished and a body whose "ok" is a real boolean; the route checks
// both first. The reply is looked up while it still counts as working and closed only after its
// text is set.
void recordResult(Workspace& ws, Job& job, const QJsonObject& body) {
    const bool ok = body.value(QStringLiteral("ok")).toBool();
    job.state = ok ? QStringLiteral("done") : QStringLiteral("failed");
    job.finishedAt = Http::isoNow();
    job.result = body;
    // The runner's name served only for the check in the route and is not part of the result. The
    // rest of the body is stored as it came.
    job.result.remove(QStringLiteral("runner"));
    // Prepended, so the newest result comes first.
    ws.results.prepend(QJsonObject{{QStringLiteral("id"), job.id},
                                   {QStringLiteral("title"), job.title},
                                   {QStringLiteral("outcome"), job.state},
                                   {QStringLiteral("at"), job.finishedAt}});
    if (Message* reply = followingReply(ws, job)) {
        const QString output = body.value(QStringLiteral("output")).toString().trimmed();
        const QString error = body.value(QStringLiteral("error")).toString().trimmed();
        // Output and error are trimmed first, so an answer of blanks alone counts as none and gets
        // the stand-by sentence.
        if (ok) reply->setBody(replyText(job, output.isEmpty() ? QStringLiteral("It finished without a written answer.") : output));
        else reply->setBody(replyText(job, QStringLiteral("It did not finish: ") + (error.isEmpty() ? QStringLiteral("no reason was given.") : error)));
        Director::finishReply(ws, *reply, ok ? QStringLiteral("done") : QStringLiteral("failed"));
    }
}

}

void addHomeBaseRoutes(Router& router, Services& services) {
    Store& store = services.store;
    Director& director = services.director;
    const Options& options = services.options;

    // The demo's switch for refused connects (read and written under the store's lock): while set,
    // every connect is answered with that status and, when given, that sentence.
    struct ConnectRefusal {
        // 0 means that connects go through. There is a single switch for the whole service, shared
        // by the connect route and the admin route, so setting it affects all workspaces.
        int status = 0;
        QString error;
    };
    auto refusal = std::make_shared<ConnectRefusal>();

    // Connecting a computer, by the signed-in person: the answer carries its machine token.
    router.add("POST", QStringLiteral("/api/world/home-base/machines"), Guard::User, [refusal](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // Comes before the name is looked at, so a refusal is the answer even to a bad name.
        // Without a sentence the body is an empty object.
        if (refusal->status != 0) {
            if (refusal->error.isEmpty()) return Http::sendJson(call.res, refusal->status, QJsonObject{});
            return Http::sendError(call.res, refusal->status, refusal->error);
        }
        Workspace& ws = *call.workspace;
        const QString name = body->value(QStringLiteral("machine")).toString().trimmed();
        // Counts graphemes, so an emoji built from several code points is one character. The name
        // was trimmed first, which makes one of blanks alone empty.
        if (name.isEmpty() || Http::graphemeCount(name) > 80)
            return Http::sendError(call.res, 400, QStringLiteral("Give the computer a name of up to 80 characters."));
        Machine* machine = nullptr;
        int active = 0;
        // One pass counts the active computers and looks for the name. Revoked ones are skipped on
        // both counts, so connecting again under a revoked name creates a new record with a new
        // id.
        for (Machine& known : ws.machines) {
            if (known.revoked) continue;
            ++active;
            if (known.name == name) machine = &known;
        }
        if (!machine) {
            // Applies to new names only. With five computers connected, one of those five can
            // connect again, while a sixth name gets 409.
            if (active >= maxMachines)
                return Http::sendError(call.res, 409, QStringLiteral("You have too many computers and codes. Remove one in "
                                                                     "Computer, then try again."));
            ws.machines.append(Machine{});
            // The pointer is taken after the append, because growing the list may move its
            // entries.
            machine = &ws.machines.last();
            machine->id = ws.newId(QStringLiteral("machine-"));
            machine->name = name;
        }
        // Connecting again under the same name replaces the old token.
        machine->platform = body->value(QStringLiteral("platform")).toString(QStringLiteral("mac"));
        machine->token = QStringLiteral("qlm_") + Http::randomToken(32);
        Http::sendJson(call.res, 201, QJsonObject{{QStringLiteral("machine"), QJsonObject{{QStringLiteral("id"), machine->id},
                                                                                         {QStringLiteral("machine"), machine->name}}},
                                                  {QStringLiteral("token"), machine->token}});
    });

    router.add("POST", QStringLiteral("/api/world/home-base/machines/:id/revoke"), Guard::User, [&store](Call& call) {
        Machine* machine = call.workspace->machineById(call.param("id"));
        // Revoking twice gives 404 the second time, the same as an unknown id.
        if (!machine || machine->revoked) return Http::sendError(call.res, 404, QStringLiteral("That computer is not connected."));
        machine->revoked = true;
        // Frees only jobs whose lease has already run out. One that this computer claimed a minute
        // ago stays with it for about four more, until a later claim finds it lapsed.
        requeueLapsed(*call.workspace);
        // Wakes held claims, so one waiting for the revoked computer looks again and ends with
        // 401.
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    router.add("POST", QStringLiteral("/api/home-base/heartbeat"), Guard::Machine, [&director, &options](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Machine& machine = *call.machine;
        // Has to be read before the next line sets the time. A computer that connects again under
        // its old name keeps its record, and so does not count as new.
        const bool first = machine.lastSeenAt.isEmpty();
        machine.lastSeenAt = Http::isoNow();
        machine.runnerVersion = body->value(QStringLiteral("runnerVersion")).toString();
        machine.engines = body->value(QStringLiteral("engines")).toArray();
        QJsonArray stopJobs;
        // A stopped job is listed in each heartbeat until it is finished or no longer belongs to
        // this computer, so a lost answer does no harm.
        for (const Job& job : std::as_const(call.workspace->jobs))
            if (job.machineId == machine.id && job.stopRequested && !finished(job)) stopJobs.append(job.id);
        // A negative number of seconds turns the demo job off; 0 is a valid delay.
        if (first && options.demoJobAfterSeconds >= 0) {
            // The demo puts one job in the queue for a computer that has just checked in.
            director.after(options.demoJobAfterSeconds * 1000, [business = call.workspace->businessId, id = machine.id](Store& store) {
                Workspace* ws = store.workspace(business);
                if (!ws) return;
                Job job = makeJob(*ws, {});
                job.machineId = id;
                ws->jobs.append(job);
            }, false);
        }
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("stopJobs"), stopJobs}});
    });

    router.add("POST", QStringLiteral("/api/home-base/local-models"), Guard::Machine, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // Each post replaces the earlier list as a whole; nothing is merged.
        call.machine->localModels = *body;
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    // The long poll: held until a job for this computer is queued or the wait it asked for is over.
    router.add("POST", QStringLiteral("/api/home-base/jobs/claim"), Guard::Machine, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        if (body->value(QStringLiteral("runner")).toString() != call.machine->name)
            return Http::sendError(call.res, 400, QStringLiteral("The runner name does not match this computer."));
        // A runner that does not list this kind is never given a job. Its call still waits its
        // full time and then gets the empty list.
        const bool takesTasks = body->value(QStringLiteral("kinds")).toArray().contains(QStringLiteral("machine.task"));
        // A missing or negative wait becomes 0, which means one look and an answer at once; 60000
        // is cut to 25000.
        const int waitMs = std::clamp(body->value(QStringLiteral("waitMs")).toInt(0), 0, maxClaimWaitMs);
        // The steady clock keeps the wait at its length even if the system time is changed
        // meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        Workspace& ws = *call.workspace;
        // Only the id is kept across the wait. The lock is let go there, and other calls may add
        // computers to the list or revoke this one, so each round looks the computer up afresh.
        const QString machineId = call.machine->id;
        while (true) {
            Machine* machine = ws.machineById(machineId);
            if (!machine || machine->revoked)
                return Http::sendError(call.res, 401, QStringLiteral("This computer is not connected any more."));
            // Done in each round, so a claim that is already waiting also picks up a job whose
            // lease runs out in the meantime.
            requeueLapsed(ws);
            if (Job* job = takesTasks ? nextJob(ws, *machine) : nullptr) {
                // Finding and marking the job happen under the same lock, with no wait in between,
                // so two waiting computers can't both take it.
                job->state = QStringLiteral("claimed");
                job->machineId = machine->id;
                job->claimedAt = Http::isoNow();
                job->leaseUntilMs = Http::nowMs() + leaseMs;
                if (Message* reply = followingReply(ws, *job)) {
                    reply->step = QStringLiteral("%1 picked it up").arg(machine->name);
                    ws.touch(*reply);
                    store.notify();
                }
                return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("jobs"), QJsonArray{job->claimJson()}}});
            }
            // Checked after the look for a job, so even a wait of 0 gets one try. The stopping
            // flag lets held calls end early at shutdown.
            if (store.stopping || std::chrono::steady_clock::now() >= deadline) break;
            // Releases the store's lock while it sleeps, without which no other call could queue a
            // job. The limit of one second is needed because a lapsing lease notifies nobody.
            // Waking for no reason only costs another round.
            store.changed.wait_until(*call.lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)));
        }
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("jobs"), QJsonArray{}}});
    });

    // Every post about one job: renewal, partial answer, step, note, result; told apart by their keys.
    router.add("POST", QStringLiteral("/api/home-base/jobs/:id"), Guard::Machine, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        Job* job = ws.job(call.param("id"));
        if (!job) return Http::sendError(call.res, 404, QStringLiteral("No such job."));
        if (body->value(QStringLiteral("runner")).toString() != call.machine->name)
            return Http::sendError(call.res, 400, QStringLiteral("The runner name does not match this computer."));
        const QJsonObject stop{{QStringLiteral("stop"), true}};
        // Catches a runner that comes back after its lease lapsed and the job was queued again or
        // went to another computer. The "stop" in the answer tells it to give the work up.
        if (job->machineId != call.machine->id || job->state == QLatin1String("queued"))
            return Http::sendError(call.res, 409, QStringLiteral("This job is not this computer's."), stop);
        // The result is handled before the check for a stop, so a stopped job can still report how
        // it ended. Otherwise it would be refused each time and never reach a final state.
        if (body->contains(QStringLiteral("ok"))) {
            // A strict check, because toBool() reads anything that is not a boolean as false: the
            // string "true" would be recorded as a failure.
            if (!body->value(QStringLiteral("ok")).isBool())
                return Http::sendError(call.res, 400, QStringLiteral("\"ok\" must be true or false."));
            if (finished(*job)) return Http::sendError(call.res, 409, QStringLiteral("The result of this job is already in."));
            recordResult(ws, *job, *body);
            store.notify();
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
        }
        if (job->stopRequested || finished(*job))
            return Http::sendError(call.res, 409, QStringLiteral("This job was stopped."), stop);
        // Each kind of progress post renews the lease, so a runner that posts often needs no
        // separate renewals. A lease that has run out but was not yet acted on is renewed as well.
        job->leaseUntilMs = Http::nowMs() + leaseMs;
        Message* reply = followingReply(ws, *job);
        if (body->value(QStringLiteral("renew")).toBool()) {
            // The renewal only extends the lease.
        } else if (body->value(QStringLiteral("partial")).isString()) {
            job->state = QStringLiteral("running");
            // Replaces what was there, so each post must carry the whole text so far and not just
            // the new piece.
            job->partial = body->value(QStringLiteral("partial")).toString();
            if (reply) reply->setBody(replyText(*job, job->partial));
        } else if (body->value(QStringLiteral("step")).isString()) {
            job->state = QStringLiteral("running");
            QJsonObject step = *body;
            step.remove(QStringLiteral("runner"));
            // The line is stored under "text", with the time added; the post's other keys stay as
            // they were sent.
            step.insert(QStringLiteral("text"), step.take(QStringLiteral("step")));
            step.insert(QStringLiteral("at"), Http::isoNow());
            // A missing or non-integer number becomes -1, which marks a note.
            const int n = step.value(QStringLiteral("n")).toInt(-1);
            // Notes are numbered from 1000 plus the current count, so the first one after four
            // steps gets 1004. As each note is appended and the list grows, two notes never get
            // the same number.
            if (n < 0) step.insert(QStringLiteral("n"), 1000 + int(job->steps.size()));  // a note line
            bool replaced = false;
            // Skipped for notes, which are always added at the end. For a numbered step, posting 2
            // again overwrites the entry in its place and keeps the order.
            for (qsizetype i = 0; i < job->steps.size() && n >= 0; ++i) {
                if (job->steps.at(i).toObject().value(QStringLiteral("n")).toInt() != n) continue;
                job->steps[i] = step;  // a step that changes is posted again under its number
                replaced = true;
            }
            if (!replaced) job->steps.append(step);
            if (reply) {
                // The reply shows the text posted last, even when that was an update to an earlier
                // step.
                reply->step = step.value(QStringLiteral("text")).toString();
                ws.touch(*reply);
            }
        } else {
            return Http::sendError(call.res, 400, QStringLiteral("There is nothing to record in that post."));
        }
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    router.add("POST", QStringLiteral("/api/home-base/model-key"), Guard::Machine, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString provider = body->value(QStringLiteral("provider")).toString();
        // Checked apart from the lookup, because the sentence below would otherwise have a gap
        // where the provider's name belongs.
        if (provider.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Name the provider."));
        if (!call.workspace->modelKeys.contains(provider))
            return Http::sendError(call.res, 404, QStringLiteral("No %1 key is saved in this workspace. Add your AI in quorlith, then try again.")
                                                      .arg(providerName(provider)));
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("provider"), provider},
                                                  {QStringLiteral("values"), call.workspace->modelKeys.value(provider)}});
    });

    router.add("POST", QStringLiteral("/api/home-base/usage"), Guard::Machine, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // The latest post stands alone; figures from earlier ones are not added up.
        call.machine->usage = *body;
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    router.add("POST", QStringLiteral("/api/home-base/machines/self-revoke"), Guard::Machine, [&store](Call& call) {
        call.machine->revoked = true;
        // Unlike the other two revokes, this hands back all the computer's open jobs at once,
        // whatever is left of their leases. Queued jobs meant for this computer alone are opened
        // to the others too.
        for (Job& job : call.workspace->jobs) {
            if (job.machineId != call.machine->id || finished(job)) continue;
            job.state = QStringLiteral("queued");
            job.machineId.clear();
        }
        // Comes after the jobs are back in the queue, so the claims it wakes can find them.
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    // The demo's controls (only with the admin key given at start): queue a job, read the queue,
    // save a provider key for jobs that call a provider directly.
    router.add("POST", QStringLiteral("/standin/jobs"), Guard::Admin, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        Job job = makeJob(ws, *body);
        const QString machine = body->value(QStringLiteral("machine")).toString();
        if (!machine.isEmpty()) {
            // Matches by id or by name among the connected computers. If several match, the last
            // one is used.
            for (const Machine& known : std::as_const(ws.machines))
                if (!known.revoked && (known.id == machine || known.name == machine)) job.machineId = known.id;
            // makeJob() sets no machine, so an empty one here means that nothing matched. The job
            // has not been appended yet, so returning leaves the queue as it was.
            if (job.machineId.isEmpty()) return Http::sendError(call.res, 404, QStringLiteral("No such computer."));
        }
        ws.jobs.append(job);
        // Wakes the held claims once the job is in the list; otherwise they would find it only at
        // their next one-second look.
        store.notify();
        Http::sendJson(call.res, 201, QJsonObject{{QStringLiteral("job"), job.summaryJson()}});
    });

    // The service's stop of a job: a queued job is cancelled; a claimed one is listed in the next
    // heartbeat's "stopJobs" and every later post about it is answered 409 {"stop": true}.
    router.add("POST", QStringLiteral("/standin/jobs/:id/stop"), Guard::Admin, [&store](Call& call) {
        Job* job = call.workspace->job(call.param("id"));
        if (!job) return Http::sendError(call.res, 404, QStringLiteral("No such job."));
        // Read before the state changes, because cancelling a queued job makes it finished.
        // Stopping a finished job is no error: it answers 200 with "stopped" false.
        const bool stopping = !finished(*job);
        if (stopping) {
            job->stopRequested = true;
            if (job->state == QLatin1String("queued")) job->state = QStringLiteral("canceled");
            store.notify();
        }
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stopped"), stopping}, {QStringLiteral("job"), job->summaryJson()}});
    });

    // Connects refused from now on: {"status": 403 or 409 (any 4xx or 5xx), "error": optional sentence};
    // {"status": 0} lets them through again.
    router.add("POST", QStringLiteral("/standin/machines/refuse"), Guard::Admin, [refusal](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // A missing or non-numeric status reads as 0, so an empty object also ends the refusals.
        const int status = body->value(QStringLiteral("status")).toInt();
        if (status != 0 && (status < 400 || status > 599))
            return Http::sendError(call.res, 400, QStringLiteral("Give a \"status\" from 400 to 599, or 0 to stop refusing."));
        refusal->status = status;
        // Overwritten each time, so a sentence from an earlier refusal does not carry over to one
        // without.
        refusal->error = body->value(QStringLiteral("error")).toString();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("status"), status}});
    });

    // A computer taken back from another device (the phone, the web): by id or by name. Its next
    // heartbeat or claim is answered 401.
    router.add("POST", QStringLiteral("/standin/machines/:id/revoke"), Guard::Admin, [&store](Call& call) {
        Workspace& ws = *call.workspace;
        const QString which = call.param("id");
        Machine* machine = nullptr;
        // Revoked computers are passed over, so a name used again leads to the connected one and a
        // second revoke gives 404.
        for (Machine& known : ws.machines)
            if (!known.revoked && (known.id == which || known.name == which)) machine = &known;
        if (!machine) return Http::sendError(call.res, 404, QStringLiteral("No such computer."));
        machine->revoked = true;
        // As with the person's own revoke, jobs still under lease are not freed here but at a
        // later claim.
        requeueLapsed(ws);
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("id"), machine->id}, {QStringLiteral("revoked"), true}});
    });

    router.add("GET", QStringLiteral("/standin/jobs"), Guard::Admin, [](Call& call) {
        QJsonArray jobs;
        for (const Job& job : std::as_const(call.workspace->jobs)) jobs.append(job.summaryJson());
        QJsonArray machines;
        // Revoked computers are listed too, marked as such, and the jobs above include finished
        // ones.
        for (const Machine& machine : std::as_const(call.workspace->machines))
            machines.append(QJsonObject{{QStringLiteral("id"), machine.id},
                                        {QStringLiteral("name"), machine.name},
                                        {QStringLiteral("lastSeenAt"), machine.lastSeenAt},
                                        {QStringLiteral("revoked"), machine.revoked},
                                        {QStringLiteral("engines"), machine.engines}});
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("jobs"), jobs}, {QStringLiteral("machines"), machines}});
    });

    router.add("POST", QStringLiteral("/standin/model-keys"), Guard::Admin, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString provider = body->value(QStringLiteral("provider")).toString();
        // "values" must be an object, though it may be empty. The model-key route hands it to the
        // runner unchanged.
        if (provider.isEmpty() || !body->value(QStringLiteral("values")).isObject())
            return Http::sendError(call.res, 400, QStringLiteral("Give \"provider\" and an object of \"values\"."));
        // Saving again for the same provider replaces its whole object, so values left out of the
        // new one are gone.
        call.workspace->modelKeys.insert(provider, body->value(QStringLiteral("values")).toObject());
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });
}
